#pragma once
// The browser side's browsers and frames. They live on the UI thread; a browser's host
// calls, its frames' loads and SendProcessMessage may come from any thread.

#include "CefBrowser.h"
#include "CefClient.h"
#include "CefRequest.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    void LoadRequest(CefRefPtr<CefRequest> request) override;
    void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
    void GetText(CefRefPtr<CefStringVisitor> visitor) override;
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;

    void SetURL(const std::string& url);
    void SetContent(const std::string& content);
    std::string Content();
    void Detach();

private:
    std::mutex m_mutex;
    BrowserSideBrowser* m_browser;  // owns this frame
    std::int64_t m_id;
    CefString m_name;
    bool m_main;
    std::string m_url;
    std::string m_content;
};

// How a load goes, beyond its request.
struct LoadOptions {
    std::optional<std::string> content;                  // shown as the document (LoadString)
    std::optional<std::pair<int, std::string>> failure;  // the load fails with this code and text
    bool moveInHistory = false;                          // back, forward or reload: no new history entry
};

class BrowserSideBrowser : public CefBrowser, public CefBrowserHost {
public:
    BrowserSideBrowser(int id, CefRefPtr<CefClient> client, bool popup);

    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_id; }
    bool IsPopup() override { return m_popup; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame.get(); }
    CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
    bool CanGoBack() override;
    void GoBack() override;
    bool CanGoForward() override;
    void GoForward() override;
    void Reload() override;
    void StopLoad() override;
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    void ParentWindowWillClose() override;
    void CloseBrowser() override;
    win32::HWND GetWindowHandle() override;
    double GetZoomLevel() override;
    void SetZoomLevel(double level) override;

    CefRefPtr<CefClient> Client() const { return m_client; }
    CefRefPtr<BrowserFrame> MainFrame() const { return m_mainFrame; }
    // The frame of that name, made when missing ("" is the main frame).
    CefRefPtr<BrowserFrame> FrameNamed(const std::string& name);
    bool ParentClosing() const;
    void SetWindow(win32::HWND window);
    // Any thread: the load happens on the UI thread.
    void PostLoad(const std::string& frameName, CefRefPtr<CefRequest> request, LoadOptions options);
    // UI thread: the frame loads, the client's handlers told as they would be.
    void Load(const std::string& frameName, CefRefPtr<CefRequest> request, const LoadOptions& options);
    // UI thread: the browser's window is destroyed, so the browser closes.
    void Closed();
    bool IsClosed() const;

private:
    void MoveInHistory(int step);
    void FinishMainLoad(const std::string& url, bool moveInHistory);

    int m_id;
    CefRefPtr<CefClient> m_client;
    bool m_popup;
    CefRefPtr<BrowserFrame> m_mainFrame;
    mutable std::mutex m_mutex;
    std::map<std::string, CefRefPtr<BrowserFrame>> m_children;
    std::vector<std::string> m_history;
    int m_historyIndex = -1;
    win32::HWND m_window = nullptr;
    double m_zoom = 0.0;
    bool m_parentClosing = false;
    bool m_closed = false;
};

// The browser side's open browsers by identifier. UI thread only.
std::map<int, CefRefPtr<BrowserSideBrowser>>& UiBrowsers();
CefRefPtr<BrowserSideBrowser> FindUiBrowser(int id);
void UiDeliver(int id, CefRefPtr<CefProcessMessage> message);
// UI thread: makes a browser with its window (a child when the window info has a
// parent, else a window of its own) and loads the address; returns its identifier.
int CreateBrowserOnUi(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url, bool popup);
// Shutdown: the browsers still open close, their handlers told as for any close.
void UiCloseAll();
void RegisterBrowserWindowClass();
void ResetBrowserIds();

}  // namespace cef::detail
