#pragma once
// NSOpenPanel run modally. The user's answers come queued beforehand (a path, or a
// cancel); with none queued the panel is cancelled. A path the panel could not offer
// (a file when only folders may be chosen, or nothing at all there) cancels it too.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "UiSink.h"

namespace cocoa {

class PanelAnswers {
public:
    // nullopt: the user cancels. Any thread.
    void Queue(std::optional<std::string> path);
    std::optional<std::string> Next();

private:
    std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_answers;
};

class OpenPanel {
public:
    enum Response { Cancel = 0, OK = 1 };

    OpenPanel(UiSink& ui, PanelAnswers& answers) : m_ui(ui), m_answers(answers) {}

    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;

    // Shows as "openPanel" with the outcome.
    Response RunModal();
    // The chosen paths after OK.
    const std::vector<std::string>& Urls() const { return m_chosen; }

private:
    UiSink& m_ui;
    PanelAnswers& m_answers;
    std::vector<std::string> m_chosen;
};

}  // namespace cocoa
