#include "VolumeRenamer.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "VolumeLabel.h"

namespace updater {
namespace {

constexpr const char* kStep = "rename volume";

bool RenameFolderBesideItself(const std::string& volume, const std::string& newPath, StepFailure& failure)
{
    if (renameat2(AT_FDCWD, volume.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0) {
        failure = {kStep, volume, std::string(std::strerror(errno)) + " (renaming to " + newPath + ")"};
        return false;
    }
    return true;
}

}  // namespace

bool MountedVolumeRenamer::Rename(const std::string& volume, const std::string& name, std::string& newPath,
                                  StepFailure& failure)
{
    const std::filesystem::path path = std::filesystem::path(volume).lexically_normal();
    const std::filesystem::path current = path.has_filename() ? path : path.parent_path();
    if (current.filename() == name) {
        newPath = volume;
        return true;
    }
    if (!cocoa::IsMountPoint(current.string())) {
        newPath = (current.parent_path() / name).string();
        return RenameFolderBesideItself(current.string(), newPath, failure);
    }
    std::string error;
    for (const cocoa::MountEntry& entry : m_media.MountedVolumes()) {
        if (entry.mountPoint != current.string())
            continue;
        if (!cocoa::RelabelVolume(entry, name, error)) {
            failure = {kStep, volume, error};
            return false;
        }
        newPath = volume;
        return true;
    }
    failure = {kStep, volume, "is not among the mounted media"};
    return false;
}

}  // namespace updater
