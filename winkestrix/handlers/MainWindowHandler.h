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

// A share or logout asked for while another service's login window is open is answered
// at once: the empty value, this word and the running service's name.
constexpr const char* kLoginRunning = "login_running";

class MainWindowHandler : public BrowserWindowHandler {
public:
    // The start address: the "url" switch, else the page in the resource folder.
    MainWindowHandler();

    // Stores the service's token and sends it to each requesting browser's page, one
    // reply a request.
    void SendShareResult(const std::string& serviceName, const std::string& value,
                         const std::vector<CefRefPtr<CefBrowser>>& requestingBrowsers);
    // One share reply to the browser's page under "morvshare" and the service's name in
    // lower case; nothing is stored.
    void SendShareReply(const std::string& serviceName, const std::vector<std::string>& values,
                        CefRefPtr<CefBrowser> browser);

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
