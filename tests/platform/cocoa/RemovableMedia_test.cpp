#include "RemovableMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace fs = std::filesystem;
using cocoa::MountEntry;
using cocoa::RemovableMedia;

TEST(RemovableMedia, DecodesOctalEscapesOfTheMountTable)
{
    const struct {
        const char* field;
        const char* decoded;
    } cases[] = {
        {"/media/NO\\040NAME", "/media/NO NAME"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"\\040lead", " lead"},
        {"trail\\04", "trail\\04"},
        {"\\08x", "\\08x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cocoa::DecodeMountField(c.field), c.decoded) << c.field;
}

TEST(RemovableMedia, ReadsMountPointTypeAndSourceOfEachLine)
{
    CTempFolder folder;
    std::ofstream(folder.Path("mountinfo"))
        << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
           "93 29 8:17 / /media/u/NO\\040NAME rw,nosuid,nodev - vfat /dev/sdb1 rw,uid=1000\n"
           "94 29 0:5 / /media/u/x rw - \n"
           "garbage\n"
           "95 29 8:33 / /run/media/u/CARD rw master:3 shared:9 - exfat /dev/sdc1 rw\n";
    std::vector<MountEntry> entries;
    std::string error;

    ASSERT_TRUE(cocoa::ReadMountTable(folder.Path("mountinfo"), entries, error)) << error;

    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].mountPoint, "/media/u/NO NAME");
    EXPECT_EQ(entries[1].fileSystemType, "vfat");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_EQ(entries[2].mountPoint, "/run/media/u/CARD");
    EXPECT_EQ(entries[2].fileSystemType, "exfat");
    EXPECT_FALSE(cocoa::ReadMountTable(folder.Path("none"), entries, error));
    EXPECT_NE(error.find(folder.Path("none")), std::string::npos);
}

TEST(RemovableMedia, InsideAFolderMeansBelowIt)
{
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/media/u/CARD", "/media", true},   {"/media/CARD", "/media/", true}, {"/media", "/media", false},
        {"/media/", "/media", false},        {"/mediaX/CARD", "/media", false}, {"/mnt/CARD", "/media", false},
        {"/media/../etc", "/media", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cocoa::IsInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(RemovableMedia, MountedMediaAreTheExistingMountsInsideTheMediaFolders)
{
    CTempFolder folder;
    const fs::path media = folder.path() / "media", run = folder.path() / "run";
    for (const fs::path& dir : {media / "A", media / "B", run / "C", folder.path() / "other"})
        fs::create_directories(dir);
    const auto line = [](const fs::path& path, const char* type) {
        return "1 1 0:1 / " + path.string() + " rw - " + type + " /dev/x rw\n";
    };
    std::ofstream(folder.Path("mountinfo"))
        << line(media / "B", "vfat") << line(folder.path() / "other", "vfat") << line(run / "C", "exfat")
        << line(media, "tmpfs") << line(media / "gone", "vfat") << line(media / "A", "vfat")
        << line(media / "B", "exfat");
    RemovableMedia removable(folder.Path("mountinfo"), {media.string(), run.string()});
    std::vector<MountEntry> mounted;
    std::string error;

    ASSERT_TRUE(removable.Mounted(mounted, error)) << error;

    ASSERT_EQ(mounted.size(), 3u);
    EXPECT_EQ(mounted[0].mountPoint, (media / "B").string());
    EXPECT_EQ(mounted[0].fileSystemType, "exfat");  // the mount on top
    EXPECT_EQ(mounted[1].mountPoint, (run / "C").string());
    EXPECT_EQ(mounted[2].mountPoint, (media / "A").string());
}

TEST(RemovableMedia, SettingsNameTheTableAndTheFolders)
{
    cocoa::Settings settings;
    const RemovableMedia defaults = RemovableMedia::FromSettings(settings);
    EXPECT_EQ(defaults.MountTable(), "/proc/self/mountinfo");
    EXPECT_EQ(defaults.MediaFolders(), (std::vector<std::string>{"/media", "/run/media"}));

    settings.Set("mountTable", "/tmp/table");
    settings.Set("mediaFolders", "/a::/b c");
    const RemovableMedia set = RemovableMedia::FromSettings(settings);
    EXPECT_EQ(set.MountTable(), "/tmp/table");
    EXPECT_EQ(set.MediaFolders(), (std::vector<std::string>{"/a", "/b c"}));
}
