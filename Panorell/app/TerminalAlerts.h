#pragma once
// Panorell's alerts on a terminal: an alert with one button is printed; a question
// goes to the person's stream and takes its answer from the options first (a given
// answer for questions of one message, then one for all), else from standard input
// when that is a terminal, else "No". Ctrl-C, before or while a question waits, breaks
// it off: no answer is given (kModalResponseAbort) and none is printed.

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "TerminalLine.h"
#include "UiSink.h"

struct AlertAnswers {
    std::map<std::string, std::string> byMessage;  // "File Exists" -> "Yes"
    std::string all;                               // "Yes", "No", or empty: ask
};

class CTerminalAlerts final : public cocoa::UiSink {
public:
    // `input` is read for answers when `inputIsTerminal`; `interrupted` is asked before
    // a question and polled while it waits.
    CTerminalAlerts(CTerminalLine& line, AlertAnswers answers, int input, bool inputIsTerminal,
                    std::function<bool()> interrupted);

    void Show(const std::string& kind, const Json::Value& fields) override;
    int Ask(const std::string& kind, const Json::Value& fields) override;

    // The question's text as it is put: "message: informative [Yes/No] ".
    static std::string QuestionText(const Json::Value& fields);
    // The button a typed line names (by its first letters, in any case); -1 for none.
    static int ButtonNamed(const Json::Value& buttons, const std::string& typed);

private:
    // One line from the input; false at its end or on Ctrl-C.
    bool ReadLine(std::string& line);
    bool Interrupted() const { return m_interrupted && m_interrupted(); }

    CTerminalLine& m_line;
    AlertAnswers m_answers;
    int m_input;
    bool m_inputIsTerminal;
    std::function<bool()> m_interrupted;
};
