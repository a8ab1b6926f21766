#include "RendererSide.h"

#include "BrowserSide.h"
#include "CefTask.h"
#include "CefV8Extension.h"
#include "RuntimeState.h"

namespace cef::detail {

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return m_browser; }

void RendererFrame::LoadURL(const CefString& url)
{
    if (!m_browser)
        return;
    const int id = m_browser->GetIdentifier();
    CefPostTask(TID_UI, CefCreateClosureTask([id, url] {
                    if (CefRefPtr<BrowserSideBrowser> browser = FindUiBrowser(id))
                        browser->Navigate(url);
                }));
}

void RendererFrame::LoadString(const CefString&, const CefString& url) { LoadURL(url); }

void RendererFrame::ShowDocument(const CefString& url)
{
    ReleaseDocument();
    m_url = url;
    if (!m_browser)
        return;
    CefRefPtr<CefV8Context> context = CefV8Context::Create(m_browser, this);
    InstallExtensions(context);
    m_context = context;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnContextCreated(m_browser, this, context);
}

void RendererFrame::ReleaseDocument()
{
    CefRefPtr<CefV8Context> context = std::move(m_context);
    m_context = nullptr;
    if (!context)
        return;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnContextReleased(m_browser, this, context);
    context->Invalidate();
}

RendererBrowser::RendererBrowser(int id, bool popup)
    : m_id(id), m_popup(popup), m_mainFrame(new RendererFrame(this, 1, CefString(), true))
{
}

bool RendererBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message)
{
    if (target != PID_BROWSER || !message || m_closed)
        return false;
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    const int id = m_id;
    return CefPostTask(TID_UI, CefCreateClosureTask([id, copy] { UiDeliver(id, copy); }));
}

void RendererBrowser::Close()
{
    if (m_closed)
        return;
    m_mainFrame->ReleaseDocument();
    m_closed = true;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnBrowserDestroyed(this);
    m_mainFrame->Detach();
}

std::map<int, CefRefPtr<RendererBrowser>>& RendererBrowsers()
{
    static auto* browsers = new std::map<int, CefRefPtr<RendererBrowser>>;
    return *browsers;
}

CefRefPtr<RendererBrowser> FindRendererBrowser(int id)
{
    const auto found = RendererBrowsers().find(id);
    return found == RendererBrowsers().end() ? nullptr : found->second;
}

void RendererCreateBrowser(int id, bool popup, const CefString& url)
{
    CefRefPtr<RendererBrowser> browser = new RendererBrowser(id, popup);
    RendererBrowsers()[id] = browser;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnBrowserCreated(browser.get());
    browser->MainFrame()->ShowDocument(url);
}

void RendererNavigate(int id, const CefString& url)
{
    if (CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id))
        browser->MainFrame()->ShowDocument(url);
}

void RendererDestroyBrowser(int id)
{
    CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id);
    if (!browser)
        return;
    browser->Close();
    RendererBrowsers().erase(id);
}

void RendererDeliver(int id, CefRefPtr<CefProcessMessage> message)
{
    CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id);
    if (!browser)
        return;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnProcessMessageReceived(browser.get(), PID_BROWSER, message);
}

void RendererCloseAll()
{
    auto browsers = std::move(RendererBrowsers());
    RendererBrowsers().clear();
    for (const auto& [id, browser] : browsers)
        browser->Close();
}

}  // namespace cef::detail
