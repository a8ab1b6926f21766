#pragma once
// Giving a card its volume name. The new path is where the volume is found after.

#include <string>

#include "RemovableMedia.h"
#include "StepFailure.h"

namespace updater {

class VolumeRenamer {
public:
    virtual ~VolumeRenamer() = default;
    virtual bool Rename(const std::string& volume, const std::string& name, std::string& newPath,
                        StepFailure& failure) = 0;
};

// A volume already of that name keeps it. A mounted volume is relabelled and stays at
// its mount point. A listed folder that is no mount point (a test's media) is renamed
// beside itself, never over an existing item.
class MountedVolumeRenamer final : public VolumeRenamer {
public:
    explicit MountedVolumeRenamer(cocoa::RemovableMedia media) : m_media(std::move(media)) {}
    bool Rename(const std::string& volume, const std::string& name, std::string& newPath,
                StepFailure& failure) override;

private:
    cocoa::RemovableMedia m_media;
};

}  // namespace updater
