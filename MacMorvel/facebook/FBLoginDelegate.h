#pragma once
// The login web view's delegate: takes the token from the login redirect, notices the
// login page reached after a logout, and logs each call it hears.

#include <mutex>
#include <string>
#include <vector>

#include "LoginWebView.h"

class AppDelegateFacebook;
class WebWindow;

class FBLoginDelegate : public cocoa::LoginWebViewDelegate {
public:
    explicit FBLoginDelegate(AppDelegateFacebook& appDelegate) : m_appDelegate(appDelegate) {}

    // The redirect's token, when the address is the login-success address with one.
    bool parseLoginURL(const std::string& address);

    bool loggedOut() const { return m_loggedOut; }
    // Any thread.
    std::string accessToken() const;
    void setAccessToken(const std::string& token);
    // The program's one mask for what it logs and shows: the values of token parameters
    // and every token this delegate has held, hidden. Any thread.
    std::string masked(std::string text) const;
    void setWebWindow(WebWindow* window) { m_webWindow = window; }
    WebWindow* webWindow() const { return m_webWindow; }

    // Logged as "FBLoginDelegate: " and the call's name, with its detail.
    void Heard(const std::string& call, const std::string& detail) override;
    void DidReceiveServerRedirectForProvisionalLoadForFrame(cocoa::LoginWebView& view) override;
    void WillPerformClientRedirectToURL(cocoa::LoginWebView& view, const std::string& url) override;
    void DidFinishLoadForFrame(cocoa::LoginWebView& view) override;
    void WillCloseFrame(cocoa::LoginWebView& view) override;

private:
    AppDelegateFacebook& m_appDelegate;
    WebWindow* m_webWindow = nullptr;  // not owned
    mutable std::mutex m_tokenMutex;
    std::string m_accessToken;         // under m_tokenMutex
    std::vector<std::string> m_tokens;  // every token held, under m_tokenMutex
    bool m_loggedOut = false;
};
