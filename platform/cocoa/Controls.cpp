/*
 * Each control keeps its own state and reports every change to the UiSink under its name. Window
 * actions share the "window" kind and are told apart by "action".
 */
#include "Controls.h"

namespace cocoa {

void Window::SetTitle(const std::string& title)
{
    m_title = title;
    Json::Value fields;
    fields["window"] = m_name;
    fields["title"] = title;
    m_ui.Show("title", fields);
}

void Window::MakeKeyAndOrderFront()
{
    Json::Value fields;
    fields["window"] = m_name;
    fields["action"] = "front";
    m_ui.Show("window", fields);
}

void Window::Center()
{
    Json::Value fields;
    fields["window"] = m_name;
    fields["action"] = "center";
    m_ui.Show("window", fields);
}

void Window::PerformClose()
{
    // A should-close handler that returns false leaves the window open; with no handler set, the
    // window closes.
    if (m_closed || (m_shouldClose && !m_shouldClose()))
        return;
    Close();
}

void Window::Close()
{
    if (m_closed)
        return;
    // The window is marked closed before showing and calling the handler, so a handler that closes
    // it again returns at once.
    m_closed = true;
    Json::Value fields;
    fields["window"] = m_name;
    fields["action"] = "close";
    m_ui.Show("window", fields);
    if (m_onClose)
        m_onClose();
}

void TextField::SetStringValue(const std::string& text)
{
    m_text = text;
    Json::Value fields;
    fields["field"] = m_name;
    fields["text"] = text;
    m_ui.Show("label", fields);
}

// Hiding sends only the hidden flag, not the text.
void TextField::SetHidden(bool hidden)
{
    m_hidden = hidden;
    Json::Value fields;
    fields["field"] = m_name;
    fields["hidden"] = hidden;
    m_ui.Show("label", fields);
}

void MenuItem::SetTitle(const std::string& title)
{
    m_title = title;
    Json::Value fields;
    fields["item"] = m_name;
    fields["title"] = title;
    m_ui.Show("menu", fields);
}

}  // namespace cocoa
