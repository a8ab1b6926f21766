#include "StitchNames.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* first;
    const char* last;
    const char* output;
};

TEST(StitchOutputPath, NamesThePictureAfterTheFirstAndLastScanInTheFirstScansFolder)
{
    const NameCase cases[] = {
        {"/scans/IMG_0001.jpg", "/scans/IMG_0007.jpg", "/scans/StitchIMG_0001-IMG_0007.jpg"},
        {"/d/a.jpg", "/d/c.jpg", "/d/Stitcha-c.jpg"},
        // Exactly four characters go from the last dot, whatever the extension.
        {"/d/a.jpeg", "/d/b.jpeg", "/d/Stitchag-b.jpeg"},
        // The picture is a JPEG whatever the scans are, and says so.
        {"/d/x.y.ppm", "/e/z.ppm", "/d/Stitchx.y-z.jpg"},
        {"/d/a.jpg", "/d/b.PPM", "/d/Stitcha-b.jpg"},
        {"/d/a.ppm", "/d/b.JPG", "/d/Stitcha-b.JPG"},
        // The folder is the first scan's, the last scan's folder is dropped.
        {"/one/a.jpg", "/two/b.jpg", "/one/Stitcha-b.jpg"},
        {"a.jpg", "b.jpg", "Stitcha-b.jpg"},
        {"/d/noext", "/d/other", "/d/Stitchnoext-other.jpg"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(StitchOutputPath(c.first, c.last), c.output) << c.first << " " << c.last;
}

TEST(StitchNames, SplitAtTheLastSlashOnly)
{
    EXPECT_EQ(FolderOf("/a/b/c.jpg"), "/a/b/");
    EXPECT_EQ(FileNameOf("/a/b/c.jpg"), "c.jpg");
    EXPECT_EQ(FolderOf("c.jpg"), "");
    EXPECT_EQ(FileNameOf("c.jpg"), "c.jpg");
    EXPECT_EQ(FolderOf("/a/b/"), "/a/b/");
    EXPECT_EQ(FileNameOf("/a/b/"), "");
    // A backslash is part of a name here.
    EXPECT_EQ(FolderOf("/a/b\\c.jpg"), "/a/");
}

}  // namespace
