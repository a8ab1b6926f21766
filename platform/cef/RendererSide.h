#pragma once
// The renderer side's browsers and frames. Renderer thread only.

#include "CefBrowser.h"
#include "CefV8.h"

#include <map>
#include <string>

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
    // These ask the browser side, as a page would.
    void LoadURL(const CefString& url) override;
    void LoadString(const CefString& text, const CefString& url) override;
    void LoadRequest(CefRefPtr<CefRequest> request) override;
    void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
    void GetText(CefRefPtr<CefStringVisitor> visitor) override;
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;

    // A new document: the old context is released, a new one made with the extensions.
    void ShowDocument(const CefString& url);
    // The document goes without a new one (the browser closes or its renderer ends).
    void ReleaseDocument();
    void Detach() { m_browser = nullptr; }

private:
    CefRefPtr<CefFrame> BrowserSideFrame();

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
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_id; }
    bool IsPopup() override { return m_popup; }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_mainFrame.get(); }
    CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
    bool CanGoBack() override { return false; }
    void GoBack() override {}
    bool CanGoForward() override { return false; }
    void GoForward() override {}
    void Reload() override {}
    void StopLoad() override {}
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override;

    CefRefPtr<RendererFrame> MainFrame() const { return m_mainFrame; }
    // The frame of that name, made when missing ("" is the main frame).
    CefRefPtr<RendererFrame> FrameNamed(const std::string& name);
    // The frame a page call names: "" the main frame, else a frame of that name or one
    // showing that address; null when there is none.
    CefRefPtr<RendererFrame> FrameFor(const std::string& nameOrAddress);
    // The browser closes: its documents are released and its frames let go of it.
    void Close();

private:
    int m_id;
    bool m_popup;
    bool m_closed = false;
    CefRefPtr<RendererFrame> m_mainFrame;
    std::map<std::string, CefRefPtr<RendererFrame>> m_children;
};

// The renderer side's browsers by identifier.
std::map<int, CefRefPtr<RendererBrowser>>& RendererBrowsers();
CefRefPtr<RendererBrowser> FindRendererBrowser(int id);

// Renderer-thread entry points the browser side posts.
void RendererCreateBrowser(int id, bool popup);
void RendererShowDocument(int id, const std::string& frameName, const CefString& url);
void RendererDestroyBrowser(int id);
// The renderer of a browser ends: its pages go, and a new, empty one takes its place.
void RendererCrash(int id);
void RendererDeliver(int id, CefRefPtr<CefProcessMessage> message);
void RendererCloseAll();

}  // namespace cef::detail
