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

// A card with old software and an icon of its own, opened for an update.
struct UpdatedCard {
    UpdatedCard()
    {
        MakeItems(path, {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/bin/a.dll", "autorun.aru", "Mac/UsersGuide.pdf",
                         "Mac/keep.txt", ".VolumeIcon.icns"});
        WriteText(icon, "new icon");
        opened = card.Open(path.string(), failure);
    }

    // The first `count` of the update's steps, in the updater's order; false when one fails.
    bool Do(CardUpdate& update, std::size_t count = kSteps)
    {
        const std::function<bool()> steps[kSteps] = {
            [&] { return update.Stage(icon.string(), ".VolumeIcon.icns", failure); },
            [&] { return update.SetAside("KestrixFiles", failure); },
            [&] { return update.SetAside("autorun.aru", failure); },
            [&] { return update.SetAside("Mac/UsersGuide.pdf", failure); },
            [&] { return update.SetAside("not/there", failure); },
            [&] { return update.PutInPlace(failure); },
        };
        for (std::size_t step = 0; step < count; ++step)
            if (!steps[step]())
                return false;
        return true;
    }

    static constexpr std::size_t kSteps = 6;
    CTempFolder folder;
    fs::path path = folder.path() / "card";
    fs::path icon = folder.path() / "icon.icns";
    CardFolder card;
    StepFailure failure;
    bool opened = false;
};

}  // namespace

TEST(CardUpdate, TakenBackAfterAnyStepTheCardIsAsItWas)
{
    for (std::size_t done = 0; done <= UpdatedCard::kSteps; ++done) {
        SCOPED_TRACE(std::to_string(done) + " steps done");
        UpdatedCard fixture;
        ASSERT_TRUE(fixture.opened) << fixture.failure.Text();
        const auto before = Contents(fixture.path);
        CardUpdate update(fixture.card);
        ASSERT_TRUE(fixture.Do(update, done)) << fixture.failure.Text();

        update.TakeBack(fixture.failure);

        EXPECT_EQ(fixture.failure.reason, "");
        EXPECT_EQ(Contents(fixture.path), before);
    }
}

TEST(CardUpdate, KeptTheCardIsUpdatedWholeAndTheOldFilesAreGone)
{
    UpdatedCard fixture;
    ASSERT_TRUE(fixture.opened) << fixture.failure.Text();
    {
        CardUpdate update(fixture.card);
        ASSERT_TRUE(fixture.Do(update)) << fixture.failure.Text();
        ASSERT_TRUE(update.Keep(fixture.failure)) << fixture.failure.Text();
    }
    EXPECT_EQ(Contents(fixture.path), (std::map<std::string, std::string>{{".VolumeIcon.icns", "new icon"},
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
    ASSERT_TRUE(fixture.opened) << fixture.failure.Text();
    const auto before = Contents(fixture.path);
    {
        CardUpdate update(fixture.card);
        ASSERT_TRUE(fixture.Do(update)) << fixture.failure.Text();
    }
    EXPECT_EQ(Contents(fixture.path), before);
}
