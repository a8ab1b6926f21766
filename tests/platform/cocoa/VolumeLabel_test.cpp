/*
 * Tests how cocoa chooses and checks the program that renames a mounted volume. LabelToolArguments
 * maps a mount entry's file system type to a tool and its argument list, FindLabelTool looks for
 * that tool in a colon-separated folder list, CanRelabelVolume also checks that the device can be
 * written, and RelabelVolume fails with a message when no tool fits. IsMountPoint is checked
 * against real mount points. The tests build each MountEntry as mount folder, file system type and
 * source.
 */
#include "VolumeLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunProgram.h"
#include "TempFolder.h"

using cocoa::MountEntry;

// vfat and msdos both map to fatlabel, and ntfs3 maps to ntfslabel. Each tool gets the device and
// then the label. iso9660 has no tool. A source that is not a device path, such as "-h" (which a
// tool would read as an option) or "server:/share", gets nullopt.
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

// The error names both the file system type and the source so that the user can tell which volume
// was refused.
TEST(VolumeLabel, AVolumeWithoutAToolIsNotRenamed)
{
    std::string error;
    EXPECT_FALSE(cocoa::RelabelVolume({"/media/X", "iso9660", "/dev/sr0"}, "MORVEL", error));
    EXPECT_EQ(error, "no label tool for a iso9660 volume on /dev/sr0");
}

// The test name says a mount point is told apart from its parent by device. / and /proc count as
// mount points, a plain temporary folder does not, and a missing path gives false rather than an
// error.
TEST(VolumeLabel, AMountPointLiesOnAnotherDeviceThanItsParent)
{
    CTempFolder folder;
    EXPECT_TRUE(cocoa::IsMountPoint("/"));
    EXPECT_TRUE(cocoa::IsMountPoint("/proc"));
    EXPECT_FALSE(cocoa::IsMountPoint(folder.path().string()));
    EXPECT_FALSE(cocoa::IsMountPoint(folder.Path("missing")));
}

// The tools folder holds executable fatlabel and e2label scripts, a non-executable exfatlabel file
// and a folder named ntfslabel, and only the first two count as installed. FindLabelTool searches
// the folders in order, skips empty entries such as the leading "::", and returns the full path of
// the first hit. ext2 also maps to e2label. A miss names the tool, the file system and its Debian
// package. A volume with no tool at all gets the "no label tool" message instead.
TEST(VolumeLabel, TheToolIsFoundWithoutChangingAnythingOrNamedWithItsPackage)
{
    CTempFolder folder;
    const std::string empty = folder.Path("empty"), tools = folder.Path("tools");
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(tools);
    for (const char* name : {"fatlabel", "e2label"}) {
        // The scripts only exit 0, so even if one were run it would change nothing.
        std::ofstream(folder.Path(std::string("tools/") + name)) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(folder.Path(std::string("tools/") + name), std::filesystem::perms::owner_all);
    }
    std::ofstream(folder.Path("tools/exfatlabel")) << "not executable";
    std::filesystem::create_directories(folder.Path("tools/ntfslabel"));
    const struct {
        MountEntry volume;
        std::string folders;
        std::string path;
        std::string error;
    } cases[] = {
        {{"/media/X", "vfat", "/dev/sdb1"}, empty + ":" + tools, tools + "/fatlabel", ""},
        {{"/media/X", "ext4", "/dev/sdb1"}, "::" + tools, tools + "/e2label", ""},
        {{"/media/X", "vfat", "/dev/sdb1"}, empty, "",
         "fatlabel, which labels vfat volumes, is not installed (it comes with the Debian package dosfstools)"},
        {{"/media/X", "exfat", "/dev/sdb1"}, tools, "",
         "exfatlabel, which labels exfat volumes, is not installed (it comes with the Debian package "
         "exfatprogs)"},
        {{"/media/X", "ext2", "/dev/sdb1"}, empty, "",
         "e2label, which labels ext2 volumes, is not installed (it comes with the Debian package e2fsprogs)"},
        {{"/media/X", "ntfs3", "/dev/sdb1"}, tools, "",
         "ntfslabel, which labels ntfs3 volumes, is not installed (it comes with the Debian package ntfs-3g)"},
        {{"/media/X", "iso9660", "/dev/sr0"}, tools, "", "no label tool for a iso9660 volume on /dev/sr0"},
        {{"/media/X", "vfat", "server:/share"}, tools, "", "no label tool for a vfat volume on server:/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume.fileSystemType + " in " + c.folders);
        std::string error;
        EXPECT_EQ(cocoa::FindLabelTool(c.volume, c.folders, error), c.path);
        EXPECT_EQ(error, c.error);
    }
    // The default search list ends with :/usr/sbin:/sbin, so those folders are searched last.
    const std::string folders = cocoa::LabelToolFolders();
    EXPECT_EQ(folders.substr(folders.size() - std::string(":/usr/sbin:/sbin").size()), ":/usr/sbin:/sbin");
}

// CanRelabelVolume is true only when the tool is found and the device opens for writing. A failed
// open reports the strerror text. The device file is read back after every case to show the check
// wrote nothing to it.
TEST(VolumeLabel, AVolumeCanBeRelabelledWhenItsToolIsThereAndItsDeviceCanBeWritten)
{
    CTempFolder folder;
    const std::string tools = folder.Path("tools"), device = folder.Path("sdz1");
    std::filesystem::create_directories(tools);
    std::ofstream(tools + "/fatlabel") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(tools + "/fatlabel", std::filesystem::perms::owner_all);
    std::ofstream(device) << "a device";
    const struct {
        MountEntry volume;
        std::string folders;
        std::string error;
    } cases[] = {
        {{"/media/X", "vfat", device}, tools, ""},
        {{"/media/X", "vfat", device + "-gone"}, tools,
         "cannot write the device " + device + "-gone: No such file or directory"},
        {{"/media/X", "vfat", device}, folder.Path("none"),
         "fatlabel, which labels vfat volumes, is not installed (it comes with the Debian package dosfstools)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume.source + " with tools in " + c.folders);
        std::string error;
        EXPECT_EQ(cocoa::CanRelabelVolume(c.volume, c.folders, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ReadWhole(device), "a device");
    }
}
