#pragma once
// What the main window's and the login window's browser handlers share: the client of
// every browser the program makes, answering the library's callbacks on the UI thread.
// Its fields are read and written under its lock, as the main window's procedure may
// run on another thread.

#include "HandlerPages.h"
#include "PlatformNames.h"
#include "ProcessMessageDelegate.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace winkestrix {

class BrowserWindowHandler : public CefClient,
                             public CefContextMenuHandler,
                             public CefDisplayHandler,
                             public CefDownloadHandler,
                             public CefGeolocationHandler,
                             public CefKeyboardHandler,
                             public CefLifeSpanHandler,
                             public CefLoadHandler,
                             public CefRequestHandler {
public:
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
    CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() override { return this; }
    CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

    // The focus report is taken; a message from anything but the program's own page is
    // logged and refused; the rest goes to the delegates.
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    // No browser ever shows a context menu.
    void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) override;

    // The own browser's title goes to its window's parent (the main or login window).
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
    // Appends the message to console.log in the start directory.
    bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message, const CefString& source,
                          int line) override;

    // Into the documents folder, the user confirming in the save dialog.
    void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                          const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) override;
    void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                           CefRefPtr<CefDownloadItemCallback> callback) override;

    // Granted to the program's own page only.
    void OnRequestGeolocationPermission(CefRefPtr<CefBrowser> browser, const CefString& requestingUrl, int requestId,
                                        CefRefPtr<CefGeolocationCallback> callback) override;

    // The space key never reaches a page outside an editable field.
    bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent,
                       bool* isKeyboardShortcut) override;

    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t status) override;

    // The demonstration addresses are answered from the program's own resources.
    CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                                     CefRefPtr<CefRequest> request) override;
    bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const CefString& originUrl, std::int64_t newSize,
                        CefRefPtr<CefQuotaCallback> callback) override;
    void OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url, bool& allowOsExecution) override;

    void SetWindowHandle(HWND window);
    HWND WindowHandle() const;
    // The first browser made with this handler; null before it exists and after it closed.
    CefRefPtr<CefBrowser> GetBrowser() const;
    std::string StartUrl() const { return m_startUrl; }
    struct EndedDownload {
        std::string path;        // where it was saved, or its name when it failed
        bool failed = false;
        bool shortened = false;  // saved under a name cut to fit a file name
    };
    // What a download box tells of: the oldest ended download no box has told of yet,
    // so that each box names its own download however quickly they end; else the last
    // one told (nothing before the first).
    EndedDownload NextDownloadToTell();
    void AddMessageDelegate(CefRefPtr<ProcessMessageDelegate> delegate);
    // Posts WM_COMMAND with the id to the handler's window.
    void PostWindowNotice(int command);

    static constexpr std::int64_t kQuotaLimit = 20971520;  // 20 MiB, granted inclusive
    static constexpr int kConsoleNotice = 32000;
    static constexpr int kDownloadNotice = 32001;

protected:
    explicit BrowserWindowHandler(std::string startUrl) : m_startUrl(std::move(startUrl)) {}

    // Under the lock, for the first browser only.
    virtual void OwnBrowserCreated() {}
    // The own browser closes (before it is let go).
    virtual void OwnBrowserClosing() {}
    // Whether the browser shows the program's own page; called under the lock.
    virtual bool ShowsOwnPage(CefRefPtr<CefBrowser> browser) const { return false; }
    bool IsOwnBrowser(CefRefPtr<CefBrowser> browser) const;  // under the lock

    mutable std::mutex m_lock;
    CefRefPtr<CefBrowser> m_browser;
    HWND m_windowHandle = nullptr;
    int m_browserId = 0;
    std::string m_consoleLogPath;
    std::map<std::uint32_t, DownloadTarget> m_downloads;  // under way, by id
    std::deque<EndedDownload> m_untoldDownloads;
    EndedDownload m_lastToldDownload;
    MessageDelegateSet m_messageDelegates;
    const std::string m_startUrl;
};

}  // namespace winkestrix
