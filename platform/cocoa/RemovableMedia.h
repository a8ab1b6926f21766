#pragma once
// NSWorkspace mountedRemovableMedia: the volumes mounted under the folders where
// removable media appear. Here they are read from the mount table (/proc/self/mountinfo
// unless the setting "mountTable" names another file of its form) and kept when they
// lie inside one of the media folders (the setting "mediaFolders", folders joined by
// ':', defaults to /media and /run/media).

#include <string>
#include <vector>

#include "Settings.h"

namespace cocoa {

inline const char* const kMountTableSetting = "mountTable";
inline const char* const kDefaultMountTable = "/proc/self/mountinfo";
inline const char* const kMediaFoldersSetting = "mediaFolders";
inline const char* const kDefaultMediaFolders = "/media:/run/media";

struct MountEntry {
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;  // the device, as the table names it
};

// One field of the mount table with its octal escapes ("\040" is a blank) decoded.
std::string DecodeMountField(const std::string& field);

// Every well-formed line of a mountinfo file, in table order; a malformed line is
// skipped. False with the reason when the file cannot be read.
bool ReadMountTable(const std::string& path, std::vector<MountEntry>& entries, std::string& error);

// True when path lies strictly inside folder (both absolute, compared by components).
bool IsInsideFolder(const std::string& path, const std::string& folder);

class RemovableMedia {
public:
    RemovableMedia(std::string mountTable, std::vector<std::string> mediaFolders);
    static RemovableMedia FromSettings(const Settings& settings);

    // The mounts inside a media folder whose mount point is a folder, in table order,
    // each mount point once. False with the reason when the table cannot be read.
    bool Mounted(std::vector<MountEntry>& media, std::string& error) const;

    const std::string& MountTable() const { return m_mountTable; }
    const std::vector<std::string>& MediaFolders() const { return m_mediaFolders; }

private:
    std::string m_mountTable;
    std::vector<std::string> m_mediaFolders;
};

}  // namespace cocoa
