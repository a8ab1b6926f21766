/*
 * Tests CPendingFile, which gives a temporary path beside a target file. Commit moves the written
 * file onto the target; dropping the object without Commit removes the temporary file and leaves
 * the target as it was. Failures surface as CEngineError with the target path in the message.
 */
#include "PendingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "EngineError.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts every entry, hidden ones too, so a leftover temporary file would show.
int EntriesIn(const fs::path& folder)
{
    int n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST(PendingFile, CommitReplacesTheTargetWhole)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    std::ofstream(target) << "earlier picture";
    {
        // The temporary name is a dot-name in the target's own folder, and the target keeps its
        // old contents until Commit.
        CPendingFile pending(target);
        EXPECT_EQ(fs::path(pending.Path()).parent_path(), folder.path());
        EXPECT_EQ(fs::path(pending.Path()).filename().string()[0], '.');
        std::ofstream(pending.Path()) << "new picture";
        EXPECT_EQ(Contents(target), "earlier picture");
        pending.Commit();
    }
    EXPECT_EQ(Contents(target), "new picture");
    // Only the target is left: Commit moved the temporary file onto it rather than copying it.
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

TEST(PendingFile, AnAbandonedWriteLeavesTheEarlierFileAndNoTemporaryFile)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    std::ofstream(target) << "earlier picture";
    {
        // No Commit before the destructor: the half-written file is removed.
        CPendingFile pending(target);
        std::ofstream(pending.Path()) << "half a pict";
    }
    EXPECT_EQ(Contents(target), "earlier picture");
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

TEST(PendingFile, TwoPendingFilesForOneTargetDoNotCollide)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    // Each object gets its own name even for the same target.
    CPendingFile a(target), b(target);
    EXPECT_NE(a.Path(), b.Path());
}

TEST(PendingFile, TheFinishedFileHasTheUsualPermissions)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    // With umask 022 the committed file must come out as 0644, the usual mode for a newly created
    // file.
    const mode_t mask = ::umask(022);
    {
        CPendingFile pending(target);
        pending.Commit();
    }
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(PendingFile, FailuresAreEngineErrorsNamingTheTarget)
{
    CTempFolder folder;
    const std::string inMissingFolder = folder.Path("missing/picture.jpg");
    try {
        // Creating the temporary file in a missing folder throws at construction.
        CPendingFile pending(inMissingFolder);
        FAIL() << "a folder that does not exist took a file";
    } catch (const CEngineError& e) {
        EXPECT_NE(std::string(e.what()).find(inMissingFolder), std::string::npos) << e.what();
    }

    // A target that is a folder cannot be replaced by a file.
    const std::string folderTarget = folder.Path("taken");
    fs::create_directory(folderTarget);
    // Construction succeeds; only Commit fails, and the folder survives it.
    CPendingFile pending(folderTarget);
    EXPECT_THROW(pending.Commit(), CEngineError);
    EXPECT_TRUE(fs::is_directory(folderTarget));
}

}  // namespace
