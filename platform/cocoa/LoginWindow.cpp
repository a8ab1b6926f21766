/*
 * LoginWindow shows each action as one line of its kind through the UiSink and tracks three flags:
 * opened, visible and closed. Once closed, it ignores every action except SetStartupLabel. Close
 * clears the web view's delegate before it tells the window delegate. Because of that, page events
 * that come after the close no longer reach the login code. PlayLoginNavigation turns event names
 * into the matching web view or window call.
 */
#include "LoginWindow.h"

namespace cocoa {

// The web view gets the same sink and kind, so its "load" lines appear under the window's kind.
LoginWindow::LoginWindow(UiSink& ui, std::string kind) : m_ui(ui), m_kind(kind), m_webView(ui, kind) {}

void LoginWindow::Show(const char* action, const char* field, const std::string& value)
{
    Json::Value fields;
    fields["action"] = action;
    // With no field name, the line carries only the action.
    if (field != nullptr)
        fields[field] = value;
    m_ui.Show(m_kind, fields);
}

void LoginWindow::MakeKeyAndOrderFront()
{
    if (m_closed)
        return;
    // The first call shows "open" and every later one "front", even after an OrderOut.
    Show(m_opened ? "front" : "open");
    m_opened = true;
    m_visible = true;
}

void LoginWindow::Center()
{
    if (!m_closed)
        Show("center");
}

void LoginWindow::SetStartupLabel(const std::string& text) { Show("label", "text", text); }

void LoginWindow::RunModal()
{
    if (m_closed)
        return;
    m_visible = true;
    Show("runModal");
}

void LoginWindow::StopModal()
{
    if (!m_closed)
        Show("stopModal");
}

void LoginWindow::OrderOut()
{
    // Only a visible window hides, so a second OrderOut shows nothing.
    if (m_closed || !m_visible)
        return;
    m_visible = false;
    Show("orderOut");
}

void LoginWindow::PerformClose()
{
    if (m_closed)
        return;
    // With no delegate the close button always closes.
    if (m_delegate && !m_delegate->WindowShouldClose(*this))
        return;
    Close();
}

void LoginWindow::Close()
{
    if (m_closed)
        return;
    // Marked closed first, so a delegate that closes again from WindowWillClose returns at once
    // and WindowWillClose is heard only once.
    m_closed = true;
    m_webView.SetDelegate(nullptr);
    Show("close");
    if (m_delegate)
        m_delegate->WindowWillClose(*this);
}

std::string PlayLoginNavigation(LoginWindow& window, const std::string& event, const std::string& url)
{
    // Refused before touching the view, whose delegate a close has already removed.
    if (window.IsClosed())
        return "the login window is closed";
    LoginWebView& view = window.WebView();
    if (event == "login.serverRedirect")
        view.ServerRedirect(url);
    else if (event == "login.clientRedirect")
        view.ClientRedirect(url);
    else if (event == "login.finishLoad")
        view.FinishLoad(url);
    else if (event == "login.willCloseFrame")
        view.CloseFrame(url);
    else if (event == "login.title")
        view.ReceiveTitle(url);
    else if (event == "login.userClose")
        window.PerformClose();
    else
        return "unknown login event " + event;
    // An empty text means the event was played.
    return "";
}

}  // namespace cocoa
