#include "VolumeLabel.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

using cocoa::MountEntry;

TEST(VolumeLabel, EachFileSystemHasItsLabelTool)
{
    using Arguments = std::vector<std::string>;
    const struct {
        MountEntry volume;
        std::optional<Arguments> arguments;
    } cases[] = {
        {{"/media/NO NAME", "vfat", "/dev/sdb1"}, Arguments{"fatlabel", "/dev/sdb1", "MORVEL"}},
        {{"/media/X", "msdos", "/dev/sdb1"}, Arguments{"fatlabel", "/dev/sdb1", "MORVEL"}},
        {{"/media/X", "exfat", "/dev/mmcblk0p1"}, Arguments{"exfatlabel", "/dev/mmcblk0p1", "MORVEL"}},
        {{"/media/X", "ext4", "/dev/sdc1"}, Arguments{"e2label", "/dev/sdc1", "MORVEL"}},
        {{"/media/X", "ntfs3", "/dev/sdc1"}, Arguments{"ntfslabel", "/dev/sdc1", "MORVEL"}},
        {{"/media/X", "iso9660", "/dev/sr0"}, std::nullopt},
        {{"/media/X", "vfat", "-h"}, std::nullopt},
        {{"/media/X", "vfat", "server:/share"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cocoa::LabelToolArguments(c.volume, "MORVEL"), c.arguments)
            << c.volume.fileSystemType << " " << c.volume.source;
}

TEST(VolumeLabel, AVolumeWithoutAToolIsNotRenamed)
{
    std::string error;
    EXPECT_FALSE(cocoa::RelabelVolume({"/media/X", "iso9660", "/dev/sr0"}, "MORVEL", error));
    EXPECT_EQ(error, "no label tool for a iso9660 volume on /dev/sr0");
}

TEST(VolumeLabel, AMountPointLiesOnAnotherDeviceThanItsParent)
{
    CTempFolder folder;
    EXPECT_TRUE(cocoa::IsMountPoint("/"));
    EXPECT_TRUE(cocoa::IsMountPoint("/proc"));
    EXPECT_FALSE(cocoa::IsMountPoint(folder.path().string()));
    EXPECT_FALSE(cocoa::IsMountPoint(folder.Path("missing")));
}
