/*
 * Keeps the renderer side's browsers in a map by identifier, each with a main frame and child
 * frames made by name on demand. The browser side posts the Renderer entry points, which create
 * browsers, show documents in them, close them, restart them and deliver messages to them. A
 * frame's load, source and script requests are posted to the UI thread, where they look up the
 * browser-side frame with the same browser identifier and frame name. Showing a document releases
 * the frame's old script context and makes a new one with the registered extensions before the
 * render handler hears of it.
 */
#include "RendererSide.h"

#include "BrowserSide.h"
#include "CefTask.h"
#include "CefV8Extension.h"
#include "CefVisitors.h"
#include "RuntimeState.h"

namespace cef::detail {

CefRefPtr<CefBrowser> RendererFrame::GetBrowser() { return m_browser; }

// The same frame on the browser side, where loads happen; UI thread only.
CefRefPtr<CefFrame> RendererFrame::BrowserSideFrame()
{
    if (!m_browser)
        return nullptr;
    // The match is by browser identifier and frame name; if either is missing the result is null.
    CefRefPtr<BrowserSideBrowser> browser = FindUiBrowser(m_browser->GetIdentifier());
    return browser ? browser->GetFrame(m_name) : nullptr;
}

void RendererFrame::LoadURL(const CefString& url)
{
    // The task holds a reference, so the frame lives until it runs; if by then it is detached or
    // the browser side has no such frame, the request is dropped without notice. The forwarders
    // below work the same way.
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, url] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->LoadURL(url);
                }));
}

void RendererFrame::LoadString(const CefString& text, const CefString& url)
{
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, text, url] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->LoadString(text, url);
                }));
}

void RendererFrame::LoadRequest(CefRefPtr<CefRequest> request)
{
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, request] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->LoadRequest(request);
                }));
}

void RendererFrame::GetSource(CefRefPtr<CefStringVisitor> visitor)
{
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, visitor] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->GetSource(visitor);
                }));
}

void RendererFrame::GetText(CefRefPtr<CefStringVisitor> visitor)
{
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, visitor] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->GetText(visitor);
                }));
}

void RendererFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine)
{
    CefRefPtr<RendererFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, code, scriptUrl, startLine] {
                    if (CefRefPtr<CefFrame> frame = self->BrowserSideFrame())
                        frame->ExecuteJavaScript(code, scriptUrl, startLine);
                }));
}

void RendererFrame::ShowDocument(const CefString& url)
{
    // The old context goes first, so the handler hears OnContextReleased for it before
    // OnContextCreated for the new one.
    ReleaseDocument();
    m_url = url;
    if (!m_browser)
        return;
    CefRefPtr<CefV8Context> context = CefV8Context::Create(m_browser, this);
    // Extensions run before the handler is told, so its callback finds their native functions
    // already in place, and m_context is set before the call so GetV8Context returns the new
    // context during it.
    InstallExtensions(context);
    m_context = context;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnContextCreated(m_browser, this, context);
}

void RendererFrame::ReleaseDocument()
{
    // m_context is emptied before the handler runs, so GetV8Context gives null during
    // OnContextReleased; the context is invalidated only afterwards, so the handler can still use
    // it.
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

CefRefPtr<CefFrame> RendererBrowser::GetFrame(const CefString& name)
{
    // Unlike FrameNamed, an unknown name gives null rather than a new frame.
    if (name.empty())
        return m_mainFrame.get();
    const auto found = m_children.find(name.ToString());
    return found == m_children.end() ? nullptr : found->second.get();
}

CefRefPtr<RendererFrame> RendererBrowser::FrameNamed(const std::string& name)
{
    if (name.empty())
        return m_mainFrame;
    CefRefPtr<RendererFrame>& frame = m_children[name];
    // operator[] has already inserted the key, so the size counts the new frame: the first child
    // gets 2 and the next 3, after the main frame's 1.
    if (!frame)
        frame = new RendererFrame(this, static_cast<std::int64_t>(m_children.size()) + 1, name, false);
    return frame;
}

CefRefPtr<RendererFrame> RendererBrowser::FrameFor(const std::string& nameOrAddress)
{
    if (nameOrAddress.empty())
        return m_mainFrame;
    // Children are tried in name order, and the first that matches by name or by address wins.
    for (const auto& [name, frame] : m_children)
        if (name == nameOrAddress || frame->GetURL().ToString() == nameOrAddress)
            return frame;
    return nullptr;
}

bool RendererBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message)
{
    if (target != PID_BROWSER || !message || m_closed)
        return false;
    // The copy keeps later changes by the sender out of what the browser side gets. The identifier
    // is captured rather than the browser, and the result says only whether the task was posted.
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    const int id = m_id;
    return CefPostTask(TID_UI, CefCreateClosureTask([id, copy] { UiDeliver(id, copy); }));
}

void RendererBrowser::Close()
{
    if (m_closed)
        return;
    // Documents are released before m_closed is set and before OnBrowserDestroyed, so the handler
    // hears of each context's release first. The frames are detached last; after that they report
    // invalid and their forwarded requests find no frame.
    for (const auto& [name, frame] : m_children)
        frame->ReleaseDocument();
    m_mainFrame->ReleaseDocument();
    m_closed = true;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnBrowserDestroyed(this);
    for (const auto& [name, frame] : m_children)
        frame->Detach();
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

void RendererCreateBrowser(int id, bool popup)
{
    CefRefPtr<RendererBrowser> browser = new RendererBrowser(id, popup);
    RendererBrowsers()[id] = browser;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnBrowserCreated(browser.get());
}

void RendererShowDocument(int id, const std::string& frameName, const CefString& url)
{
    if (CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id))
        browser->FrameNamed(frameName)->ShowDocument(url);
}

void RendererDestroyBrowser(int id)
{
    CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id);
    if (!browser)
        return;
    // Close runs while the map still holds the browser, and the local reference keeps it alive
    // once it is erased.
    browser->Close();
    RendererBrowsers().erase(id);
}

void RendererCrash(int id)
{
    CefRefPtr<RendererBrowser> browser = FindRendererBrowser(id);
    if (!browser)
        return;
    // One process plays the renderer here, so the application object outlives the crash:
    // it is told the pages went, as a fresh renderer would start without them.
    const bool popup = browser->IsPopup();
    browser->Close();
    RendererBrowsers().erase(id);
    // The replacement keeps the identifier and the popup flag read before closing, has only an
    // empty main frame, and sends OnBrowserCreated again.
    RendererCreateBrowser(id, popup);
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
    // The map is moved out and cleared before any Close, so lookups made from handler callbacks
    // during closing find no browser; clear is needed because a moved-from map is left
    // unspecified.
    auto browsers = std::move(RendererBrowsers());
    RendererBrowsers().clear();
    for (const auto& [id, browser] : browsers)
        browser->Close();
}

}  // namespace cef::detail
