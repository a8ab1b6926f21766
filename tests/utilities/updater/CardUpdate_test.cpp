// The update's changes to a card's files: taken back after any of its steps, the card
// is as it was; kept, it is updated whole. Either way nothing of the update is left.

#include "CardUpdate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CardMedia.h"

using updater::CardFolder;
using updater::CardUpdate;
using updater::StepFailure;

namespace {

// Every item under the folder, hidden ones too: a folder as "/", a file as its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        items[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "/" : ReadWhole(entry.path().string());
    return items;
}

struct UpdatedCard {
    UpdatedCard()
    {
        MakeItems(card, {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/bin/a.dll", "autorun.aru", "Mac/UsersGuide.pdf",
                         "Mac/keep.txt", ".VolumeIcon.icns"});
        WriteText(icon, "new icon");
    }

    // The update's steps, in the updater's order.
    std::vector<std::function<bool(CardUpdate&, StepFailure&)>> Steps() const
    {
        return {
            [this](CardUpdate& u, StepFailure& f) { return u.Stage(icon.string(), ".VolumeIcon.icns", f); },
            [](CardUpdate& u, StepFailure& f) { return u.SetAside("KestrixFiles", f); },
            [](CardUpdate& u, StepFailure& f) { return u.SetAside("autorun.aru", f); },
            [](CardUpdate& u, StepFailure& f) { return u.SetAside("Mac/UsersGuide.pdf", f); },
            [](CardUpdate& u, StepFailure& f) { return u.SetAside("not/there", f); },
            [](CardUpdate& u, StepFailure& f) { return u.PutInPlace(f); },
        };
    }

    CTempFolder folder;
    fs::path card = folder.path() / "card";
    fs::path icon = folder.path() / "icon.icns";
};

}  // namespace

TEST(CardUpdate, TakenBackAfterAnyStepTheCardIsAsItWas)
{
    for (std::size_t done = 0; done <= UpdatedCard().Steps().size(); ++done) {
        SCOPED_TRACE(std::to_string(done) + " steps done");
        UpdatedCard fixture;
        const auto before = Contents(fixture.card);
        CardFolder card;
        StepFailure failure;
        ASSERT_TRUE(card.Open(fixture.card.string(), failure)) << failure.Text();
        CardUpdate update(card);
        const auto steps = fixture.Steps();
        for (std::size_t step = 0; step < done; ++step)
            ASSERT_TRUE(steps[step](update, failure)) << failure.Text();

        update.TakeBack(failure);

        EXPECT_EQ(failure.reason, "");
        EXPECT_EQ(Contents(fixture.card), before);
    }
}

TEST(CardUpdate, KeptTheCardIsUpdatedWholeAndTheOldFilesAreGone)
{
    UpdatedCard fixture;
    CardFolder card;
    StepFailure failure;
    ASSERT_TRUE(card.Open(fixture.card.string(), failure)) << failure.Text();
    {
        CardUpdate update(card);
        for (const auto& step : fixture.Steps())
            ASSERT_TRUE(step(update, failure)) << failure.Text();
        ASSERT_TRUE(update.Keep(failure)) << failure.Text();
    }
    EXPECT_EQ(Contents(fixture.card), (std::map<std::string, std::string>{{".VolumeIcon.icns", "new icon"},
                                                                          {"DCIM", "/"},
                                                                          {"DCIM/100_SCAN", "/"},
                                                                          {"DCIM/100_SCAN/scan1.jpg",
                                                                           "DCIM/100_SCAN/scan1.jpg"},
                                                                          {"Mac", "/"},
                                                                          {"Mac/keep.txt", "Mac/keep.txt"}}));
}

// An update that is neither kept nor taken back, as when a step fails and the updater
// returns: it goes back as it goes.
TEST(CardUpdate, AnUpdateThatEndsUnkeptIsTakenBack)
{
    UpdatedCard fixture;
    const auto before = Contents(fixture.card);
    CardFolder card;
    StepFailure failure;
    ASSERT_TRUE(card.Open(fixture.card.string(), failure)) << failure.Text();
    {
        CardUpdate update(card);
        for (const auto& step : fixture.Steps())
            ASSERT_TRUE(step(update, failure)) << failure.Text();
    }
    EXPECT_EQ(Contents(fixture.card), before);
}
