#pragma once
// What both windows do for the same commands: close, browse back and forth, reload,
// stop, the console notice and the download message box.

#include "BrowserWindowHandler.h"

namespace winkestrix {

// True when the command was one of them (and was acted on).
bool HandleSharedCommand(HWND window, int command, CefRefPtr<BrowserWindowHandler> handler);

}  // namespace winkestrix
