#include "BrowserSide.h"

#include "CefSettings.h"
#include "CefTask.h"
#include "RendererSide.h"
#include "RuntimeState.h"
#include "Window.h"

#include <atomic>

namespace cef {
namespace detail {
namespace {

constexpr const wchar_t* kBrowserWindowClass = L"CefBrowserWindow";
std::atomic<int> g_lastBrowserId{0};

win32::LRESULT BrowserWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam)
{
    if (message == win32::WM_DESTROY) {
        // The browser closes once its window has gone, as the handlers expect.
        for (const auto& [id, browser] : UiBrowsers())
            if (browser->GetWindowHandle() == window) {
                CefRefPtr<BrowserSideBrowser> closing = browser;
                CefPostTask(TID_UI, CefCreateClosureTask([closing] { closing->Closed(); }));
                break;
            }
        return 0;
    }
    return win32::DefWindowProcW(window, message, wParam, lParam);
}

void CreateOnUi(const CefWindowInfo& info, CefRefPtr<CefClient> client, const CefString& url, bool popup)
{
    const int id = ++g_lastBrowserId;
    CefRefPtr<BrowserSideBrowser> browser = new BrowserSideBrowser(id, client, popup);
    const bool child = info.parent_window != nullptr;
    const win32::HWND window =
        win32::CreateWindowExW(0, kBrowserWindowClass, L"", child ? info.style : win32::WS_OVERLAPPEDWINDOW,
                               child ? info.x : win32::CW_USEDEFAULT, info.y,
                               child ? info.width : win32::CW_USEDEFAULT, info.height, info.parent_window,
                               nullptr, nullptr, nullptr);
    browser->SetWindow(window);
    browser->MainFrame()->SetURL(url);
    UiBrowsers()[id] = browser;
    // The renderer side is made first: whatever the client sends it from now on arrives
    // after it, as the renderer's tasks run in order.
    CefPostTask(TID_RENDERER, CefCreateClosureTask([id, popup, url] { RendererCreateBrowser(id, popup, url); }));
    if (client)
        if (CefRefPtr<CefLifeSpanHandler> lifeSpan = client->GetLifeSpanHandler())
            lifeSpan->OnAfterCreated(browser.get());
}

}  // namespace

bool BrowserFrame::IsValid()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browser != nullptr;
}

CefString BrowserFrame::GetURL()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_url;
}

void BrowserFrame::SetURL(const CefString& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url;
}

CefRefPtr<CefBrowser> BrowserFrame::GetBrowser()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browser;
}

void BrowserFrame::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_browser = nullptr;
}

void BrowserFrame::LoadURL(const CefString& url)
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser)
        return;
    const int id = browser->GetIdentifier();
    CefPostTask(TID_UI, CefCreateClosureTask([id, url] {
                    if (CefRefPtr<BrowserSideBrowser> found = FindUiBrowser(id))
                        found->Navigate(url);
                }));
}

void BrowserFrame::LoadString(const CefString&, const CefString& url) { LoadURL(url); }

BrowserSideBrowser::BrowserSideBrowser(int id, CefRefPtr<CefClient> client, bool popup)
    : m_id(id), m_client(client), m_popup(popup), m_mainFrame(new BrowserFrame(this, 1, CefString(), true))
{
}

void BrowserSideBrowser::Reload() { m_mainFrame->LoadURL(m_mainFrame->GetURL()); }

bool BrowserSideBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message)
{
    if (target != PID_RENDERER || !message || IsClosed())
        return false;
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    const int id = m_id;
    return CefPostTask(TID_RENDERER, CefCreateClosureTask([id, copy] { RendererDeliver(id, copy); }));
}

void BrowserSideBrowser::ParentWindowWillClose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parentClosing = true;
}

bool BrowserSideBrowser::ParentClosing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parentClosing;
}

void BrowserSideBrowser::CloseBrowser()
{
    CefRefPtr<BrowserSideBrowser> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self] {
                    if (self->IsClosed())
                        return;
                    CefRefPtr<CefLifeSpanHandler> lifeSpan =
                        self->m_client ? self->m_client->GetLifeSpanHandler() : nullptr;
                    if (lifeSpan && lifeSpan->DoClose(self.get()))
                        return;  // the client closes the window that holds the browser
                    const win32::HWND window = self->GetWindowHandle();
                    if (window)
                        win32::DestroyWindow(window);
                    else
                        self->Closed();
                }));
}

win32::HWND BrowserSideBrowser::GetWindowHandle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_window;
}

void BrowserSideBrowser::SetWindow(win32::HWND window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
}

double BrowserSideBrowser::GetZoomLevel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoom;
}

void BrowserSideBrowser::SetZoomLevel(double level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zoom = level;
}

bool BrowserSideBrowser::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void BrowserSideBrowser::Navigate(const CefString& url)
{
    if (IsClosed())
        return;
    m_mainFrame->SetURL(url);
    const int id = m_id;
    CefPostTask(TID_RENDERER, CefCreateClosureTask([id, url] { RendererNavigate(id, url); }));
}

void BrowserSideBrowser::Closed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_window = nullptr;
    }
    CefRefPtr<BrowserSideBrowser> self(this);
    const int id = m_id;
    CefPostTask(TID_RENDERER, CefCreateClosureTask([id] { RendererDestroyBrowser(id); }));
    if (m_client)
        if (CefRefPtr<CefLifeSpanHandler> lifeSpan = m_client->GetLifeSpanHandler())
            lifeSpan->OnBeforeClose(self.get());
    UiBrowsers().erase(id);
    m_mainFrame->Detach();
}

std::map<int, CefRefPtr<BrowserSideBrowser>>& UiBrowsers()
{
    static auto* browsers = new std::map<int, CefRefPtr<BrowserSideBrowser>>;
    return *browsers;
}

CefRefPtr<BrowserSideBrowser> FindUiBrowser(int id)
{
    const auto found = UiBrowsers().find(id);
    return found == UiBrowsers().end() ? nullptr : found->second;
}

void UiDeliver(int id, CefRefPtr<CefProcessMessage> message)
{
    CefRefPtr<BrowserSideBrowser> browser = FindUiBrowser(id);
    if (!browser || !browser->Client())
        return;
    browser->Client()->OnProcessMessageReceived(browser.get(), PID_RENDERER, message);
}

void UiCloseAll()
{
    const auto open = UiBrowsers();
    for (const auto& [id, browser] : open) {
        if (const win32::HWND window = browser->GetWindowHandle())
            win32::DestroyWindow(window);
        browser->Closed();
    }
}

void RegisterBrowserWindowClass()
{
    win32::WNDCLASSEXW windowClass;
    windowClass.lpfnWndProc = BrowserWindowProc;
    windowClass.lpszClassName = kBrowserWindowClass;
    win32::RegisterClassExW(&windowClass);  // once per process; later calls find it made
}

void ResetBrowserIds() { g_lastBrowserId = 0; }

}  // namespace detail

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings&)
{
    return CefPostTask(TID_UI, CefCreateClosureTask([windowInfo, client, url] {
                           detail::CreateOnUi(windowInfo, client, url, false);
                       }));
}

}  // namespace cef
