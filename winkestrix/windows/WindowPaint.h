#pragma once
// The text both windows paint behind their browser.

#include "PlatformNames.h"

namespace winkestrix {

void PaintLoadingText(HWND window, UINT stringId);

}  // namespace winkestrix
