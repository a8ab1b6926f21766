#pragma once
// The small window (or panel) that holds a login's web view. Opening, moving to the
// front, centring, hiding and closing show as lines of its kind ("loginWindow") with
// the action: "open", "front", "center", "label", "runModal", "stopModal",
// "orderOut", "close"; its web view's loads as "load" with the url.
// Main thread only.

#include <string>

#include "LoginWebView.h"
#include "UiSink.h"

namespace cocoa {

class LoginWindow;

class LoginWindowDelegate {
public:
    virtual ~LoginWindowDelegate() = default;
    // The user's close button; false keeps the window open.
    virtual bool WindowShouldClose(LoginWindow&) { return true; }
    // Once, whoever closes the window.
    virtual void WindowWillClose(LoginWindow&) {}
};

class LoginWindow {
public:
    explicit LoginWindow(UiSink& ui, std::string kind = "loginWindow");
    LoginWindow(const LoginWindow&) = delete;
    LoginWindow& operator=(const LoginWindow&) = delete;

    LoginWebView& WebView() { return m_webView; }
    void SetDelegate(LoginWindowDelegate* delegate) { m_delegate = delegate; }

    // "open" the first time, "front" after.
    void MakeKeyAndOrderFront();
    void Center();
    void SetStartupLabel(const std::string& text);
    // A panel run modally until StopModal; here both only show.
    void RunModal();
    void StopModal();
    // Hidden, not closed: it may come back.
    void OrderOut();

    // The user's close button: the delegate may refuse, else the window closes.
    void PerformClose();
    // Tells the delegate, shows "close", and leaves the web view without a delegate;
    // a second close does nothing.
    void Close();
    bool IsClosed() const { return m_closed; }
    bool IsVisible() const { return m_visible && !m_closed; }

private:
    void Show(const char* action, const char* field = nullptr, const std::string& value = "");

    UiSink& m_ui;
    std::string m_kind;
    LoginWebView m_webView;
    LoginWindowDelegate* m_delegate = nullptr;
    bool m_opened = false;
    bool m_visible = false;
    bool m_closed = false;
};

inline const char* const kLoginNavigationEvents[] = {"login.serverRedirect", "login.clientRedirect",
                                                     "login.finishLoad",     "login.willCloseFrame",
                                                     "login.title",          "login.userClose"};

// Plays a page-driver navigation on a login window: "login.serverRedirect",
// "login.clientRedirect", "login.finishLoad", "login.willCloseFrame" (each with its
// url; the last two may leave it empty for the load under way), "login.title" (the
// url holds the title) and "login.userClose". An error text for an unknown name or a
// closed window, else "".
std::string PlayLoginNavigation(LoginWindow& window, const std::string& event, const std::string& url);

}  // namespace cocoa
