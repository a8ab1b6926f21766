#pragma once
// The person's stream, shared by the progress line and everything else the program
// says there. On a terminal the progress line is redrawn in place; elsewhere it is
// written once per change of its status. Whatever else is said first ends the line.
// Any thread.

#include <cstdio>
#include <mutex>
#include <string>

class CTerminalLine {
public:
    CTerminalLine(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

    // `line` is the whole progress line, `status` its part that decides, off a
    // terminal, whether it is written again.
    void Redraw(const std::string& line, const std::string& status);
    // Ends a progress line that is open, so what follows starts on a line of its own.
    void End();
    // Ends the progress line, then writes `text` and a line end.
    void Print(const std::string& text);
    // Ends the progress line, then writes `text` and leaves the line open (a question).
    void Prompt(const std::string& text);
    // Closes the question's line: with `text` (the answer given for the person), or
    // with nothing when the person typed the answer and its line end.
    void Answer(const std::string& text);

    bool IsTerminal() const { return m_terminal; }

private:
    void EndLocked();

    std::FILE* m_out;
    const bool m_terminal;
    std::mutex m_mutex;
    bool m_open = false;    // a progress line is drawn without its line end
    bool m_prompt = false;  // a question waits on its line
    std::size_t m_drawnWidth = 0;
    std::string m_lastStatus;
    bool m_anyStatus = false;
};
