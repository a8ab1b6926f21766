#include "LoginWindow.h"

#include "MainWindowHandler.h"
#include "ProgramResources.h"
#include "ProgramState.h"

#include <cwchar>
#include <map>

namespace winkestrix {

const OAuthService* g_currentService = nullptr;
std::string g_logoutToken;
CefRefPtr<CefBrowser> g_requestingBrowser;

namespace {

std::map<const OAuthService*, CefRefPtr<LoginWindowHandler>> g_handlers;  // UI thread

}  // namespace

win32::Guarded<CefRefPtr<LoginWindowHandler>> g_loginHandler;

CefRefPtr<LoginWindowHandler> LoginHandlerFor(const OAuthService* service)
{
    CefRefPtr<LoginWindowHandler>& handler = g_handlers[service];
    if (!handler)
        handler = new LoginWindowHandler(service);
    return handler;
}

void OpenLoginWindow(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token)
{
    g_requestingBrowser = browser;
    if (const HWND open = g_loginWindow.load()) {
        BringWindowToTop(open);
        return;
    }
    g_logoutToken = token;
    if (service)
        g_currentService = service;
    const int width = static_cast<int>(std::wcstol(LoadLocalizedString(IDS_LOGIN_WIDTH).c_str(), nullptr, 10));
    const int height = static_cast<int>(std::wcstol(LoadLocalizedString(IDS_LOGIN_HEIGHT).c_str(), nullptr, 10));
    const HWND window = CreateWindowW(LoadLocalizedString(IDS_LOGIN_CLASS).c_str(),
                                      LoadLocalizedString(IDS_APP_TITLE).c_str(), WS_SYSMENU, CW_USEDEFAULT, 0,
                                      width, height, nullptr, nullptr, g_instance.load(), nullptr);
    if (window == nullptr)
        return;
    g_loginWindow = window;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

std::string LoginStartAddress()
{
    CefRefPtr<LoginWindowHandler> handler = g_loginHandler.load();
    return handler ? handler->StartUrl() : std::string();
}

void DetectLoginRedirect(CefRefPtr<LoginWindowHandler>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}

void FinishLogin()
{
    CefRefPtr<LoginWindowHandler> handler = g_loginHandler.load();
    CefRefPtr<MainWindowHandler> main = g_mainHandler.load();
    if (handler && main && handler->Service())
        main->SendShareResult(handler->Service()->m_name, handler->Token(), g_requestingBrowser);
    g_requestingBrowser = nullptr;
}

}  // namespace winkestrix
