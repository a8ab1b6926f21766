/*
 * Implements the browser side's browsers and frames and the UI-thread map that holds them by
 * identifier. Loads, history moves and closes requested from any thread are posted to the UI
 * thread, where BrowserSideBrowser::Load runs and UiBrowsers is read and changed. Each browser
 * gets a native window, and destroying that window posts Closed. Closed marks the browser closed,
 * tells the renderer side and the life-span handler, drops the browser from UiBrowsers and
 * detaches its frames. Messages reach the renderer side as tasks posted to the renderer thread.
 */
#include "BrowserSide.h"

#include "CefScreen.h"
#include "CefSettings.h"
#include "CefTask.h"
#include "CefVisitors.h"
#include "RendererSide.h"
#include "RuntimeState.h"
#include "Window.h"

#include <atomic>
#include <regex>

namespace cef {
namespace detail {
namespace {

constexpr const wchar_t* kBrowserWindowClass = L"CefBrowserWindow";
// The last identifier handed out. CreateBrowserOnUi pre-increments it, so the first browser gets
// 1, and ResetBrowserIds starts the count again.
std::atomic<int> g_lastBrowserId{0};

win32::LRESULT BrowserWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam)
{
    // Only WM_DESTROY is handled here. Closed is posted rather than called, so it runs after this
    // message returns and outside this walk over UiBrowsers, which Closed erases from.
    if (message == win32::WM_DESTROY) {
        // The browser closes once its window has gone, as the handlers expect.
        for (const auto& [id, browser] : UiBrowsers())
            if (browser->GetWindowHandle() == window) {
                // The task holds a counted reference, so the browser stays alive until Closed has
                // run.
                CefRefPtr<BrowserSideBrowser> closing = browser;
                CefPostTask(TID_UI, CefCreateClosureTask([closing] { closing->Closed(); }));
                break;
            }
        return 0;
    }
    return win32::DefWindowProcW(window, message, wParam, lParam);
}

CefRefPtr<CefRequest> RequestFor(const CefString& url)
{
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    return request;
}

// The text of a document: its source without tags.
std::string TextOf(const std::string& source)
{
    // Compiled once. Every run from '<' to the next '>' is removed, so "<p>a</p><br>" gives "a";
    // entities such as "&lt;" are left as they are.
    static const std::regex tag("<[^>]*>");
    return std::regex_replace(source, tag, "");
}

}  // namespace

// A frame stays valid until Detach clears its browser pointer, which Closed does for every frame
// of a closing browser.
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

void BrowserFrame::SetURL(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url;
}

void BrowserFrame::SetContent(const std::string& content)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content = content;
}

std::string BrowserFrame::Content()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_content;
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

void BrowserFrame::LoadURL(const CefString& url) { LoadRequest(RequestFor(url)); }

void BrowserFrame::LoadString(const CefString& text, const CefString& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Loads only while the frame is attached. The text becomes LoadOptions::content, so Load shows
    // it instead of fetching the address and skips the unknown-scheme check.
    if (m_browser) {
        LoadOptions options;
        options.content = text.ToString();
        m_browser->PostLoad(m_name.ToString(), RequestFor(url), options);
    }
}

void BrowserFrame::LoadRequest(CefRefPtr<CefRequest> request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A detached frame or a null request is ignored; otherwise the load is queued on the UI thread
    // under this frame's name.
    if (m_browser && request)
        m_browser->PostLoad(m_name.ToString(), request, LoadOptions());
}

// The content is read when the posted task runs, so it is what the last finished load stored by
// then, not what was there at the call. self keeps the frame alive until the task runs.
void BrowserFrame::GetSource(CefRefPtr<CefStringVisitor> visitor)
{
    CefRefPtr<BrowserFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, visitor] { visitor->Visit(self->Content()); }));
}

void BrowserFrame::GetText(CefRefPtr<CefStringVisitor> visitor)
{
    CefRefPtr<BrowserFrame> self(this);
    CefPostTask(TID_UI, CefCreateClosureTask([self, visitor] { visitor->Visit(TextOf(self->Content())); }));
}

// The code is not run: it is logged with the frame's current address and shown as a "script"
// record with the frame name, the script address and the code. The start line is ignored.
void BrowserFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int)
{
    Log("script in " + GetURL().ToString() + ": " + code.ToString());
    Json::Value fields;
    fields["frame"] = m_name.ToString();
    fields["url"] = scriptUrl.ToString();
    fields["code"] = code.ToString();
    Show("script", fields);
}

// The main frame is made with the browser, with identifier 1 and an empty name.
BrowserSideBrowser::BrowserSideBrowser(int id, CefRefPtr<CefClient> client, bool popup)
    : m_id(id), m_client(client), m_popup(popup), m_mainFrame(new BrowserFrame(this, 1, CefString(), true))
{
}

// Unlike FrameNamed, an unknown name gives null rather than a new frame.
CefRefPtr<CefFrame> BrowserSideBrowser::GetFrame(const CefString& name)
{
    if (name.empty())
        return m_mainFrame.get();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_children.find(name.ToString());
    return found == m_children.end() ? nullptr : found->second.get();
}

CefRefPtr<BrowserFrame> BrowserSideBrowser::FrameNamed(const std::string& name)
{
    if (name.empty())
        return m_mainFrame;
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] inserts an empty entry for a new name, so the size already counts it. The first
    // child therefore gets 1 + 1 = 2, after the main frame's 1.
    CefRefPtr<BrowserFrame>& frame = m_children[name];
    if (!frame)
        frame = new BrowserFrame(this, static_cast<std::int64_t>(m_children.size()) + 1, name, false);
    return frame;
}

bool BrowserSideBrowser::CanGoBack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_historyIndex is -1 before the first main-frame load succeeds, so this and CanGoForward are
    // both false then.
    return m_historyIndex > 0;
}

bool BrowserSideBrowser::CanGoForward()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_historyIndex + 1 < static_cast<int>(m_history.size());
}

void BrowserSideBrowser::GoBack() { MoveInHistory(-1); }
void BrowserSideBrowser::GoForward() { MoveInHistory(1); }
void BrowserSideBrowser::Reload() { MoveInHistory(0); }

// The index moves before the load is queued, and the load is marked moveInHistory so
// FinishMainLoad leaves the list alone. Example: with history [a, b, c] at index 2, GoBack gives
// target 1 and loads b; Reload with no history gives target -1 and does nothing.
void BrowserSideBrowser::MoveInHistory(int step)
{
    std::string url;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int target = m_historyIndex + step;
        if (target < 0 || target >= static_cast<int>(m_history.size()))
            return;
        m_historyIndex = target;
        url = m_history[static_cast<std::size_t>(target)];
    }
    LoadOptions options;
    options.moveInHistory = true;
    PostLoad("", RequestFor(url), options);
}

// Only logged; loads already posted still run.
void BrowserSideBrowser::StopLoad() { Log("browser " + std::to_string(m_id) + " stops loading"); }

bool BrowserSideBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message)
{
    // Only messages for the renderer are taken, and only while the browser is open; otherwise this
    // returns false.
    if (target != PID_RENDERER || !message || IsClosed())
        return false;
    // The renderer gets what Copy() returns, along with the browser's identifier. The result is
    // whether the task was posted.
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    const int id = m_id;
    return CefPostTask(TID_RENDERER, CefCreateClosureTask([id, copy] { RendererDeliver(id, copy); }));
}

void BrowserSideBrowser::ParentWindowWillClose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only recorded; ParentClosing reads it back.
    m_parentClosing = true;
}

bool BrowserSideBrowser::ParentClosing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parentClosing;
}

// The close runs on the UI thread and does nothing for a browser already closed. When DoClose
// returns true, the client does the closing. Otherwise destroying the window brings WM_DESTROY,
// which posts Closed, and a browser with no window closes at once.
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_zoom = level;
    }
    Json::Value fields;
    fields["browser"] = m_id;
    fields["level"] = level;
    Show("zoom", fields);
}

bool BrowserSideBrowser::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void BrowserSideBrowser::PostLoad(const std::string& frameName, CefRefPtr<CefRequest> request, LoadOptions options)
{
    CefRefPtr<BrowserSideBrowser> self(this);
    // The closed check is made when the task runs, so loads posted before a close are dropped.
    // self keeps the browser alive while the task waits.
    CefPostTask(TID_UI, CefCreateClosureTask([self, frameName, request, options] {
                    if (!self->IsClosed())
                        self->Load(frameName, request, options);
                }));
}

// Called by Load only after a main-frame load succeeds. A new load cuts the forward entries before
// appending: with [a, b, c] at index 0, loading d gives [a, d] at index 1.
void BrowserSideBrowser::FinishMainLoad(const std::string& url, bool moveInHistory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (moveInHistory)
        return;
    m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
    m_history.push_back(url);
    m_historyIndex = static_cast<int>(m_history.size()) - 1;
}

// m_closed makes repeat calls return at once. UiCloseAll relies on this: the Closed posted by
// WM_DESTROY finds the browser already closed.
void BrowserSideBrowser::Closed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_window = nullptr;
    }
    // self keeps this browser alive past the erase below, which can drop the last reference
    // UiBrowsers held.
    CefRefPtr<BrowserSideBrowser> self(this);
    const int id = m_id;
    Log("browser " + std::to_string(id) + " closes");
    // The renderer side's browser is removed by a posted task, queued before OnBeforeClose is
    // told.
    CefPostTask(TID_RENDERER, CefCreateClosureTask([id] { RendererDestroyBrowser(id); }));
    if (m_client)
        if (CefRefPtr<CefLifeSpanHandler> lifeSpan = m_client->GetLifeSpanHandler())
            lifeSpan->OnBeforeClose(self.get());
    UiBrowsers().erase(id);
    // Frames are detached last, so OnBeforeClose still sees them valid.
    m_mainFrame->Detach();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [name, frame] : m_children)
        frame->Detach();
}

std::map<int, CefRefPtr<BrowserSideBrowser>>& UiBrowsers()
{
    // Allocated once and never deleted.
    static auto* browsers = new std::map<int, CefRefPtr<BrowserSideBrowser>>;
    return *browsers;
}

CefRefPtr<BrowserSideBrowser> FindUiBrowser(int id)
{
    const auto found = UiBrowsers().find(id);
    return found == UiBrowsers().end() ? nullptr : found->second;
}

// A message for a browser no longer registered is dropped without a trace. A message the client
// does not take, or any message when there is no client, is logged and shown as "refused".
void UiDeliver(int id, CefRefPtr<CefProcessMessage> message)
{
    CefRefPtr<BrowserSideBrowser> browser = FindUiBrowser(id);
    if (!browser)
        return;
    const bool taken = browser->Client() &&
                       browser->Client()->OnProcessMessageReceived(browser.get(), PID_RENDERER, message);
    if (!taken) {
        const std::string name = message->GetName().ToString();
        Log("refused message " + name + " from browser " + std::to_string(id));
        Json::Value fields;
        fields["name"] = name;
        fields["browser"] = id;
        Show("refused", fields);
    }
}

int CreateBrowserOnUi(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url, bool popup)
{
    const int id = ++g_lastBrowserId;
    CefRefPtr<BrowserSideBrowser> browser = new BrowserSideBrowser(id, client, popup);
    const bool child = info.parent_window != nullptr;
    // A top-level window takes the default x and width but keeps info.y and info.height. A child
    // uses all of info's placement and its style.
    const win32::HWND window =
        win32::CreateWindowExW(0, kBrowserWindowClass, L"", child ? info.style : win32::WS_OVERLAPPEDWINDOW,
                               child ? info.x : win32::CW_USEDEFAULT, info.y,
                               child ? info.width : win32::CW_USEDEFAULT, info.height, info.parent_window,
                               nullptr, nullptr, nullptr);
    // Only a top-level window is shown here.
    if (!child)
        win32::ShowWindow(window, win32::SW_SHOWNORMAL);
    browser->SetWindow(window);
    // Registered before OnAfterCreated and the first load, so FindUiBrowser and the window
    // procedure can find it.
    UiBrowsers()[id] = browser;
    Log(std::string(popup ? "popup " : "browser ") + std::to_string(id) + " created");
    // The renderer side is made first: whatever the client sends it from now on arrives
    // after it, as the renderer's tasks run in order.
    CefPostTask(TID_RENDERER, CefCreateClosureTask([id, popup] { RendererCreateBrowser(id, popup); }));
    if (client)
        if (CefRefPtr<CefLifeSpanHandler> lifeSpan = client->GetLifeSpanHandler())
            lifeSpan->OnAfterCreated(browser.get());
    // Called directly rather than posted, since this runs on the UI thread, so the first load
    // finishes before the identifier is returned.
    browser->Load("", RequestFor(url), LoadOptions());
    return id;
}

void UiCloseAll()
{
    // The map is copied because Closed erases each browser from it as the loop goes.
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

// The next browser made gets identifier 1 again.
void ResetBrowserIds() { g_lastBrowserId = 0; }

}  // namespace detail

// Returns only whether the creation task was posted. The browser settings are not used, and a
// browser made here is never a popup.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings&)
{
    const std::string address = url.ToString();
    return CefPostTask(TID_UI, CefCreateClosureTask([windowInfo, client, address] {
                           detail::CreateBrowserOnUi(windowInfo, client, address, false);
                       }));
}

void CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor)
{
    // No plug-ins: the visit is over as soon as the visitor is let go, on the UI thread.
    CefPostTask(TID_UI, CefCreateClosureTask([visitor]() mutable { visitor = nullptr; }));
}

}  // namespace cef
