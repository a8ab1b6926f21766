/*
 * Renames a card's volume in one of three ways, chosen from its path. A path whose last part
 * already is the name is left alone. A path that is no mount point is a folder, renamed beside
 * itself. A mount point is matched to a mount-table entry and relabelled. CanRename makes the same
 * choice without changing anything, and GiveBackName reverses Rename by comparing newPath with the
 * volume path.
 */
#include "VolumeRenamer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "VolumeLabel.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStep = "rename volume";

fs::path WithoutTrailingSlash(const std::string& volume)
{
    // Drops the empty last part of a trailing slash, so "/media/CARD/" gives "/media/CARD" and a
    // filename of "CARD".
    const fs::path path = fs::path(volume).lexically_normal();
    return path.has_filename() ? path : path.parent_path();
}

StepFailure NameTaken(const std::string& volume, const std::string& newPath, int error)
{
    return {kStep, volume, std::string(std::strerror(error)) + " (renaming to " + newPath + ")"};
}

bool RenameFolderBesideItself(const std::string& volume, const std::string& newPath, StepFailure& failure)
{
    // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing an item already at
    // newPath.
    if (renameat2(AT_FDCWD, volume.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0) {
        failure = NameTaken(volume, newPath, errno);
        return false;
    }
    return true;
}

}  // namespace

bool MountedVolumeRenamer::FindMounted(const std::string& volume, const std::string& mountPoint,
                                       cocoa::MountEntry& entry, StepFailure& failure) const
{
    // The first mounted entry whose mount point equals the normalised path is taken.
    for (const cocoa::MountEntry& mounted : m_media.MountedVolumes())
        if (mounted.mountPoint == mountPoint) {
            entry = mounted;
            return true;
        }
    failure = {kStep, volume, "is not among the mounted media"};
    return false;
}

bool MountedVolumeRenamer::CanRename(const std::string& volume, const std::string& name, StepFailure& failure)
{
    const fs::path current = WithoutTrailingSlash(volume);
    if (current.filename() == name)
        return true;
    // For a plain folder, only the target name is checked, with lstat, so even a dangling link at
    // that name counts as taken.
    if (!cocoa::IsMountPoint(current.string())) {
        const std::string newPath = (current.parent_path() / name).string();
        struct stat taken {};
        if (lstat(newPath.c_str(), &taken) == 0) {
            failure = NameTaken(current.string(), newPath, EEXIST);
            return false;
        }
        return true;
    }
    cocoa::MountEntry entry;
    if (!FindMounted(volume, current.string(), entry, failure))
        return false;
    std::string error;
    // Whether a mount point can be relabelled is decided by CanRelabelVolume from the entry and
    // the folders that LabelToolFolders gives.
    if (!cocoa::CanRelabelVolume(entry, cocoa::LabelToolFolders(), error)) {
        failure = {kStep, volume, error};
        return false;
    }
    return true;
}

bool MountedVolumeRenamer::Rename(const std::string& volume, const std::string& name, std::string& newPath,
                                  StepFailure& failure)
{
    const fs::path current = WithoutTrailingSlash(volume);
    if (current.filename() == name) {
        newPath = volume;
        return true;
    }
    if (!cocoa::IsMountPoint(current.string())) {
        newPath = (current.parent_path() / name).string();
        return RenameFolderBesideItself(current.string(), newPath, failure);
    }
    // A relabelled volume stays at its mount point, so newPath is the unchanged volume path.
    newPath = volume;
    return Relabel(volume, current.string(), name, failure);
}

bool MountedVolumeRenamer::GiveBackName(const std::string& volume, const std::string& name,
                                        const std::string& newPath, StepFailure& failure)
{
    const fs::path earlier = WithoutTrailingSlash(volume);
    if (earlier.filename() == name)
        return true;
    // A newPath unlike volume means a folder was renamed, so it is renamed back. Equal paths mean
    // a relabel, undone with the mount point's own name: /media/CARD gets the label CARD.
    if (newPath != volume)
        return RenameFolderBesideItself(newPath, earlier.string(), failure);
    return Relabel(volume, earlier.string(), earlier.filename().string(), failure);
}

bool MountedVolumeRenamer::Relabel(const std::string& volume, const std::string& mountPoint, const std::string& name,
                                   StepFailure& failure) const
{
    cocoa::MountEntry entry;
    if (!FindMounted(volume, mountPoint, entry, failure))
        return false;
    std::string error;
    if (!cocoa::RelabelVolume(entry, name, error)) {
        failure = {kStep, volume, error};
        return false;
    }
    return true;
}

}  // namespace updater
