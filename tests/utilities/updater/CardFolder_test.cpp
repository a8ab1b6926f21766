// What the update writes onto a card when the card fills up under it.

#include "CardFolder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "CardMedia.h"

using updater::CardFolder;
using updater::StepFailure;

namespace {

// Exits with 0 when the copy fails, after writing why on standard error.
[[noreturn]] void CopyOnAFullCardThenExit(const std::string& card, const std::string& icon)
{
    // With SIGXFSZ ignored, a write past the file size limit fails with EFBIG, reported as File
    // too large, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes cannot hold the 64 KiB icon the test writes, so the copy must fail part way
    // through.
    const rlimit room{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &room);
    CardFolder opened;
    StepFailure failure;
    std::string hidden;
    // Open must succeed before the copy is tried. The failure text comes from whichever step
    // failed.
    const bool copied = opened.Open(card, failure) && opened.WriteHiddenCopy(icon, ".VolumeIcon.icns", hidden, failure);
    std::fprintf(stderr, "%s\n", failure.Text().c_str());
    // _Exit ends the death-test child without running destructors or exit handlers. Code 3 marks a
    // copy that fitted, which the expected code 0 rejects.
    std::_Exit(copied ? 3 : 0);
}

}  // namespace

TEST(CardFolder, ACopyThatDoesNotFitLeavesTheOldFileAndNoPartOfTheNew)
{
    CTempFolder folder;
    const fs::path card = folder.path() / "card";
    MakeItems(card, {"DCIM/"});
    WriteText(card / ".VolumeIcon.icns", "old icon");
    WriteText(folder.path() / "icon.icns", std::string(64 * 1024, 'x'));

    // The size limit is set only inside the death-test child, so the test process itself is not
    // limited.
    EXPECT_EXIT(CopyOnAFullCardThenExit(card.string(), folder.Path("icon.icns")),
        testing::ExitedWithCode(0), "copy icon \".*/card/.VolumeIcon.icns\": File too large");

    EXPECT_EQ(ReadWhole((card / ".VolumeIcon.icns").string()), "old icon");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(card))
        names.insert(entry.path().filename().string());
    // Only the old icon and DCIM remain, so no partly written hidden copy is left beside them.
    EXPECT_EQ(names, (std::set<std::string>{".VolumeIcon.icns", "DCIM"}));
}

TEST(CardFolder, RemovesWhatIsThereAndPassesOverWhatIsNot)
{
    CTempFolder folder;
    const fs::path outside = folder.path() / "outside";
    MakeItems(outside, {"kept.txt"});
    const struct {
        const char* what;
        std::vector<std::string> items;
        const char* removed;
        std::set<std::string> left;  // the card's top level after
    } cases[] = {
        {"nothing of that name", {"a.txt"}, "autorun.aru", {"a.txt"}},
        {"a file", {"autorun.aru", "a.txt"}, "autorun.aru", {"a.txt"}},
        {"a tree with hidden items and links",
         {"K/.hidden", "K/sub/deep/x.dll", "K/link->../a.txt", "a.txt"},
         "K",
         {"a.txt"}},
        {"under a file", {"Mac"}, "Mac/UsersGuide.pdf", {"Mac"}},
        {"under a link", {"Mac->../outside"}, "Mac/kept.txt", {"Mac"}},
        {"inside a folder", {"Mac/UsersGuide.pdf", "Mac/keep.txt"}, "Mac/UsersGuide.pdf", {"Mac"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path card = folder.path() / "card";
        fs::remove_all(card);
        MakeItems(card, c.items);
        CardFolder opened;
        StepFailure failure;
        ASSERT_TRUE(opened.Open(card.string(), failure)) << failure.Text();

        // Remove returns true even when the name is missing or lies under a file or a link.
        EXPECT_TRUE(opened.Remove(c.removed, failure)) << failure.Text();

        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(card))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, c.left);
        // The file outside the card must survive every case, including a removal reached through
        // the Mac link.
        EXPECT_EQ(ReadWhole((outside / "kept.txt").string()), "kept.txt");
    }
}
