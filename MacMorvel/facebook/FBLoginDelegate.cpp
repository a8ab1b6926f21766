/*
 * Holds the login token under a mutex and keeps every non-empty token it was given, so masked can
 * hide all of them in logged text. Each redirect the web view reports is checked against the
 * login-success address. A redirect carrying a token stores it and tells the application delegate
 * that the login succeeded. A frame closing on the login page is taken as a finished logout.
 */
#include "FBLoginDelegate.h"

#include "AppDelegateFacebook.h"
#include "Log.h"
#include "LoginRedirect.h"
#include "SecretRedaction.h"

std::string FBLoginDelegate::accessToken() const
{
    std::lock_guard<std::mutex> lock(m_tokenMutex);
    return m_accessToken;
}

void FBLoginDelegate::setAccessToken(const std::string& token)
{
    std::lock_guard<std::mutex> lock(m_tokenMutex);
    m_accessToken = token;
    // An empty token clears the current one but is not added to the masking list.
    if (!token.empty())
        m_tokens.push_back(token);
}

std::string FBLoginDelegate::masked(std::string text) const
{
    std::lock_guard<std::mutex> lock(m_tokenMutex);
    return facebook::RedactSecrets(std::move(text), m_tokens);
}

void FBLoginDelegate::Heard(const std::string& call, const std::string& detail)
{
    cocoa::Log(masked("FBLoginDelegate: " + call + (detail.empty() ? "" : " " + detail)));
}

bool FBLoginDelegate::parseLoginURL(const std::string& address)
{
    const std::optional<std::string> token =
        facebook::TokenFromLoginRedirect(address, m_appDelegate.endpoints().LoginSuccessAddress());
    // The token is stored before the address is logged, so the log line already hides it.
    if (token)
        setAccessToken(*token);
    cocoa::Log(masked("URL " + address));
    if (!token)
        return false;
    m_appDelegate.fbLoggedIn();
    return true;
}

void FBLoginDelegate::DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::DidReceiveServerRedirectForProvisionalLoadForFrame(view);
    parseLoginURL(view.ProvisionalAddress());
}

void FBLoginDelegate::WillPerformClientRedirectToURL(cocoa::LoginWebView& view, const std::string& url)
{
    cocoa::LoginWebViewDelegate::WillPerformClientRedirectToURL(view, url);
    parseLoginURL(url);
}

void FBLoginDelegate::DidFinishLoadForFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::DidFinishLoadForFrame(view);
    // Any finished load clears the logged-out flag.
    m_loggedOut = false;
}

void FBLoginDelegate::WillCloseFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::WillCloseFrame(view);
    // Only a close while the provisional address is the login page counts as a logout.
    if (!facebook::IsLoginPageAddress(view.ProvisionalAddress(), m_appDelegate.endpoints().LoginPageAddress()))
        return;
    m_loggedOut = true;
    m_appDelegate.fbLoggedOut();
}
