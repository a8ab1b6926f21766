#pragma once
// A step of the card update that failed: what it was doing, on which path, and the
// system's reason.

#include <string>

namespace updater {

struct StepFailure {
    std::string step;  // "open card", "remove", "copy icon", "rename volume", "SetFile"
    std::string path;
    std::string reason;

    // step "path": reason
    std::string Text() const { return step + " \"" + path + "\": " + reason; }
};

}  // namespace updater
