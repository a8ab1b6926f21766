#pragma once
// The browser side's browsers and frames. They live on the UI thread; a browser's host
// calls and SendProcessMessage may come from any thread.

#include "CefBrowser.h"
#include "CefClient.h"

#include <map>
#include <mutex>

namespace cef::detail {

class BrowserSideBrowser;

class BrowserFrame : public CefFrame {
public:
    BrowserFrame(BrowserSideBrowser* browser, std::int64_t id, const CefString& name, bool main)
        : m_browser(browser), m_id(id), m_name(name), m_main(main)
    {
    }
    bool IsValid() override;
    bool IsMain() override { return m_main; }
    CefString GetName() override { return m_name; }
    std::int64_t GetIdentifier() override { return m_id; }
    CefString GetURL() override;
    CefRefPtr<CefBrowser> GetBrowser() override;
    CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
    void LoadURL(const CefString& url) override;
    void LoadString(const CefString& text, const CefString& url) override;

    void SetURL(const CefString& url);
    void Detach();

private:
    std::mutex m_mutex;
    BrowserSideBrowser* m_browser;  // owns this frame
    std::int64_t m_id;
    CefString m_name;
    bool m_main;
    CefString m_url;
};

class BrowserSideBrowser : public CefBrowser, public CefBrowserHost {
public:
    BrowserSideBrowser(int id, CefRefPtr<CefClient> client, bool popup);

    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_id; }
    bool IsPopup() override { return m_popup; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame.get(); }
    bool CanGoBack() override { return false; }
    void GoBack() override {}
    bool CanGoForward() override { return false; }
    void GoForward() override {}
    void Reload() override;
    void StopLoad() override {}
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    void ParentWindowWillClose() override;
    void CloseBrowser() override;
    win32::HWND GetWindowHandle() override;
    double GetZoomLevel() override;
    void SetZoomLevel(double level) override;

    CefRefPtr<CefClient> Client() const { return m_client; }
    CefRefPtr<BrowserFrame> MainFrame() const { return m_mainFrame; }
    bool ParentClosing() const;
    void SetWindow(win32::HWND window);
    // UI thread: the main frame shows another address.
    void Navigate(const CefString& url);
    // UI thread: the browser's window is destroyed, so the browser closes.
    void Closed();
    bool IsClosed() const;

private:
    int m_id;
    CefRefPtr<CefClient> m_client;
    bool m_popup;
    CefRefPtr<BrowserFrame> m_mainFrame;
    mutable std::mutex m_mutex;
    win32::HWND m_window = nullptr;
    double m_zoom = 0.0;
    bool m_parentClosing = false;
    bool m_closed = false;
};

// The browser side's open browsers by identifier. UI thread only.
std::map<int, CefRefPtr<BrowserSideBrowser>>& UiBrowsers();
CefRefPtr<BrowserSideBrowser> FindUiBrowser(int id);
void UiDeliver(int id, CefRefPtr<CefProcessMessage> message);
// Shutdown: the browsers still open close, their handlers told as for any close.
void UiCloseAll();
void RegisterBrowserWindowClass();
void ResetBrowserIds();

}  // namespace cef::detail
