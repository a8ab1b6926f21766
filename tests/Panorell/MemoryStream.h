/*
 * Wraps POSIX open_memstream so that stdio writes land in a growing malloc'd buffer. Text flushes
 * first, because the buffer pointer and size are updated only on fflush or fclose. The destructor
 * closes the stream before freeing that buffer, and copying is deleted so that one FILE is closed
 * only once.
 */
#pragma once
// A stdio stream whose text a test can read back.

#include <cstdio>
#include <cstdlib>
#include <string>

class CMemoryStream {
public:
    CMemoryStream() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~CMemoryStream()
    {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    std::FILE* File() const { return m_file; }
    std::string Text()
    {
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};
