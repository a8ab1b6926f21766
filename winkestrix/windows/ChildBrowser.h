#pragma once
// A window's browser: made as a child over the window's client area, with the browser
// settings of the command line.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

void CreateChildBrowser(HWND window, CefRefPtr<CefClient> client, const std::string& url);
// The browser's own window, null without a browser.
HWND BrowserWindowOf(CefRefPtr<CefBrowser> browser);

}  // namespace winkestrix
