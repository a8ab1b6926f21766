#pragma once
// NSWorkspace mountedRemovableMedia: the mount points of removable media. Here those
// are the mounts under the media folders (/media and /run/media, where desktops mount
// cards and sticks), read from the kernel's mount table. Tests give a mount table of
// their own and a root that the media folders are looked for under.

#include <string>
#include <vector>

#include "Settings.h"

namespace cocoa {

inline const char* const kMountTableSetting = "mountTable";
inline const char* const kDefaultMountTable = "/proc/self/mountinfo";
inline const char* const kMediaRootSetting = "mediaRoot";
// Far beyond any real table (a mount is a line of a few hundred bytes): a table
// past them is refused rather than held in memory.
inline constexpr size_t kMaxMountTableBytes = 16u << 20;
inline constexpr size_t kMaxMountLineBytes = 64u << 10;

struct MountEntry {
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;  // the device, as the table names it
};

class RemovableMedia {
public:
    explicit RemovableMedia(std::string mountTable = kDefaultMountTable, std::string mediaRoot = "");
    // From the settings "mountTable" and "mediaRoot", each defaulting as above.
    static RemovableMedia FromSettings(const Settings& settings);

    // In the table's order; empty when the table cannot be read. Any thread.
    std::vector<std::string> MountedRemovableMedia() const;
    // The same with each volume's file system and device.
    std::vector<MountEntry> MountedVolumes() const;
    // The same; false with the reason when the table cannot be read or is larger, or
    // holds a longer line, than the bounds above.
    bool ReadMountedVolumes(std::vector<MountEntry>& volumes, std::string& error) const;

    // The mount points of a table's text: /proc/self/mountinfo lines (the fifth field)
    // or /proc/mounts lines (the second), octal escapes such as \040 decoded.
    static std::vector<std::string> MountPoints(const std::string& table);
    static std::vector<MountEntry> MountEntries(const std::string& table);

private:
    std::string m_mountTable;
    std::vector<std::string> m_mediaFolders;
};

}  // namespace cocoa
