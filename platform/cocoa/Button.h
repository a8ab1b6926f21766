#pragma once
// NSButton as the system uses it: a title and whether it can be pressed. Each change
// shows its whole state as "button" with the button's name.

#include <string>

#include "UiSink.h"

namespace cocoa {

class Button {
public:
    Button(UiSink& ui, std::string name, std::string title = "")
        : m_ui(ui), m_name(std::move(name)), m_title(std::move(title))
    {
    }

    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

private:
    void ShowState();

    UiSink& m_ui;
    std::string m_name;
    std::string m_title;
    bool m_enabled = true;
};

}  // namespace cocoa
