#pragma once
// The login web view's delegate: takes the token from the login redirect, notices the
// login page reached after a logout, and logs each call it hears.

#include <string>

#include "LoginWebView.h"

class AppDelegateFacebook;
class WebWindow;

class FBLoginDelegate : public cocoa::LoginWebViewDelegate {
public:
    explicit FBLoginDelegate(AppDelegateFacebook& appDelegate) : m_appDelegate(appDelegate) {}

    // The redirect's token, when the address is the login-success address with one.
    bool parseLoginURL(const std::string& address);

    bool loggedOut() const { return m_loggedOut; }
    const std::string& accessToken() const { return m_accessToken; }
    void setAccessToken(const std::string& token) { m_accessToken = token; }
    void setWebWindow(WebWindow* window) { m_webWindow = window; }
    WebWindow* webWindow() const { return m_webWindow; }

    void DidStartProvisionalLoadForFrame(cocoa::LoginWebView&) override;
    void DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view) override;
    void WillPerformClientRedirectToURL(cocoa::LoginWebView&, const std::string& url) override;
    void DidCancelClientRedirectForFrame(cocoa::LoginWebView&) override;
    void DidCommitLoadForFrame(cocoa::LoginWebView& view) override;
    void DidChangeLocationWithinPageForFrame(cocoa::LoginWebView&) override;
    void DidClearWindowObject(cocoa::LoginWebView&) override;
    void DidReceiveTitle(cocoa::LoginWebView&, const std::string& title) override;
    void DidFinishLoadForFrame(cocoa::LoginWebView& view) override;
    void DidFailProvisionalLoadWithError(cocoa::LoginWebView&, const std::string& error) override;
    void DidFailLoadWithError(cocoa::LoginWebView&, const std::string& error) override;
    void WillCloseFrame(cocoa::LoginWebView& view) override;

private:
    void Log(const std::string& line) const;

    AppDelegateFacebook& m_appDelegate;
    WebWindow* m_webWindow = nullptr;  // not owned
    std::string m_accessToken;
    bool m_loggedOut = false;
};
