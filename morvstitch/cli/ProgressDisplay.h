#pragma once
// Progress of a stitch for a person: a bar redrawn in place on a terminal, plain
// lines otherwise. Never shows more than 100 percent, though the engine's reports
// may add up to more.

#include <cstdio>

class CProgressDisplay {
public:
    CProgressDisplay(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

    // Shows the percentage when it differs from the one shown last.
    void Show(int percent);

    // Ends a bar's line so that later messages start on a line of their own.
    void Finish();

private:
    std::FILE* m_out;
    bool m_terminal;
    int m_shown = -1;
    bool m_lineOpen = false;
};
