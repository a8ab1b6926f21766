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

// False with the reason when there is no tool, it cannot start or it fails.
bool RelabelVolume(const MountEntry& volume, const std::string& name, std::string& error);

}  // namespace cocoa
