#include "RuntimeShims.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string MakeTempFolder()
{
    char pattern[] = "/tmp/shims_XXXXXX";
    return std::string(mkdtemp(pattern));
}

TEST(RuntimeShims, FopenReportsFailureAs13)
{
    FILE* file = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(fopen_s(&file, "/nonexistent/folder/file.txt", "r"), 13);
    EXPECT_EQ(file, nullptr);

    const std::string folder = MakeTempFolder();
    const std::string name = folder + "/a.txt";
    ASSERT_EQ(fopen_s(&file, name.c_str(), "w"), 0);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::remove(name.c_str());
    rmdir(folder.c_str());
}

TEST(RuntimeShims, SprintfCutsAndReturnsFullLength)
{
    char buffer[4];
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "123");
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// Only a folder it has just made: one that was there, or a link planted where the
// folder should be, may be anyone's and keeps its rights.
TEST(RuntimeShims, MkdirGivesEveryoneReadWriteOnlyToAFolderItMakes)
{
    const std::string parent = MakeTempFolder();
    const mode_t oldMask = umask(022);
    // A quote in the name must reach exactly this folder: no shell is involved.
    const std::string folder = parent + "/it's; touch pwned";
    EXPECT_EQ(_mkdir(folder.c_str()), 0);
    EXPECT_EQ(ModeOf(folder) & 0666, 0666u);

    chmod(folder.c_str(), 0700);
    EXPECT_EQ(_mkdir(folder.c_str()), -1);
    EXPECT_EQ(ModeOf(folder), 0700u);

    const std::string link = parent + "/link";
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    EXPECT_EQ(_mkdir(link.c_str()), -1);
    EXPECT_EQ(ModeOf(folder), 0700u);
    umask(oldMask);

    EXPECT_NE(access((parent + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
    rmdir(folder.c_str());
    rmdir(parent.c_str());
}

}  // namespace
