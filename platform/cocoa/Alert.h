#pragma once
// NSAlert: a message with buttons, run modally or shown as a sheet on a window. Here
// it shows on the UiSink, which answers it (a sink nobody can answer takes the first button).

#include <string>
#include <vector>

#include "Controls.h"
#include "UiSink.h"

namespace cocoa {

enum class AlertStyle { Informational, Warning, Critical };

class Alert {
public:
    explicit Alert(UiSink& ui) : m_ui(ui) {}

    std::string messageText;
    std::string informativeText;
    AlertStyle style = AlertStyle::Warning;
    void AddButton(const std::string& title) { m_buttons.push_back(title); }

    // Asks as "alert"; the index of the button that answered (0, the first), or
    // kModalResponseAbort when the question was broken off.
    int RunModal();
    // Shows as "sheet" on the window and returns at once.
    void BeginSheetModalForWindow(const Window& window);

private:
    Json::Value Fields() const;

    UiSink& m_ui;
    std::vector<std::string> m_buttons;
};

}  // namespace cocoa
