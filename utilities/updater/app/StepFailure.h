#pragma once
// A step of the card update that failed: what it was doing, on which path, and the
// system's reason.

#include <string>

namespace updater {

// The steps that change a card's files.
inline const char* const kRemoveStep = "remove";
inline const char* const kCopyIconStep = "copy icon";
inline const char* const kPutBackStep = "put back";

struct StepFailure {
    std::string step;  // "open card", "remove", "copy icon", "rename volume", "SetFile", "put back"
    std::string path;
    std::string reason;

    // step "path": reason
    std::string Text() const { return step + " \"" + path + "\": " + reason; }
};

}  // namespace updater
