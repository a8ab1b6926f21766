/*
 * Opens the login window with the login delegate attached to its web view, which shows masked
 * addresses, and loads the login or logout address from the endpoints. As the window's delegate,
 * the controller answers a close request as a logout. A close made through close() is marked, so
 * WindowWillClose cancels the login only for other closes. The destructor detaches both delegates
 * from the window.
 */
#include "WebWindowController.h"

#include "AppDelegateFacebook.h"
#include "FBLoginDelegate.h"

WebWindowController::WebWindowController(cocoa::UiSink& ui) : m_window(ui) { m_window.awakeFromNib(); }

WebWindowController::~WebWindowController()
{
    m_window.window().SetDelegate(nullptr);
    m_window.webView().SetDelegate(nullptr);
    // The login delegate's window is cleared only if it still points at this controller's window.
    if (m_delegate != nullptr && m_delegate->webWindow() == &m_window)
        m_delegate->setWebWindow(nullptr);
}

void WebWindowController::Open(FBLoginDelegate& delegate)
{
    m_window.window().SetDelegate(this);
    m_window.window().MakeKeyAndOrderFront();
    m_delegate = &delegate;
    delegate.setWebWindow(&m_window);
    m_window.webView().SetDelegate(&delegate);
    FBLoginDelegate* tokenHolder = &delegate;
    // masked reads the held tokens each time an address is displayed, so a token set after opening
    // is hidden as well.
    m_window.webView().SetAddressDisplay([tokenHolder](const std::string& address) {
        return tokenHolder->masked(address);
    });
    if (m_appDelegate != nullptr)
        m_window.setStartupLabel(m_appDelegate->startupLabelText());
}

void WebWindowController::login(FBLoginDelegate& delegate)
{
    Open(delegate);
    if (m_appDelegate != nullptr)
        m_window.login(m_appDelegate->endpoints());
}

void WebWindowController::logout(FBLoginDelegate& delegate)
{
    Open(delegate);
    if (m_appDelegate != nullptr)
        m_window.logout(m_appDelegate->endpoints(), delegate.accessToken());
}

void WebWindowController::close()
{
    indirectClose = true;
    m_window.window().Close();
}

bool WebWindowController::WindowShouldClose(cocoa::LoginWindow&)
{
    // A close request is answered as a logout. fbLoggedOut closes the controller itself, and
    // returning true lets the close go on.
    if (m_appDelegate != nullptr)
        m_appDelegate->fbLoggedOut();
    return true;
}

void WebWindowController::WindowWillClose(cocoa::LoginWindow&)
{
    // Only the first will-close notice acts; any later one is ignored.
    if (m_willCloseDone)
        return;
    m_willCloseDone = true;
    if (!indirectClose && m_appDelegate != nullptr)
        m_appDelegate->fbCancelLogin();
    // The mark is cleared so that it covers only this one close.
    indirectClose = false;
}
