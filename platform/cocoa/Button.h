#pragma once
// NSButton as the system uses it: a push button it enables and disables. Each change
// shows on the UiSink.

#include <string>

#include "UiSink.h"

namespace cocoa {

class Button {
public:
    Button(UiSink& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

private:
    UiSink& m_ui;
    std::string m_name;
    bool m_enabled = true;
};

}  // namespace cocoa
