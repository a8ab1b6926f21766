#pragma once
// The Facebook login window of the nib "WebWindow": its web view and start-up label.

#include <string>

#include "FacebookEndpoints.h"
#include "LoginWindow.h"

class WebWindow {
public:
    explicit WebWindow(cocoa::UiSink& ui) : m_window(ui) {}

    cocoa::LoginWindow& window() { return m_window; }
    cocoa::LoginWebView& webView() { return m_window.WebView(); }
    void setStartupLabel(const std::string& text) { m_window.SetStartupLabel(text); }

    void login(const facebook::FacebookEndpoints& endpoints) { sendURL(endpoints.LoginDialogAddress()); }
    void logout(const facebook::FacebookEndpoints& endpoints, const std::string& token)
    {
        sendURL(endpoints.LogoutAddress(token));
    }
    // Loads the address into the main frame and centres the window.
    void sendURL(const std::string& address)
    {
        webView().LoadRequest(address);
        m_window.Center();
    }
    // The nib's hooks, with nothing to do in this program.
    void closeWindow() {}
    void awakeFromNib() {}

private:
    cocoa::LoginWindow m_window;
};
