#pragma once
// Gathers the pieces of one reply until the terminator comes. The test is made on
// bytes, so a terminator or a character split between pieces is found all the same.
// The reply ends at its first terminator (no JSON text holds one): whatever follows it
// answers no request, and is kept apart as the rest.

#include <algorithm>
#include <cstddef>
#include <string>

class ReplyAssembler {
public:
    explicit ReplyAssembler(std::string terminator) : m_terminator(std::move(terminator)) {}

    void append(const char* piece, std::size_t size)
    {
        if (complete())
            return;
        // Only where a terminator could end: a long reply read in small pieces is
        // searched once, not again with every piece.
        const std::size_t from = m_bytes.size() >= m_terminator.size() ? m_bytes.size() - m_terminator.size() + 1 : 0;
        m_bytes.append(piece, size);
        m_end = m_bytes.find(m_terminator, from);
    }
    bool complete() const { return m_end != std::string::npos; }
    // The bytes before the terminator; call once complete.
    std::string take_reply() { return m_bytes.substr(0, m_end); }
    // The bytes after the terminator; call once complete.
    std::string take_rest() { return m_bytes.substr(std::min(m_bytes.size(), m_end + m_terminator.size())); }

private:
    std::string m_terminator;
    std::string m_bytes;
    std::size_t m_end = std::string::npos;
};
