#pragma once
// The folder dialog of the program: the page's folder command and the windows use it.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

// A folder dialog owned by the main window; true with the chosen folder's path.
bool ChooseFolder(std::wstring& folder);

}  // namespace winkestrix
