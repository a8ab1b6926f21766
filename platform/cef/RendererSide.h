#pragma once
// The renderer side's browsers and frames. Renderer thread only.

#include "CefBrowser.h"
#include "CefV8.h"

#include <map>

namespace cef::detail {

class RendererBrowser;

class RendererFrame : public CefFrame {
public:
    RendererFrame(RendererBrowser* browser, std::int64_t id, const CefString& name, bool main)
        : m_browser(browser), m_id(id), m_name(name), m_main(main)
    {
    }
    bool IsValid() override { return m_browser != nullptr; }
    bool IsMain() override { return m_main; }
    CefString GetName() override { return m_name; }
    std::int64_t GetIdentifier() override { return m_id; }
    CefString GetURL() override { return m_url; }
    CefRefPtr<CefBrowser> GetBrowser() override;
    CefRefPtr<CefV8Context> GetV8Context() override { return m_context; }
    // Asks the browser side to navigate, as a page would.
    void LoadURL(const CefString& url) override;
    void LoadString(const CefString& text, const CefString& url) override;

    // A new document: the old context is released, a new one made with the extensions.
    void ShowDocument(const CefString& url);
    // The document goes without a new one (the browser closes).
    void ReleaseDocument();
    void Detach() { m_browser = nullptr; }

private:
    RendererBrowser* m_browser;  // owns this frame
    std::int64_t m_id;
    CefString m_name;
    bool m_main;
    CefString m_url;
    CefRefPtr<CefV8Context> m_context;
};

class RendererBrowser : public CefBrowser {
public:
    RendererBrowser(int id, bool popup);
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
    bool IsPopup() override { return m_popup; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame.get(); }
    bool CanGoBack() override { return false; }
    void GoBack() override {}
    bool CanGoForward() override { return false; }
    void GoForward() override {}
    void Reload() override {}
    void StopLoad() override {}
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

    CefRefPtr<RendererFrame> MainFrame() const { return m_mainFrame; }
    // The browser closes: its document is released and its frames let go of it.
    void Close();

private:
    int m_id;
    bool m_popup;
    bool m_closed = false;
    CefRefPtr<RendererFrame> m_mainFrame;
};

// The renderer side's browsers by identifier.
std::map<int, CefRefPtr<RendererBrowser>>& RendererBrowsers();
CefRefPtr<RendererBrowser> FindRendererBrowser(int id);

// Renderer-thread entry points the browser side posts.
void RendererCreateBrowser(int id, bool popup, const CefString& url);
void RendererNavigate(int id, const CefString& url);
void RendererDestroyBrowser(int id);
void RendererDeliver(int id, CefRefPtr<CefProcessMessage> message);
void RendererCloseAll();

}  // namespace cef::detail
