#pragma once
// The File Manager's volume rename. Here a mounted volume is renamed by its file
// system's label tool, which writes the name onto the device; the mount point stays
// where it is until the volume is mounted again.

#include <optional>
#include <string>
#include <vector>

#include "RemovableMedia.h"

namespace cocoa {

// A folder on another device than its parent folder's, or the root.
bool IsMountPoint(const std::string& path);

// The label tool's argument list for the volume, or nothing when its file system has
// no tool here or its source is no device path.
std::optional<std::vector<std::string>> LabelToolArguments(const MountEntry& volume, const std::string& name);

// Where label tools are looked for: the folders of PATH, then /usr/sbin and /sbin,
// where the tools are installed and which a user's PATH often lacks.
std::string LabelToolFolders();

// The path of the volume's label tool in `folders` (colon-separated); empty with the
// reason when its file system has no tool here or the tool is not installed (naming
// the Debian package that brings it). Changes nothing.
std::string FindLabelTool(const MountEntry& volume, const std::string& folders, std::string& error);

// Whether RelabelVolume can be done: the tool is installed and the device can be
// read and written. False with the reason; changes nothing.
bool CanRelabelVolume(const MountEntry& volume, const std::string& folders, std::string& error);

// False with the reason when there is no tool, it cannot start or it fails.
bool RelabelVolume(const MountEntry& volume, const std::string& name, std::string& error);

}  // namespace cocoa
