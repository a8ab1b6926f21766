#pragma once
// Giving a card its volume name. The new path is where the volume is found after.

#include <string>

#include "RemovableMedia.h"
#include "StepFailure.h"

namespace updater {

class VolumeRenamer {
public:
    virtual ~VolumeRenamer() = default;
    // Whether Rename can be done: changes nothing; false with the step that would fail.
    virtual bool CanRename(const std::string& volume, const std::string& name, StepFailure& failure) = 0;
    virtual bool Rename(const std::string& volume, const std::string& name, std::string& newPath,
                        StepFailure& failure) = 0;
    // Undoes Rename(volume, name, newPath): the volume is named as it was named before.
    virtual bool GiveBackName(const std::string& volume, const std::string& name, const std::string& newPath,
                              StepFailure& failure) = 0;
};

// A volume already of that name keeps it. A mounted volume is relabelled by its file
// system's label tool and stays at its mount point. A listed folder that is no mount
// point (a test's media) is renamed beside itself, never over an existing item.
class MountedVolumeRenamer final : public VolumeRenamer {
public:
    explicit MountedVolumeRenamer(cocoa::RemovableMedia media) : m_media(std::move(media)) {}
    bool CanRename(const std::string& volume, const std::string& name, StepFailure& failure) override;
    bool Rename(const std::string& volume, const std::string& name, std::string& newPath,
                StepFailure& failure) override;
    // A mounted volume gets the name of its mount point back as its label: the name it
    // is known by here.
    bool GiveBackName(const std::string& volume, const std::string& name, const std::string& newPath,
                      StepFailure& failure) override;

private:
    // The mounted volume at that mount point; false with the failure when none is.
    bool FindMounted(const std::string& volume, const std::string& mountPoint, cocoa::MountEntry& entry,
                     StepFailure& failure) const;
    bool Relabel(const std::string& volume, const std::string& mountPoint, const std::string& name,
                 StepFailure& failure) const;

    cocoa::RemovableMedia m_media;
};

}  // namespace updater
