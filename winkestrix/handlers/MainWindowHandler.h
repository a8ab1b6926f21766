#pragma once
// The client of the main browser (the program's page) and of the popups it opens. It
// opens the backend channel when the main browser exists and closes it when it closes,
// and gives the page's commands to the command dispatcher.

#include "BackendChannel.h"
#include "BrowserWindowHandler.h"
#include "Guarded.h"

#include <memory>
#include <string>
#include <vector>

namespace winkestrix {

class MainWindowHandler : public BrowserWindowHandler {
public:
    // The start address: the "url" switch, else the page in the resource folder.
    MainWindowHandler();

    // Stores the service's token and sends it to the requesting browser's page under
    // "morvshare" and the service's name in lower case.
    void SendShareResult(const std::string& serviceName, const std::string& value,
                         CefRefPtr<CefBrowser> requestingBrowser);

    // The main window closes, before the browser does: the page hears what it still
    // must (a canceled stitch). Any thread.
    void WindowClosing();
    // The names of the page's commands still running. Any thread.
    std::vector<std::string> RunningCommands() const;

private:
    void OwnBrowserCreated() override;
    void OwnBrowserClosing() override;
    bool ShowsOwnPage(CefRefPtr<CefBrowser> browser) const override;

    std::shared_ptr<WinProcessPipe> m_backend;  // under the lock
};

// The one main window handler, set when the main window is made and never cleared.
extern win32::Guarded<CefRefPtr<MainWindowHandler>> g_mainHandler;
// The main handler's window, or null when there is none.
HWND MainWindowHandle();

}  // namespace winkestrix
