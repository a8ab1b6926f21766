#pragma once
// The client of a login window's browser, one per service, kept for the life of the
// program. Its load starts carry the OAuth redirect detection.

#include "BrowserWindowHandler.h"
#include "OAuthService.h"

namespace winkestrix {

class LoginWindowHandler : public BrowserWindowHandler {
public:
    // Empties the service's stored token; the start address is the "url" switch, else
    // the service's authorize address.
    explicit LoginWindowHandler(const OAuthService* service);

    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;

    const OAuthService* Service() const { return m_service; }
    std::string Token() const;
    void SetToken(const std::string& token);
    // The frame is the main frame of this handler's own browser.
    bool IsOwnMainFrame(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) const;
    // The service's logout address for the token.
    std::string BuildLogoutUrl(const std::string& token) const;

private:
    std::string m_token;  // under the lock
    const OAuthService* m_service;
};

}  // namespace winkestrix
