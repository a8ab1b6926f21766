#pragma once
// Starting the downloaded installer, told to install over the program's own
// install folder.

#include <string>

namespace winkestrix {

// The folder that holds the program's folder; the root when there is none.
std::wstring InstallFolder();
// Starts the installer (no shell) with the one argument "/D=" and the install
// folder. True when it started.
bool StartInstaller(const std::wstring& installerPath);

}  // namespace winkestrix
