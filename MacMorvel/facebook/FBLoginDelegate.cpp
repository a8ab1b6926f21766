#include "FBLoginDelegate.h"

#include "AppDelegateFacebook.h"
#include "Log.h"
#include "LoginRedirect.h"
#include "SecretRedaction.h"

void FBLoginDelegate::Heard(const std::string& call, const std::string& detail)
{
    const std::string line = "FBLoginDelegate: " + call + (detail.empty() ? "" : " " + detail);
    cocoa::Log(facebook::RedactSecrets(line, {m_accessToken}));
}

bool FBLoginDelegate::parseLoginURL(const std::string& address)
{
    cocoa::Log(facebook::RedactSecrets("URL " + address, {m_accessToken}));
    const std::optional<std::string> token =
        facebook::TokenFromLoginRedirect(address, m_appDelegate.endpoints().LoginSuccessAddress());
    if (!token)
        return false;
    m_accessToken = *token;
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
    m_loggedOut = false;
}

void FBLoginDelegate::WillCloseFrame(cocoa::LoginWebView& view)
{
    cocoa::LoginWebViewDelegate::WillCloseFrame(view);
    if (!facebook::IsLoginPageAddress(view.ProvisionalAddress(), m_appDelegate.endpoints().LoginPageAddress()))
        return;
    m_loggedOut = true;
    m_appDelegate.fbLoggedOut();
}
