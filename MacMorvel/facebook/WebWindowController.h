#pragma once
// The login window's controller and the window's delegate. `close` tells the window
// it is the controller's own doing, so that only a close by the user cancels the login.

#include <memory>

#include "LoginWindow.h"
#include "WebWindow.h"

class AppDelegateFacebook;
class FBLoginDelegate;

class WebWindowController : public cocoa::LoginWindowDelegate {
public:
    // initWithWindowNibName: "WebWindow".
    explicit WebWindowController(cocoa::UiSink& ui);
    ~WebWindowController() override;
    WebWindowController(const WebWindowController&) = delete;
    WebWindowController& operator=(const WebWindowController&) = delete;

    void setAppDelegate(AppDelegateFacebook* appDelegate) { m_appDelegate = appDelegate; }
    FBLoginDelegate* delegate() const { return m_delegate; }
    WebWindow& window() { return m_window; }

    void login(FBLoginDelegate& delegate);
    void logout(FBLoginDelegate& delegate);
    // Closes the window as the controller's own doing. The owner releases the
    // controller afterwards, once the call under way has returned.
    void close();

    bool WindowShouldClose(cocoa::LoginWindow&) override;
    void WindowWillClose(cocoa::LoginWindow&) override;

private:
    void Open(FBLoginDelegate& delegate);

    WebWindow m_window;
    bool indirectClose = false;
    bool m_willCloseDone = false;
    FBLoginDelegate* m_delegate = nullptr;        // not retained
    AppDelegateFacebook* m_appDelegate = nullptr;  // not retained
};
