/*
 * Answers the program's alerts on a terminal. Show prints one-button alerts. Ask resolves a
 * question in a fixed order: an abort if already interrupted, then a configured answer for that
 * message or for all messages, then lines typed on a terminal input until one names a button, and
 * finally the refusing button. ReadLine polls the input in short slices so that an interrupt is
 * noticed while it waits. Every path that picks a button closes the prompt with Answer, while an
 * interrupt during the wait closes it with End.
 */
#include "TerminalAlerts.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "TrimBlanks.h"

namespace {

constexpr int kPollMilliseconds = 50;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "No", where there is one; else the last button, the one that does least.
int RefusingButton(const Json::Value& buttons)
{
    for (Json::ArrayIndex i = 0; i < buttons.size(); ++i)
        if (buttons[i].asString() == "No")
            return static_cast<int>(i);
    // With no buttons this returns 0; Ask only calls it with two buttons or more.
    return buttons.empty() ? 0 : static_cast<int>(buttons.size()) - 1;
}

}  // namespace

CTerminalAlerts::CTerminalAlerts(CTerminalLine& line, AlertAnswers answers, int input, bool inputIsTerminal,
                                 std::function<bool()> interrupted)
    : m_line(line),
      m_answers(std::move(answers)),
      m_input(input),
      m_inputIsTerminal(inputIsTerminal),
      m_interrupted(std::move(interrupted))
{
}

void CTerminalAlerts::Show(const std::string& kind, const Json::Value& fields)
{
    if (kind != "alert" && kind != "sheet")
        return;  // the workspace's openings: the program says itself what went wrong
    const std::string message = fields["message"].asString();
    const std::string informative = fields["informative"].asString();
    // Printed as "message: informative", or as the message alone when there is no informative
    // text.
    m_line.Print(informative.empty() ? message : message + ": " + informative);
}

int CTerminalAlerts::Ask(const std::string& kind, const Json::Value& fields)
{
    const Json::Value& buttons = fields["buttons"];
    // Fewer than two buttons is no question: it is printed and button 0 is returned without
    // waiting.
    if (buttons.size() < 2) {
        Show(kind, fields);
        return 0;
    }
    if (Interrupted())
        return cocoa::kModalResponseAbort;
    m_line.Prompt(QuestionText(fields));
    const auto given = m_answers.byMessage.find(fields["message"].asString());
    std::string answer = given != m_answers.byMessage.end() ? given->second : m_answers.all;
    // A configured answer that names no button counts as none; for example, "Maybe" against
    // [Yes/No] gives -1, so the terminal is asked or the refusal is used.
    int button = answer.empty() ? -1 : ButtonNamed(buttons, answer);
    if (button < 0 && m_inputIsTerminal) {
        std::string typed;
        // Each typed line that names no button puts the question again; the loop ends only on a
        // match, at the end of input, or on an interrupt.
        while (ReadLine(typed)) {
            m_line.Answer("");  // the person's own line end closed the question's line
            button = ButtonNamed(buttons, typed);
            if (button >= 0)
                return button;
            m_line.Prompt(QuestionText(fields));
        }
        if (Interrupted()) {
            m_line.End();  // the question's line, left without an answer
            return cocoa::kModalResponseAbort;
        }
    }
    // Reached with no terminal input, at the end of input, or when a given answer matched nothing;
    // the refusal is chosen, e.g. "No" in [Yes/No].
    if (button < 0)
        button = RefusingButton(buttons);
    // What the program answered, on the question's line.
    m_line.Answer(buttons[button].asString());
    return button;
}

std::string CTerminalAlerts::QuestionText(const Json::Value& fields)
{
    std::string text = fields["message"].asString();
    const std::string informative = fields["informative"].asString();
    if (!informative.empty())
        text += ": " + informative;
    text += " [";
    for (Json::ArrayIndex i = 0; i < fields["buttons"].size(); ++i)
        text += (i ? "/" : "") + fields["buttons"][i].asString();
    return text + "] ";
}

int CTerminalAlerts::ButtonNamed(const Json::Value& buttons, const std::string& typed)
{
    // The typed text is passed through TrimBlanks and lowered, then matched as a prefix of each
    // button in order, so "y" picks "Yes"; the first button that starts that way wins, and an
    // empty line matches nothing.
    const std::string wanted = Lower(TrimBlanks(typed));
    if (wanted.empty())
        return -1;
    for (Json::ArrayIndex i = 0; i < buttons.size(); ++i)
        if (Lower(buttons[i].asString()).rfind(wanted, 0) == 0)
            return static_cast<int>(i);
    return -1;
}

bool CTerminalAlerts::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        if (Interrupted())
            return false;
        pollfd ready{m_input, POLLIN, 0};
        // The 50 ms poll limits how long an interrupt goes unseen; EINTR and timeouts loop back to
        // the interrupt check.
        const int polled = ::poll(&ready, 1, kPollMilliseconds);
        if (polled < 0 && errno != EINTR)
            return false;  // an input that cannot be watched answers nothing
        if (polled <= 0)
            continue;
        char c = 0;
        // One byte is read at a time, so nothing past the line end is taken from the input.
        const ssize_t got = ::read(m_input, &c, 1);
        if (got <= 0)
            return false;  // the end of the input answers nothing
        if (c == '\n')
            return true;
        line += c;
    }
}
