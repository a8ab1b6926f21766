#pragma once
// Every switch of the command line against what the program reads, before it starts:
// a value it would misread is refused, and a switch it does not read is named, as it
// may be one of the browser library's own, which pass through.

#include <string>
#include <vector>

#include "PlatformNames.h"
#include "SettingValue.h"

namespace winkestrix {

struct SwitchCheck {
    std::string refusal;               // why a value is refused; empty: none is
    std::vector<std::string> unknown;  // switches read by nothing of the program, as written
};

// Checks against the table of configured values, the library's settings and the
// switches `others` names (those the caller reads).
SwitchCheck CheckSwitches(const CefCommandLine& commandLine, const std::vector<settings::SettingSpec>& others);

}  // namespace winkestrix
