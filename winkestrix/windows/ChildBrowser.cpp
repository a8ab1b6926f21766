/*
 * Embeds a browser as a child that fills a window's client area, and maps a browser to its own
 * window handle.
 */
#include "ChildBrowser.h"

#include "CommandLineSettings.h"

namespace winkestrix {

void CreateChildBrowser(HWND window, CefRefPtr<CefClient> client, const std::string& url)
{
    RECT clientArea;
    GetClientRect(window, &clientArea);
    CefWindowInfo info;
    info.SetAsChild(window, clientArea);
    CefBrowserSettings browserSettings;
    FillBrowserSettings(browserSettings);
    // Creation is asynchronous, so callers must expect that there is no browser yet.
    CefBrowserHost::CreateBrowser(info, client, url, browserSettings);
}

HWND BrowserWindowOf(CefRefPtr<CefBrowser> browser)
{
    return browser ? browser->GetHost()->GetWindowHandle() : nullptr;
}

}  // namespace winkestrix
