#include "PendingFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "EngineError.h"
#include "TemporaryFiles.h"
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

int EntriesIn(const fs::path& folder)
{
    int n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

void Put(CPendingFile& pending, const std::string& text)
{
    std::fputs(text.c_str(), pending.Stream());
}

TEST(PendingFile, CommitReplacesTheTargetWhole)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    std::ofstream(target) << "earlier picture";
    {
        CPendingFile pending(target, LinkAtTarget::Replace);
        EXPECT_EQ(fs::path(pending.Path()).parent_path(), folder.path());
        EXPECT_EQ(fs::path(pending.Path()).filename().string()[0], '.');
        Put(pending, "new picture");
        EXPECT_EQ(Contents(target), "earlier picture");
        pending.Commit();
    }
    EXPECT_EQ(Contents(target), "new picture");
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

TEST(PendingFile, AnAbandonedWriteLeavesTheEarlierFileAndNoTemporaryFile)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    std::ofstream(target) << "earlier picture";
    {
        CPendingFile pending(target, LinkAtTarget::Replace);
        Put(pending, "half a pict");
    }
    EXPECT_EQ(Contents(target), "earlier picture");
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

TEST(PendingFile, TwoPendingFilesForOneTargetDoNotCollide)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    CPendingFile a(target, LinkAtTarget::Replace), b(target, LinkAtTarget::Replace);
    EXPECT_NE(a.Path(), b.Path());
}

// A target whose name is as long as a folder takes still gets a temporary file.
TEST(PendingFile, TheTemporaryNameStaysShort)
{
    CTempFolder folder;
    const std::string target = folder.Path(std::string(250, 'n') + ".jpg");
    CPendingFile pending(target, LinkAtTarget::Replace);
    EXPECT_LT(fs::path(pending.Path()).filename().string().size(), 80u);
    Put(pending, "picture");
    pending.Commit();
    EXPECT_EQ(Contents(target), "picture");
}

TEST(PendingFile, TheFinishedFileHasTheUsualPermissions)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    const mode_t mask = ::umask(022);
    {
        CPendingFile pending(target, LinkAtTarget::Replace);
        pending.Commit();
    }
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A link at the target is replaced by the picture or refused by a diagnostic file;
// what it points to is never written.
TEST(PendingFile, NeverWritesThroughALink)
{
    CTempFolder folder, elsewhere;
    const std::string victim = elsewhere.Path("precious.txt");
    std::ofstream(victim) << "precious";
    const std::string target = folder.Path("out.jpg");
    fs::create_symlink(victim, target);
    try {
        CPendingFile refused(target, LinkAtTarget::Refuse);
        ADD_FAILURE() << "a link was taken";
    } catch (const CEngineError& e) {
        EXPECT_EQ(std::string(e.what()), target + " is a link; nothing is written through it");
    }
    EXPECT_TRUE(fs::is_symlink(target));
    {
        CPendingFile replacing(target, LinkAtTarget::Replace);
        Put(replacing, "picture");
        replacing.Commit();
    }
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Contents(target), "picture");
    EXPECT_EQ(Contents(victim), "precious");
}

TEST(PendingFile, FailuresAreEngineErrorsNamingTheTarget)
{
    CTempFolder folder;
    const std::string folderTarget = folder.Path("taken");
    fs::create_directory(folderTarget);
    const std::string cases[] = {folder.Path("missing/picture.jpg"), folderTarget, "/dev/null"};
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        try {
            CPendingFile pending(target, LinkAtTarget::Replace);
            ADD_FAILURE() << "it took a file";
        } catch (const CEngineError& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(folderTarget));
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

// A forced exit removes the temporary files of writes under way.
TEST(PendingFile, AForcedExitRemovesTheTemporaryFile)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    EXPECT_EXIT(
        {
            CPendingFile pending(target, LinkAtTarget::Replace);
            Put(pending, "half");
            std::fflush(pending.Stream());
            RemoveTemporariesNow();
            std::_Exit(EntriesIn(folder.path()));
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
