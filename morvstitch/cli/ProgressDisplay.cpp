/*
 * Draws stitch progress either as a bar rewritten with '\r' or as one line per change. m_shown
 * starts at -1, so the first Show always prints. Finish closes an open bar line.
 */
#include "ProgressDisplay.h"

#include <algorithm>
#include <string>

namespace {
constexpr int kBarWidth = 40;
}

void CProgressDisplay::Show(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_shown)
        return;
    m_shown = percent;
    if (m_terminal) {
        // For 57 percent, 57 * 40 / 100 = 22 '#' and 18 '.'.
        const int filled = percent * kBarWidth / 100;
        const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
        std::fprintf(m_out, "\r[%s] %3d%%", bar.c_str(), percent);
        m_lineOpen = true;
    } else {
        std::fprintf(m_out, "progress %d%%\n", percent);
    }
    std::fflush(m_out);
}

void CProgressDisplay::Finish()
{
    if (m_lineOpen)
        std::fputc('\n', m_out);
    m_lineOpen = false;
    std::fflush(m_out);
}
