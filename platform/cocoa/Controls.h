#pragma once
// The few controls a nib gives the system: a window (title, front, close), a text
// field (text, hidden) and a menu item (title). Each change shows on the UiSink.

#include <functional>
#include <string>

#include "UiSink.h"

namespace cocoa {

class Window {
public:
    Window(UiSink& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }
    void MakeKeyAndOrderFront();
    void Center();
    // Closing shows once and then calls the close handler (the application ends when
    // its last window closes); a closed window stays closed.
    void Close();
    // As the user's close button: closes unless the should-close handler says not now
    // (its owner then closes the window later).
    void PerformClose();
    void SetShouldCloseHandler(std::function<bool()> handler) { m_shouldClose = std::move(handler); }
    bool IsClosed() const { return m_closed; }
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    const std::string& Name() const { return m_name; }

private:
    UiSink& m_ui;
    std::string m_name;
    std::string m_title;
    bool m_closed = false;
    std::function<void()> m_onClose;
    std::function<bool()> m_shouldClose;
};

class TextField {
public:
    TextField(UiSink& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

    void SetStringValue(const std::string& text);
    const std::string& StringValue() const { return m_text; }
    void SetHidden(bool hidden);
    bool IsHidden() const { return m_hidden; }

private:
    UiSink& m_ui;
    std::string m_name;
    std::string m_text;
    bool m_hidden = false;
};

class MenuItem {
public:
    MenuItem(UiSink& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }

private:
    UiSink& m_ui;
    std::string m_name;
    std::string m_title;
};

}  // namespace cocoa
