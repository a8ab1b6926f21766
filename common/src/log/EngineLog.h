#pragma once
// The engine's log: what the engine reports on standard error (the terminal, a
// shell's console.log or the results folder's log.txt). Each thread gathers its own
// line, the time stamp included, and the line goes out whole once it ends, so lines
// of the stitch thread, its workers and the shell's own log never run into each other.

#include <ostream>
#include <string>

// printf-like; the text joins the calling thread's line.
void EngineLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EngineLogText(const std::string& text);
// The calling thread's stream into its line.
std::ostream& EngineLogStream();
// Ends the calling thread's unfinished line, if any, so that it is not lost or
// joined to a later run's first line.
void EngineLogEndLine();

// Gathers what the calling thread logs while it lives instead of writing it, so that
// the body of a parallel loop can hand its lines over to be written in index order.
class EngineLogCapture {
public:
    EngineLogCapture();
    ~EngineLogCapture();
    EngineLogCapture(const EngineLogCapture&) = delete;
    EngineLogCapture& operator=(const EngineLogCapture&) = delete;
    // What was logged so far, unfinished line included; the capture starts afresh.
    std::string Take();

private:
    std::string m_text;
    std::string* m_previous;
};

// Ends the calling thread's unfinished line when it goes out of scope: a run's log
// ends whole, whatever ends the run.
class EngineLogLineScope {
public:
    EngineLogLineScope() = default;
    ~EngineLogLineScope() { EngineLogEndLine(); }
    EngineLogLineScope(const EngineLogLineScope&) = delete;
    EngineLogLineScope& operator=(const EngineLogLineScope&) = delete;
};
