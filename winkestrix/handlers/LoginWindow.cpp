/*
 * Runs the one login window at a time, holding in globals whose requests wait for it, its service
 * and its logout token. OpenLoginWindow records the request and makes the window,
 * LoginStartAddress then picks the address its browser loads from g_loginHandler,
 * DetectLoginRedirect takes the outcome from the first matching main-frame load and posts
 * WM_CLOSE, and FinishLogin sends that token to each waiting browser. Each service's handler is
 * made once and reused for later windows, so its token must be set again for each login.
 */
#include "LoginWindow.h"

#include "LoginAddresses.h"
#include "MainWindowHandler.h"
#include "ProgramResources.h"
#include "ProgramState.h"

#include <cwchar>
#include <map>

namespace winkestrix {

const OAuthService* g_currentService = nullptr;
std::string g_logoutToken;
std::vector<CefRefPtr<CefBrowser>> g_requestingBrowsers;
std::string g_evernoteAuthorizeUrl;

namespace {

// Keyed by service pointer; a null service gets its own entry like any other.
std::map<const OAuthService*, CefRefPtr<LoginWindowHandler>> g_handlers;  // UI thread
// The open window's outcome is taken: loads that start before its close is handled
// (the redirect page's own script, say) must not replace the token. UI thread.
bool g_loginDecided = false;

}  // namespace

win32::Guarded<CefRefPtr<LoginWindowHandler>> g_loginHandler;

CefRefPtr<LoginWindowHandler> LoginHandlerFor(const OAuthService* service)
{
    // operator[] adds an empty reference on first lookup, which is filled in below, so later calls
    // for the service return the same handler.
    CefRefPtr<LoginWindowHandler>& handler = g_handlers[service];
    if (!handler)
        handler = new LoginWindowHandler(service);
    return handler;
}

void BeginServiceLogin(CefRefPtr<CefBrowser> browser, const OAuthService* service)
{
    OpenLoginWindow(browser, service, std::string());
}

void BeginServiceLogout(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token)
{
    OpenLoginWindow(browser, service, token);
}

void AbandonLogin()
{
    if (const HWND open = g_loginWindow.load())
        PostMessageW(open, WM_CLOSE, 0, 0);
}

void SetEvernoteAuthorizeUrl(const std::string& address) { g_evernoteAuthorizeUrl = address; }

void OpenLoginWindow(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token)
{
    if (const HWND open = g_loginWindow.load()) {
        BringWindowToTop(open);
        const OAuthService* running = g_currentService;
        // A request with no service, or made while no service is set, or for the running one,
        // waits for this window's outcome; another service's request is refused at once, and gets
        // no reply at all when there is no main handler.
        if (service == nullptr || running == nullptr || service == running)
            g_requestingBrowsers.push_back(browser);
        else if (CefRefPtr<MainWindowHandler> main = g_mainHandler.load())
            main->SendShareReply(service->m_name, {std::string(), kLoginRunning, running->m_name}, browser);
        return;
    }
    g_requestingBrowsers.push_back(browser);
    g_logoutToken = token;
    // A null service keeps the last window's service, which the replies and the start address then
    // use.
    if (service)
        g_currentService = service;
    // Reset per window: the last window's decision must not stop this one's redirect from being
    // taken.
    g_loginDecided = false;
    // wcstol gives 0 for text that holds no number, which makes a zero-sized window.
    const int width = static_cast<int>(std::wcstol(LoadLocalizedString(IDS_LOGIN_WIDTH).c_str(), nullptr, 10));
    const int height = static_cast<int>(std::wcstol(LoadLocalizedString(IDS_LOGIN_HEIGHT).c_str(), nullptr, 10));
    const HWND window = CreateWindowW(LoadLocalizedString(IDS_LOGIN_CLASS).c_str(),
                                      LoadLocalizedString(IDS_APP_TITLE).c_str(), WS_SYSMENU, CW_USEDEFAULT, 0,
                                      width, height, nullptr, nullptr, g_instance.load(), nullptr);
    if (window == nullptr) {
        // No window will ever answer: the page hears the empty value now.
        std::vector<CefRefPtr<CefBrowser>> waiting = std::move(g_requestingBrowsers);
        g_requestingBrowsers.clear();
        CefRefPtr<MainWindowHandler> main = g_mainHandler.load();
        for (const CefRefPtr<CefBrowser>& requester : waiting)
            if (main && g_currentService)
                main->SendShareReply(g_currentService->m_name, {std::string()}, requester);
        return;
    }
    g_loginWindow = window;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

std::string LoginStartAddress()
{
    CefRefPtr<LoginWindowHandler> handler = g_loginHandler.load();
    if (!handler)
        return std::string();
    // A logout token wins over the service's own addresses, Evernote's included.
    if (!g_logoutToken.empty())
        return handler->BuildLogoutUrl(g_logoutToken);
    const OAuthService* service = handler->Service();
    if (service && service->m_name == "Evernote")
        return g_evernoteAuthorizeUrl.empty() ? WideToUtf8(service->m_redirectUri) : g_evernoteAuthorizeUrl;
    return handler->StartUrl();
}

void DetectLoginRedirect(CefRefPtr<LoginWindowHandler> handler, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame)
{
    // Loads of subframes, of another browser, of a handler that is not the current login handler,
    // or after the outcome is taken are ignored.
    if (!handler->Service() || !handler->IsOwnMainFrame(browser, frame) || g_loginHandler.load().get() != handler.get() ||
        g_loginDecided)
        return;
    const std::optional<std::string> outcome =
        LoginOutcome(*handler->Service(), frame->GetURL().ToWString());
    if (!outcome)
        return;
    handler->SetToken(*outcome);
    // Set before WM_CLOSE is posted, so loads that start before the close is handled find the
    // outcome taken.
    g_loginDecided = true;
    if (const HWND open = g_loginWindow.load())
        PostMessageW(open, WM_CLOSE, 0, 0);
}

void FinishLogin()
{
    CefRefPtr<LoginWindowHandler> handler = g_loginHandler.load();
    CefRefPtr<MainWindowHandler> main = g_mainHandler.load();
    // The queue is emptied before any early return, so requests already taken are never answered
    // by a later window.
    std::vector<CefRefPtr<CefBrowser>> waiting = std::move(g_requestingBrowsers);
    g_requestingBrowsers.clear();
    if (!handler || !main || !handler->Service())
        return;
    main->SendShareResult(handler->Service()->m_name, handler->Token(), waiting);
}

}  // namespace winkestrix
