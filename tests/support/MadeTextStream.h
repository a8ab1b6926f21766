#pragma once
// A stream whose text is made as it is read: a head, a run of one byte, then a tail. A
// test can hand a reader a line of many megabytes without holding it itself.

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>

class MadeTextBuffer : public std::streambuf {
public:
    MadeTextBuffer(const std::string& head, char repeated, std::size_t count, const std::string& tail)
        : m_repeated(repeated), m_left(count), m_head(head), m_tail(tail)
    {
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        std::size_t size = 0;
        if (m_headAt < m_head.size()) {
            size = std::min(m_head.size() - m_headAt, sizeof m_piece);
            std::memcpy(m_piece, m_head.data() + m_headAt, size);
            m_headAt += size;
        } else if (m_left > 0) {
            size = std::min(m_left, sizeof m_piece);
            std::memset(m_piece, m_repeated, size);
            m_left -= size;
        } else {
            size = std::min(m_tail.size() - m_tailAt, sizeof m_piece);
            std::memcpy(m_piece, m_tail.data() + m_tailAt, size);
            m_tailAt += size;
        }
        if (size == 0)
            return traits_type::eof();
        setg(m_piece, m_piece, m_piece + size);
        return traits_type::to_int_type(*gptr());
    }

private:
    char m_repeated;
    std::size_t m_left;
    std::string m_head;
    std::size_t m_headAt = 0;
    std::string m_tail;
    std::size_t m_tailAt = 0;
    char m_piece[64 * 1024];
};

class MadeTextStream : public std::istream {
public:
    MadeTextStream(const std::string& head, char repeated, std::size_t count, const std::string& tail)
        : std::istream(nullptr), m_buffer(head, repeated, count, tail)
    {
        rdbuf(&m_buffer);
    }

private:
    MadeTextBuffer m_buffer;
};
