#pragma once
// The launcher's string table, registered as its own resources.

#include <optional>
#include <string>

#include "Win32Types.h"

namespace winmorvel {

void RegisterLauncherStrings();

// The whole string, however long; nothing when it cannot be loaded.
std::optional<std::wstring> LoadLauncherString(win32::UINT id);

}  // namespace winmorvel
