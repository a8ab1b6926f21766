#include "FBLoginDelegate.h"

#include "AppDelegateFacebook.h"
#include "Log.h"
#include "LoginRedirect.h"
#include "SecretRedaction.h"

void FBLoginDelegate::Log(const std::string& line) const
{
    cocoa::Log(facebook::RedactSecrets("FBLoginDelegate: " + line, {m_accessToken}));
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

void FBLoginDelegate::DidStartProvisionalLoadForFrame(cocoa::LoginWebView&) { Log("didStartProvisionalLoadForFrame"); }

void FBLoginDelegate::DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view)
{
    Log("didReceiveServerRedirectForProvisionalLoadForFrame");
    parseLoginURL(view.ProvisionalAddress());
}

void FBLoginDelegate::WillPerformClientRedirectToURL(cocoa::LoginWebView&, const std::string& url)
{
    Log("willPerformClientRedirectToURL");
    parseLoginURL(url);
}

void FBLoginDelegate::DidCancelClientRedirectForFrame(cocoa::LoginWebView&) { Log("didCancelClientRedirectForFrame"); }

void FBLoginDelegate::DidCommitLoadForFrame(cocoa::LoginWebView& view)
{
    Log("didCommitLoadForFrame " + view.MainFrameAddress());
}

void FBLoginDelegate::DidChangeLocationWithinPageForFrame(cocoa::LoginWebView&)
{
    Log("didChangeLocationWithinPageForFrame");
}

void FBLoginDelegate::DidClearWindowObject(cocoa::LoginWebView&) { Log("didClearWindowObject"); }

void FBLoginDelegate::DidReceiveTitle(cocoa::LoginWebView&, const std::string& title)
{
    Log("didReceiveTitle " + title);
}

void FBLoginDelegate::DidFinishLoadForFrame(cocoa::LoginWebView& view)
{
    Log("didFinishLoadForFrame " + view.MainFrameAddress());
    m_loggedOut = false;
}

void FBLoginDelegate::DidFailProvisionalLoadWithError(cocoa::LoginWebView&, const std::string& error)
{
    Log("didFailProvisionalLoadWithError " + error);
}

void FBLoginDelegate::DidFailLoadWithError(cocoa::LoginWebView&, const std::string&) { Log("didFailLoadWithError"); }

void FBLoginDelegate::WillCloseFrame(cocoa::LoginWebView& view)
{
    const std::string address = view.ProvisionalAddress();
    Log("willCloseFrame " + address);
    if (!facebook::IsLoginPageAddress(address, m_appDelegate.endpoints().LoginPageAddress()))
        return;
    m_loggedOut = true;
    m_appDelegate.fbLoggedOut();
}
