/*
 * Serves one service's login browser, starting at the "url" switch or the service's authorize
 * address. Each load start is passed to DetectLoginRedirect, and the token it stores is read later
 * under the shared lock.
 */
#include "LoginWindowHandler.h"

#include "LoginWindow.h"

namespace winkestrix {
namespace {

std::string StartAddressFor(const OAuthService* service)
{
    CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
    // The switch overrides the authorize address for every service.
    if (global->HasSwitch("url"))
        return global->GetSwitchValue("url").ToString();
    return service ? service->m_authorizeUrl : std::string();
}

}  // namespace

LoginWindowHandler::LoginWindowHandler(const OAuthService* service)
    : BrowserWindowHandler(StartAddressFor(service)), m_service(service)
{
    // The service's stored token becomes empty when its handler is made, once per service since
    // handlers are kept.
    if (service)
        SetServiceToken(service->m_name, "");
}

void LoginWindowHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
{
    DetectLoginRedirect(this, browser, frame);
}

std::string LoginWindowHandler::Token() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_token;
}

void LoginWindowHandler::SetToken(const std::string& token)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_token = token;
}

bool LoginWindowHandler::IsOwnMainFrame(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return frame && frame->IsMain() && IsOwnBrowser(browser);
}

std::string LoginWindowHandler::BuildLogoutUrl(const std::string& token) const
{
    // Empty when there is no service or no logout builder.
    return m_service && m_service->m_logoutUrl ? m_service->m_logoutUrl(token) : std::string();
}

}  // namespace winkestrix
