/*
 * Checks how saveAudio reports and cleans up. It returns 0 when there is no recording and writes
 * an empty file over an earlier one. It returns 1 when no file can be made at the path, and a
 * non-zero code (2 in the forked case) when the disk fills. Contents and Entries read back the
 * saved bytes and the folder listing, so each case can also check that no stray file is left
 * beside the target.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AudioFixture.h"
#include "FullDisk.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, the same as an empty file does.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of names follows directory_iterator and is unspecified; the comparisons below only
// ever expect a single name.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Exits with 0 when saving failed with 2 and left the earlier file alone, beside nothing.
[[noreturn]] void SaveOnAFullDiskThenExit(const std::string& path, const std::string& earlier)
{
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process, which is how a full disk is imitated here.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit room{fulldisk::kRoom, fulldisk::kRoom};
    setrlimit(RLIMIT_FSIZE, &room);
    const int result = saveAudio(path);
    // The folder must hold only the earlier file; this relies on the fresh save before it having
    // left nothing behind.
    const bool untouched = Contents(path) == earlier && Entries(fs::path(path).parent_path()).size() == 1;
    // _Exit ends the death-test child without running destructors or exit handlers.
    std::_Exit(result == 2 && untouched ? 0 : 1);
}

TEST_F(AudioTest, SavingNoRecordingWritesAnEmptyFileOverAnyEarlierOne)
{
    CTempFolder folder;
    const std::string path = folder.Path("audio.raw");
    std::ofstream(path) << "an earlier, longer file";
    EXPECT_EQ(saveAudio(path), 0);
    EXPECT_EQ(Contents(path), "");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"audio.raw"});
}

TEST_F(AudioTest, SavingWhereNoFileCanBeMadeReturnsOneAndLeavesNothing)
{
    RecordReads(1);
    CTempFolder folder;
    fs::create_directory(folder.path() / "taken");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {{"missing folder", folder.Path("missing/audio.raw")},
                          {"a folder in the way", folder.Path("taken")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saveAudio(c.path), 1);
        EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"taken"});
        EXPECT_TRUE(fs::is_empty(folder.path() / "taken"));
    }
}

TEST_F(AudioTest, SavingOnAFullDiskLeavesNoPartFileAndKeepsTheEarlierOne)
{
    RecordReads(2);  // 64 KiB, more than the full disk takes
    CTempFolder folder;
    const std::string fresh = folder.Path("fresh.raw");
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { EXPECT_NE(saveAudio(fresh), 0); }, fresh);

    const std::string kept = folder.Path("kept.raw");
    std::ofstream(kept) << "earlier recording";
    EXPECT_EXIT(SaveOnAFullDiskThenExit(kept, "earlier recording"), testing::ExitedWithCode(0), "");
}

}  // namespace
