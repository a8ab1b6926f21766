/*
 * Tests CPendingFile, which hands out a C stream for a file that replaces a target only when
 * Commit is called. Until then the target keeps its earlier contents, and dropping the object
 * without Commit leaves no trace. Most tests run both PendingName modes: Always names a hidden
 * temporary beside the target, and WhenNeeded shows no folder entry before Commit. Further cases
 * check name clashes and length, permissions under the umask, symlinks at the target, CEngineError
 * messages that name the target, cleanup by RemoveTemporariesNow at a forced exit, and a Commit
 * refused after the target's folder moved.
 */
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

// A file that does not exist reads as an empty string, which the "a new file" runs rely on before
// Commit.
std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts every entry, dot files included, so a leftover hidden temporary shows up in the count.
int EntriesIn(const fs::path& folder)
{
    int n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

// Nothing is flushed here; the text can stay in the stream's buffer until Commit or an explicit
// fflush.
void Put(CPendingFile& pending, const std::string& text)
{
    std::fputs(text.c_str(), pending.Stream());
}

const PendingName kNamings[] = {PendingName::WhenNeeded, PendingName::Always};

const char* NameOf(PendingName naming) { return naming == PendingName::Always ? "named" : "unnamed where it can be"; }

TEST(PendingFile, CommitReplacesTheTargetWhole)
{
    // Four runs: each naming mode, with and without an earlier file at the target.
    for (const PendingName naming : kNamings) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(naming)) + (earlier ? ", over an earlier file" : ", a new file"));
            CTempFolder folder;
            const std::string target = folder.Path("picture.jpg");
            if (earlier)
                std::ofstream(target) << "earlier picture";
            {
                CPendingFile pending(target, LinkAtTarget::Replace, naming);
                if (naming == PendingName::Always) {
                    EXPECT_EQ(fs::path(pending.Path()).parent_path(), folder.path());
                    EXPECT_EQ(fs::path(pending.Path()).filename().string()[0], '.');
                } else {
                    // Nothing to leave behind, whatever ends the process now.
                    EXPECT_EQ(pending.Path(), "");
                    // An unnamed temporary adds no entry, so the folder holds only the earlier
                    // file, if there is one.
                    EXPECT_EQ(EntriesIn(folder.path()), earlier ? 1 : 0);
                }
                Put(pending, "new picture");
                // Written data is not visible at the target before Commit: it still shows the
                // earlier text, or reads empty when there was none.
                EXPECT_EQ(Contents(target), earlier ? "earlier picture" : "");
                pending.Commit();
            }
            EXPECT_EQ(Contents(target), "new picture");
            // After Commit exactly one entry remains, so the temporary became the target and
            // nothing else stays behind.
            EXPECT_EQ(EntriesIn(folder.path()), 1);
        }
    }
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
    CPendingFile a(target, LinkAtTarget::Replace, PendingName::Always),
        b(target, LinkAtTarget::Replace, PendingName::Always);
    EXPECT_NE(a.Path(), b.Path());
}

// A target whose name is as long as a folder takes still gets a temporary file.
TEST(PendingFile, TheTemporaryNameStaysShort)
{
    CTempFolder folder;
    // 250 + 4 = 254 characters, just under the usual 255-byte limit on a file name, so a temporary
    // name built by adding to it would not fit.
    const std::string target = folder.Path(std::string(250, 'n') + ".jpg");
    CPendingFile pending(target, LinkAtTarget::Replace, PendingName::Always);
    EXPECT_LT(fs::path(pending.Path()).filename().string().size(), 80u);
    Put(pending, "picture");
    pending.Commit();
    EXPECT_EQ(Contents(target), "picture");
}

TEST(PendingFile, TheFinishedFileHasTheUsualPermissions)
{
    CTempFolder folder;
    const std::string target = folder.Path("picture.jpg");
    // With umask 022 a file created as 0666 comes out 0644; the old mask is restored before any
    // assertion can return early.
    const mode_t mask = ::umask(022);
    {
        CPendingFile pending(target, LinkAtTarget::Replace);
        pending.Commit();
    }
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Masks off the file type bits so that only the permission bits are compared.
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
        // Refuse makes the constructor throw at once; the next line runs only if it did not.
        CPendingFile refused(target, LinkAtTarget::Refuse);
        ADD_FAILURE() << "a link was taken";
    } catch (const CEngineError& e) {
        EXPECT_EQ(std::string(e.what()), target + " is a link; nothing is written through it");
    }
    EXPECT_TRUE(fs::is_symlink(target));
    {
        // Replace swaps the link itself for a regular file.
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
    // Three ways to fail: a parent folder that is missing, a folder sitting at the target, and a
    // device file.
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
    // Only the "taken" folder remains: no failed attempt left a temporary file behind.
    EXPECT_EQ(EntriesIn(folder.path()), 1);
}

// A forced exit removes the temporary files of writes under way, also from a folder
// that was moved meanwhile; an unnamed one goes with the process.
TEST(PendingFile, AForcedExitRemovesTheTemporaryFile)
{
    for (const PendingName naming : kNamings) {
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(naming)) + (moved ? ", its folder moved" : ""));
            CTempFolder root;
            const std::string folder = root.Path("scans"), movedTo = root.Path("moved");
            fs::create_directory(folder);
            // The block runs in a child process whose exit code is the number of entries left in
            // the folder, so code 0 means RemoveTemporariesNow removed the temporary, even from
            // the renamed folder.
            EXPECT_EXIT(
                {
                    CPendingFile pending(folder + "/picture.jpg", LinkAtTarget::Replace, naming);
                    Put(pending, "half");
                    std::fflush(pending.Stream());
                    if (moved)
                        fs::rename(folder, movedTo);
                    RemoveTemporariesNow();
                    std::_Exit(EntriesIn(moved ? movedTo : folder));
                },
                testing::ExitedWithCode(0), "");
        }
    }
}

// The target's folder renamed, or replaced by another, while the file is written:
// nothing is put in place, in the moved folder or the new one, and nothing stays.
TEST(PendingFile, AFolderMovedDuringTheWriteGetsNothing)
{
    for (const PendingName naming : kNamings) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(naming)) + (replaced ? ", another folder in its place" : ""));
            CTempFolder root;
            const std::string folder = root.Path("scans"), movedTo = root.Path("moved");
            fs::create_directory(folder);
            const std::string target = folder + "/picture.jpg";
            {
                CPendingFile pending(target, LinkAtTarget::Replace, naming);
                Put(pending, "picture");
                // The folder is renamed while the pending file is still open, before Commit is
                // called.
                fs::rename(folder, movedTo);
                if (replaced)
                    fs::create_directory(folder);
                try {
                    pending.Commit();
                    ADD_FAILURE() << "it was put in place";
                } catch (const CEngineError& e) {
                    EXPECT_EQ(std::string(e.what()),
                              "can't write " + target + ": its folder was moved or replaced while it was written");
                }
            }
            // The moved folder holds neither the picture nor a temporary, and a folder created in
            // its place gets nothing either.
            EXPECT_EQ(EntriesIn(movedTo), 0);
            if (replaced) {
                EXPECT_EQ(EntriesIn(folder), 0);
            }
        }
    }
}

}  // namespace
