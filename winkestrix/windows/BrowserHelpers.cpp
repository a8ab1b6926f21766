/*
 * Moves a browser's zoom by a relative step on the UI thread; from level 1.0, step 0.5 gives 1.5.
 */
#include "Windows.h"

namespace winkestrix {

void ChangeZoom(CefRefPtr<CefBrowser> browser, double step)
{
    if (!CefCurrentlyOn(TID_UI)) {
        CefPostTask(TID_UI, CefCreateClosureTask([browser, step] { ChangeZoom(browser, step); }));
        return;
    }
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    host->SetZoomLevel(host->GetZoomLevel() + step);
}

}  // namespace winkestrix
