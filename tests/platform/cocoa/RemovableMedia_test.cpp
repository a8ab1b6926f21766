/*
 * Tests how RemovableMedia parses mount tables and filters them. Both table forms are read: the
 * mountinfo form, with the mount point in the fifth field and the file-system type and source
 * after a lone "-", and the mounts form, with source, mount point and type as its first three
 * fields. Octal escapes in mount points are decoded. Only volumes mounted beneath the media
 * folders under a given root are kept. A table that is missing, unreadable or past the line and
 * size bounds is refused with a worded error, and nothing from it is kept.
 */
#include "RemovableMedia.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

namespace {

using cocoa::RemovableMedia;

TEST(RemovableMedia, ReadsMountPointsOfBothTableForms)
{
    // The escapes decode as three-digit octal: \040 to a space, \011 to a tab and \134 to a
    // backslash.
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/ann/SCAN\\040CARD rw,nosuid shared:20 - vfat /dev/sdb1 rw,uid=1000\n"
        "41 22 8:33 / /run/media/bo/tab\\011and\\134slash rw shared:21 master:3 - exfat /dev/sdc1 rw\n";
    EXPECT_EQ(RemovableMedia::MountPoints(mountinfo),
              (std::vector<std::string>{"/", "/media/ann/SCAN CARD", "/run/media/bo/tab\tand\\slash"}));

    // The empty line and the one-field "broken" line yield no entry. They are skipped rather than
    // failing the parse.
    const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/SCAN\\040CARD vfat rw 0 0\n\nbroken\n";
    EXPECT_EQ(RemovableMedia::MountPoints(mounts), (std::vector<std::string>{"/", "/media/SCAN CARD"}));
    // A backslash that starts no escape stays.
    EXPECT_EQ(RemovableMedia::MountPoints("d /media/a\\x9 t o 0 0\n"), std::vector<std::string>{"/media/a\\x9"});
}

TEST(RemovableMedia, KeepsOnlyWhatIsMountedInTheMediaFolders)
{
    CTempFolder folder("media");
    const std::string root = folder.path().string();
    const std::string table = folder.Path("mountinfo");
    // The folder root/media itself is dropped, and so is root/mediaX/other, because "mediaX" only
    // shares a prefix. /media/not-under-the-root lies outside the root and is dropped too. The
    // entries beneath root/media and root/run/media are kept.
    std::ofstream(table) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         << "2 1 8:2 / " << root << "/media rw - tmpfs none rw\n"
                         << "3 1 8:3 / " << root << "/media/ann/CARD\\040A rw - vfat /dev/sdb1 rw\n"
                         << "4 1 8:4 / " << root << "/mediaX/other rw - vfat /dev/sdc1 rw\n"
                         << "5 1 8:5 / " << root << "/run/media/bo/CARD rw - vfat /dev/sdd1 rw\n"
                         << "6 1 8:6 / /media/not-under-the-root rw - vfat /dev/sde1 rw\n";
    // The root is given here with a trailing slash, yet the results still use a single separator
    // after it.
    EXPECT_EQ(RemovableMedia(table, root + "/").MountedRemovableMedia(),
              (std::vector<std::string>{root + "/media/ann/CARD A", root + "/run/media/bo/CARD"}));
    // MountedRemovableMedia reports an unreadable table as an empty list. ReadMountedVolumes is
    // the call that gives the reason.
    EXPECT_TRUE(RemovableMedia(folder.Path("missing"), root).MountedRemovableMedia().empty());
}

}  // namespace

namespace {

TEST(RemovableMedia, EachVolumeComesWithItsFileSystemAndDevice)
{
    // The middle line ends at the "-" with nothing after it, so its type and source come back
    // empty instead of the line being dropped.
    const auto entries = cocoa::RemovableMedia::MountEntries(
        "40 22 8:17 / /media/ann/SCAN\\040CARD rw shared:20 - vfat /dev/sdb1 rw,uid=1000\n"
        "41 22 0:5 / /media/ann/odd rw -\n"
        "/dev/sdc1 /media/STICK exfat rw 0 0\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mountPoint, "/media/ann/SCAN CARD");
    EXPECT_EQ(entries[0].fileSystemType, "vfat");
    EXPECT_EQ(entries[0].source, "/dev/sdb1");
    EXPECT_EQ(entries[1].fileSystemType, "");
    EXPECT_EQ(entries[1].source, "");
    EXPECT_EQ(entries[2].mountPoint, "/media/STICK");
    EXPECT_EQ(entries[2].fileSystemType, "exfat");
    EXPECT_EQ(entries[2].source, "/dev/sdc1");

    CTempFolder folder("media");
    std::ofstream(folder.Path("mountinfo")) << "3 1 8:3 / " << folder.path().string()
                                           << "/media/CARD rw - vfat /dev/sdb1 rw\n";
    // MountedVolumes applies the same media filter but keeps each entry's type and source.
    const auto volumes = cocoa::RemovableMedia(folder.Path("mountinfo"), folder.path().string()).MountedVolumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].mountPoint, folder.path().string() + "/media/CARD");
    EXPECT_EQ(volumes[0].source, "/dev/sdb1");
}

}  // namespace

namespace {

TEST(RemovableMedia, ATableThatCannotBeReadSaysWhy)
{
    CTempFolder folder("media");
    const struct {
        std::string table;
        std::string reason;
    } cases[] = {
        {folder.Path("missing"), "No such file or directory"},
        {folder.path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        // The list starts out holding a stale entry so the test can show that a failed read clears
        // it.
        std::vector<cocoa::MountEntry> volumes{{"/stale", "vfat", "/dev/sdz1"}};
        std::string error;
        EXPECT_FALSE(RemovableMedia(c.table, folder.path().string()).ReadMountedVolumes(volumes, error));
        EXPECT_EQ(error, "cannot read the mount table " + c.table + ": " + c.reason);
        EXPECT_TRUE(volumes.empty());
    }
    // An empty file is a successful read that finds no volumes.
    std::ofstream(folder.Path("empty")) << "";
    std::string error;
    std::vector<cocoa::MountEntry> volumes;
    EXPECT_TRUE(RemovableMedia(folder.Path("empty"), folder.path().string()).ReadMountedVolumes(volumes, error));
    EXPECT_TRUE(volumes.empty());
}

}  // namespace

namespace {

// The table is read a line at a time, within bounds no real table comes near; what
// goes past them is refused with its error, not held in memory.
TEST(RemovableMedia, ATablePastItsBoundsIsRefused)
{
    CTempFolder folder("media");
    const std::string root = folder.path().string();
    const std::string card = "3 1 8:3 / " + root + "/media/CARD rw - vfat /dev/sdb1 rw";
    const auto padded = [](std::string line, std::size_t length) {
        // Padding one card line to an exact byte length shows where the per-line bound falls.
        line.resize(length, ' ');  // trailing blanks do not change the entry
        return line;
    };
    const struct {
        const char* what;
        std::string table;
        std::string error;  // after "cannot read the mount table PATH: "; empty: read
    } cases[] = {
        {"a line at the bound", padded(card, cocoa::kMaxMountLineBytes) + "\n", ""},
        {"a last line without its end", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + card, ""},
        {"a line past the bound", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + padded(card, cocoa::kMaxMountLineBytes + 1) + "\n",
         "line 2 is longer than 65536 bytes"},
        {"a last line past the bound", padded(card, cocoa::kMaxMountLineBytes + 1), "line 1 is longer than 65536 bytes"},
        {"a table past the bound", card + "\n" + std::string(cocoa::kMaxMountTableBytes - card.size(), '\n'),
         "it is larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = folder.Path("mountinfo");
        // Binary mode writes the bytes exactly, and trunc makes each case replace the previous
        // table.
        std::ofstream(table, std::ios::binary | std::ios::trunc) << c.table;
        std::vector<cocoa::MountEntry> volumes;
        std::string error;
        const bool read = RemovableMedia(table, root).ReadMountedVolumes(volumes, error);
        EXPECT_EQ(read, c.error.empty());
        if (c.error.empty()) {
            ASSERT_EQ(volumes.size(), 1u);
            EXPECT_EQ(volumes[0].mountPoint, root + "/media/CARD");
        } else {
            EXPECT_EQ(error, "cannot read the mount table " + table + ": " + c.error);
            EXPECT_TRUE(volumes.empty()) << "nothing of a refused table is kept";
        }
    }
}

}  // namespace
