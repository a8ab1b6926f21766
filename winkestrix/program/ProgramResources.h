#pragma once
// The program's own resources: its window strings, its accelerator table and its
// version, registered at start as the linker would have embedded them.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

enum ProgramString : UINT {
    IDS_APP_TITLE = 103,      // " ": the title of both windows until a page sets its own
    IDS_VERSION_CAPTION = 104,
    IDS_VERSION_TEXT = 105,
    IDS_MAIN_LOADING = 106,   // painted behind the main window's browser
    IDS_LOGIN_LOADING = 107,  // painted behind the login window's browser
    IDS_MAIN_WIDTH = 108,
    IDS_MAIN_CLASS = 109,
    IDS_LOGIN_CLASS = 110,
    IDS_MAIN_HEIGHT = 111,
    IDS_LOGIN_WIDTH = 112,
    IDS_LOGIN_HEIGHT = 113,
};

constexpr WORD IDC_MAIN_ACCELERATORS = 109;
constexpr WORD IDM_ABOUT = 104;
constexpr WORD IDM_EXIT = 105;

// The file and product version, 4.1.0.0.
constexpr WORD kVersionMajor = 4, kVersionMinor = 1, kVersionBuild = 0, kVersionRevision = 0;

void RegisterProgramResources();

// The string from the program's own string table. A string that is missing (or
// empty) shows "Could not load localized message." and ends the process with status 3.
std::wstring LoadLocalizedString(UINT id);

}  // namespace winkestrix
