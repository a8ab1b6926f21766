/*
 * Handles the main window's browser and any popups opened from it; the first browser created is
 * its own. Process messages reach the delegates only from a page that ShowsOwnPage accepts, or as
 * a clean-up from the own browser. Console messages go to a log file, and downloads are remembered
 * from start to end and then queued for the window. The demonstration host's request, dialogs,
 * local storage and XMLHttpRequest addresses are served from here. m_lock guards the shared
 * fields, and news for the window goes as a posted WM_COMMAND.
 */
#include "BrowserWindowHandler.h"

#include "BridgeNames.h"
#include "DemoAddresses.h"
#include "DemoResources.h"
#include "HandlerPages.h"
#include "OAuthService.h"
#include "ProgramState.h"
#include "RequestDump.h"
#include "WholeWrite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace winkestrix {

bool BrowserWindowHandler::IsOwnBrowser(CefRefPtr<CefBrowser> browser) const
{
    // Callers hold m_lock; this is false once the own browser has closed and m_browser is cleared.
    return m_browser && browser && browser->GetIdentifier() == m_browserId;
}

bool BrowserWindowHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                                    CefRefPtr<CefProcessMessage> message)
{
    const std::string name = message->GetName().ToString();
    if (name == kFocusedNodeChanged)
        return true;
    MessageDelegateSet delegates;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The renderer echoes the clean-up of a finished job for whatever page it shows.
        const bool cleanUp = name == "threadclean" && IsOwnBrowser(browser);
        if (!ShowsOwnPage(browser) && !cleanUp) {
            LogLine("refused message " + name + " from browser " + std::to_string(browser->GetIdentifier()) +
                    " showing " + browser->GetMainFrame()->GetURL().ToString());
            return false;
        }
        // Copied under the lock and called outside it, so a delegate can add delegates or take the
        // lock without deadlock; the first delegate to return true ends the search.
        delegates = m_messageDelegates;
    }
    for (const auto& delegate : delegates)
        if (delegate->OnProcessMessageReceived(this, browser, sourceProcess, message))
            return true;
    return false;
}

void BrowserWindowHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                               CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel> model)
{
    // An empty model shows no menu at all.
    model->Clear();
}

void BrowserWindowHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title)
{
    HWND window = browser->GetHost()->GetWindowHandle();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The own browser's title goes to its parent, the main window; a popup titles its own
        // window.
        if (IsOwnBrowser(browser))
            window = GetParent(window);
    }
    SetWindowTextW(window, title.ToWString().c_str());
}

bool BrowserWindowHandler::OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& message, const CefString& source,
                                            int line)
{
    std::string path;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_consoleLogPath.empty()) {
            // The path is fixed on the first message, and only the first message may post the
            // console notice.
            m_consoleLogPath = GetStartDirectory() + "/console.log";
            first = true;
        }
        path = m_consoleLogPath;
    }
    // The record in one write: the login window's handler and other instances append too.
    if (!AppendWhole(path, ConsoleRecord(WithoutServiceTokens(message.ToString()),
                                         WithoutServiceTokens(source.ToString()), line)))
        return false;
    if (first)
        PostWindowNotice(kConsoleNotice);
    // False leaves the message to CEF's default console output as well.
    return false;
}

void BrowserWindowHandler::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> downloadItem,
                                            const CefString& suggestedName,
                                            CefRefPtr<CefBeforeDownloadCallback> callback)
{
    const DownloadTarget target = DownloadTargetFor(suggestedName.ToString());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Kept by download id until the download ends, when OnDownloadUpdated takes it back.
        m_downloads[downloadItem->GetId()] = target;
    }
    // True shows the save dialog, starting from the reserved path.
    callback->Continue(target.path, true);
}

void BrowserWindowHandler::OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> downloadItem,
                                             CefRefPtr<CefDownloadItemCallback>)
{
    // A failed download is told as well as a finished one; one under way is not.
    if (!downloadItem->IsComplete() && !downloadItem->IsCanceled())
        return;
    EndedDownload ended;
    // Not complete here means cancelled. A failed download is named from its suggested name, a
    // finished one by where it was saved.
    ended.failed = !downloadItem->IsComplete();
    ended.path = ended.failed ? ShownDownloadName(downloadItem->GetSuggestedFileName().ToString())
                              : downloadItem->GetFullPath().ToString();
    DownloadTarget target;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An unknown id leaves target default-constructed.
        if (const auto found = m_downloads.find(downloadItem->GetId()); found != m_downloads.end()) {
            target = found->second;
            m_downloads.erase(found);
        }
        ended.shortened = target.shortened && !ended.failed;
        m_untoldDownloads.push_back(ended);
    }
    // The name was held for it by an empty file, which is the download now unless it
    // failed or the user saved it elsewhere.
    if (ended.failed || ended.path != target.path)
        ReleaseDownloadTarget(target);
    // Posted after the lock is released; the window then collects the entry with
    // NextDownloadToTell.
    PostWindowNotice(kDownloadNotice);
}

void BrowserWindowHandler::OnRequestGeolocationPermission(CefRefPtr<CefBrowser> browser, const CefString&, int,
                                                          CefRefPtr<CefGeolocationCallback> callback)
{
    bool allow = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        allow = ShowsOwnPage(browser);
    }
    callback->Continue(allow);
}

bool BrowserWindowHandler::OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle, bool*)
{
    // 0x20 is the space bar's key code: outside editable fields the key is taken here and never
    // reaches the page.
    return !event.focus_on_editable_field && event.windows_key_code == 0x20;
}

void BrowserWindowHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_browser)
        return;  // a popup: nothing changes
    m_browser = browser;
    m_browserId = browser->GetIdentifier();
    // Called with m_lock held.
    OwnBrowserCreated();
}

bool BrowserWindowHandler::DoClose(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsOwnBrowser(browser))
        return false;  // a popup closes its own window
    // Posted, so the close runs later on the window's thread; true tells CEF that the close is
    // taken care of.
    PostMessageW(m_windowHandle, WM_CLOSE, 0, 0);
    return true;
}

void BrowserWindowHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!IsOwnBrowser(browser))
            return;
    }
    // Called without the lock and before m_browser is cleared, so the browser still counts as own
    // while this runs.
    OwnBrowserClosing();
    std::lock_guard<std::mutex> lock(m_lock);
    m_browser = nullptr;
}

void BrowserWindowHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                                       const CefString& errorText, const CefString& failedUrl)
{
    // Aborted loads get no error page.
    if (errorCode == ERR_ABORTED)
        return;
    // The operating system has the address (see OnProtocolExecution).
    if (errorCode == ERR_UNKNOWN_URL_SCHEME && frame->GetURL().ToString().rfind("spotify:", 0) == 0)
        return;
    // Loaded under the failed address, so the address shown stays the one that failed.
    frame->LoadString(LoadErrorPage(failedUrl.ToString(), errorText.ToString(), errorCode), failedUrl);
}

void BrowserWindowHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t)
{
    std::string address = browser->GetMainFrame()->GetURL().ToString();
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The address is lowercased and compared as a prefix. A crash on any page outside the start
    // address sends the browser back to it; a crash on the start page itself is left as it is.
    if (address.rfind(m_startUrl, 0) != 0)
        browser->GetMainFrame()->LoadURL(m_startUrl);
}

CefRefPtr<CefResourceHandler> BrowserWindowHandler::GetResourceHandler(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                                                       CefRefPtr<CefRequest> request)
{
    const std::string url = request->GetURL().ToString();
    // Only exact whole-address matches are served; any other address returns null and loads as
    // usual.
    if (url == DemoAddress(kRequestPath)) {
        const std::string dump = DumpRequest(request);
        // The page that LoadPostedRequest sends shows here as text.
        return new CefStreamResourceHandler("text/plain", CefStreamReader::CreateForData(dump.data(), dump.size()));
    }
    const std::pair<const char*, const char*> pages[] = {
        {kDialogsPath, "dialogs.html"},
        {kLocalStoragePath, "localstorage.html"},
        {kXmlHttpRequestPath, "xmlhttprequest.html"},
    };
    for (const auto& [path, resource] : pages)
        if (url == DemoAddress(path))
            return new CefStreamResourceHandler("text/html", OpenNamedResourceStream(resource));
    return nullptr;
}

bool BrowserWindowHandler::OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, std::int64_t newSize,
                                          CefRefPtr<CefQuotaCallback> callback)
{
    // A size equal to kQuotaLimit is granted; true says the request is answered.
    callback->Continue(newSize <= kQuotaLimit);
    return true;
}

void BrowserWindowHandler::OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString& url, bool& allowOsExecution)
{
    // Only addresses of this scheme leave the browser for the operating system.
    if (url.ToString().rfind("spotify:", 0) == 0)
        allowOsExecution = true;
}

void BrowserWindowHandler::SetWindowHandle(HWND window)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_windowHandle = window;
}

HWND BrowserWindowHandler::WindowHandle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_windowHandle;
}

CefRefPtr<CefBrowser> BrowserWindowHandler::GetBrowser() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_browser;
}

BrowserWindowHandler::EndedDownload BrowserWindowHandler::NextDownloadToTell()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_untoldDownloads.empty()) {
        m_lastToldDownload = m_untoldDownloads.front();
        m_untoldDownloads.pop_front();
    }
    // With nothing queued, the last entry told is returned again, or an empty one before any has
    // been told.
    return m_lastToldDownload;
}

void BrowserWindowHandler::AddMessageDelegate(CefRefPtr<ProcessMessageDelegate> delegate)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_messageDelegates.insert(delegate);
}

void BrowserWindowHandler::PostWindowNotice(int command)
{
    // The command id goes in wParam with zero lParam, as a menu command would.
    PostMessageW(WindowHandle(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

}  // namespace winkestrix
