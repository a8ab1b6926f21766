#pragma once
// Gathers the pieces of one reply until everything read so far ends with the
// terminator. The test is made on bytes, so a terminator or a character split between
// pieces is found all the same, and bytes after a terminator keep the reply open.

#include <cstddef>
#include <string>

class ReplyAssembler {
public:
    explicit ReplyAssembler(std::string terminator) : m_terminator(std::move(terminator)) {}

    void append(const char* piece, std::size_t size) { m_bytes.append(piece, size); }
    bool complete() const
    {
        return m_bytes.size() >= m_terminator.size() &&
               m_bytes.compare(m_bytes.size() - m_terminator.size(), m_terminator.size(), m_terminator) == 0;
    }
    // The bytes before the terminator; call once complete.
    std::string take_reply()
    {
        m_bytes.resize(m_bytes.size() - m_terminator.size());
        return std::move(m_bytes);
    }

private:
    std::string m_terminator;
    std::string m_bytes;
};
