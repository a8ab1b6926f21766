/*
 * Renames a mounted volume by running its file system's label tool on the device. LabelToolFor
 * maps a file-system type to a tool program and the package that installs it, and
 * LabelToolArguments turns that into an argument list. FindLabelTool searches the given folders
 * for the tool. CanRelabelVolume adds a read-write check on the device, so a caller can ask before
 * trying. RelabelVolume repeats the lookup in the default folders and runs the tool under a time
 * limit, putting the reason for any failure in error.
 */
#include "VolumeLabel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "Task.h"

namespace cocoa {
namespace {

// A device that does not answer is not waited for without end.
constexpr std::chrono::seconds kLabelToolLimit{60};

struct LabelTool {
    const char* program;
    const char* package;  // the Debian package that installs it
};

// Several type names share one tool: "vfat", "msdos" and "fat" all give fatlabel. A type that is
// not listed, such as "btrfs", gives nothing.
std::optional<LabelTool> LabelToolFor(const std::string& type)
{
    if (type == "vfat" || type == "msdos" || type == "fat")
        return LabelTool{"fatlabel", "dosfstools"};
    if (type == "exfat")
        return LabelTool{"exfatlabel", "exfatprogs"};
    if (type == "ext2" || type == "ext3" || type == "ext4")
        return LabelTool{"e2label", "e2fsprogs"};
    if (type == "ntfs" || type == "ntfs3")
        return LabelTool{"ntfslabel", "ntfs-3g"};
    return std::nullopt;
}

}  // namespace

bool IsMountPoint(const std::string& path)
{
    struct stat self {};
    struct stat parent {};
    const std::string parentPath = (std::filesystem::path(path) / "..").string();
    if (stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode) || stat(parentPath.c_str(), &parent) != 0)
        return false;
    // A different device means a mount point. Equal inodes mean the folder is its own parent,
    // which only the root is.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

std::optional<std::vector<std::string>> LabelToolArguments(const MountEntry& volume, const std::string& name)
{
    // Only a device path: anything else could read as an option to the tool.
    if (volume.source.empty() || volume.source[0] != '/')
        return std::nullopt;
    const std::optional<LabelTool> tool = LabelToolFor(volume.fileSystemType);
    if (!tool)
        return std::nullopt;
    return std::vector<std::string>{tool->program, volume.source, name};
}

std::string LabelToolFolders()
{
    const char* path = std::getenv("PATH");
    return std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
}

std::string FindLabelTool(const MountEntry& volume, const std::string& folders, std::string& error)
{
    const std::optional<LabelTool> tool = LabelToolFor(volume.fileSystemType);
    // The call with an empty name only checks that the source is a device path. So this error
    // covers both an unknown type and a source such as "server:/share".
    if (!tool || !LabelToolArguments(volume, "")) {
        error = "no label tool for a " + volume.fileSystemType + " volume on " + volume.source;
        return "";
    }
    const std::string path = FindProgramInFolders(tool->program, folders);
    if (path.empty())
        error = std::string(tool->program) + ", which labels " + volume.fileSystemType +
                " volumes, is not installed (it comes with the Debian package " + tool->package + ")";
    return path;
}

bool CanRelabelVolume(const MountEntry& volume, const std::string& folders, std::string& error)
{
    if (FindLabelTool(volume, folders, error).empty())
        return false;
    // The tool writes the name onto the device, which a user may not be allowed to.
    if (access(volume.source.c_str(), R_OK | W_OK) != 0) {
        error = "cannot write the device " + volume.source + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RelabelVolume(const MountEntry& volume, const std::string& name, std::string& error)
{
    const std::string tool = FindLabelTool(volume, LabelToolFolders(), error);
    if (tool.empty())
        return false;
    // The dereference cannot be empty, because FindLabelTool has already ruled out both cases in
    // which LabelToolArguments gives nothing.
    std::vector<std::string> arguments = *LabelToolArguments(volume, name);
    // The full path that was found replaces the bare program name, so the task starts exactly the
    // file that was looked up.
    arguments[0] = tool;
    const TaskResult result = RunTask(arguments, kLabelToolLimit);
    if (result.Succeeded())
        return true;
    // The message starts with the tool's path, so the reason shows which program failed.
    error = tool + " " + result.Describe();
    return false;
}

}  // namespace cocoa
