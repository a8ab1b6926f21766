#include "VolumeLabel.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "Task.h"

namespace cocoa {
namespace {

// A device that does not answer is not waited for without end.
constexpr std::chrono::seconds kLabelToolLimit{60};

}  // namespace

bool IsMountPoint(const std::string& path)
{
    struct stat self {};
    struct stat parent {};
    const std::string parentPath = (std::filesystem::path(path) / "..").string();
    if (stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode) || stat(parentPath.c_str(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

std::optional<std::vector<std::string>> LabelToolArguments(const MountEntry& volume, const std::string& name)
{
    // Only a device path: anything else could read as an option to the tool.
    if (volume.source.empty() || volume.source[0] != '/')
        return std::nullopt;
    const std::string& type = volume.fileSystemType;
    if (type == "vfat" || type == "msdos" || type == "fat")
        return std::vector<std::string>{"fatlabel", volume.source, name};
    if (type == "exfat")
        return std::vector<std::string>{"exfatlabel", volume.source, name};
    if (type == "ext2" || type == "ext3" || type == "ext4")
        return std::vector<std::string>{"e2label", volume.source, name};
    if (type == "ntfs" || type == "ntfs3")
        return std::vector<std::string>{"ntfslabel", volume.source, name};
    return std::nullopt;
}

bool RelabelVolume(const MountEntry& volume, const std::string& name, std::string& error)
{
    const auto arguments = LabelToolArguments(volume, name);
    if (!arguments) {
        error = "no label tool for a " + volume.fileSystemType + " volume on " + volume.source;
        return false;
    }
    const TaskResult result = RunTask(*arguments, kLabelToolLimit);
    if (result.Succeeded())
        return true;
    error = (*arguments)[0] + " " + result.Describe();
    return false;
}

}  // namespace cocoa
