/*
 * Serializes all writes to the person's stream under one mutex and tracks whether a progress line
 * or a question is left open without its line end. Every other kind of output first calls
 * EndLocked, which closes whatever is open. Redraw calls it only for an open question, because on
 * a terminal it overwrites its own line with a carriage return.
 */
#include "TerminalLine.h"

void CTerminalLine::Redraw(const std::string& line, const std::string& status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_prompt)
        EndLocked();
    if (m_terminal) {
        // Blanks over what a longer line before left standing.
        const std::size_t pad = m_drawnWidth > line.size() ? m_drawnWidth - line.size() : 0;
        std::fprintf(m_out, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
        m_drawnWidth = line.size();
        m_open = true;
    } else {
        // Off a terminal a line is written only when its status changes, so a log gets one line
        // per status rather than one per report.
        if (m_anyStatus && status == m_lastStatus)
            return;
        std::fprintf(m_out, "%s\n", line.c_str());
    }
    m_lastStatus = status;
    m_anyStatus = true;
    std::fflush(m_out);
}

void CTerminalLine::End()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EndLocked();
}

void CTerminalLine::Print(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EndLocked();
    std::fprintf(m_out, "%s\n", text.c_str());
    std::fflush(m_out);
}

void CTerminalLine::Prompt(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EndLocked();
    std::fputs(text.c_str(), m_out);
    m_prompt = true;
    std::fflush(m_out);
}

void CTerminalLine::Answer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_prompt && !text.empty())
        std::fprintf(m_out, "%s\n", text.c_str());
    m_prompt = false;
    std::fflush(m_out);
}

void CTerminalLine::EndLocked()
{
    if (m_open || m_prompt)
        std::fputc('\n', m_out);
    m_open = false;
    m_prompt = false;
    m_drawnWidth = 0;
    // A status written again after other words is news to a reader of the log.
    m_anyStatus = false;
    std::fflush(m_out);
}
