#pragma once
// A stream to read from: bytes in memory (read in place, not copied) or a file.

#include "CefBase.h"
#include "CefString.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace cef {

// Reads for a stream made with CreateForHandler (bytes read in place, for example).
class CefReadHandler : public virtual CefBase {
public:
    virtual std::size_t Read(void* ptr, std::size_t size, std::size_t n) = 0;
    virtual int Seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t Tell() = 0;
    virtual int Eof() = 0;
};

// Reads an array of bytes in place; the source, when given, is kept alive with it.
class CefByteReadHandler : public CefReadHandler {
public:
    CefByteReadHandler(const unsigned char* bytes, std::size_t size, CefRefPtr<CefBase> source)
        : m_bytes(bytes), m_size(size), m_source(source)
    {
    }
    std::size_t Read(void* ptr, std::size_t size, std::size_t n) override;
    int Seek(std::int64_t offset, int whence) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(m_offset); }
    int Eof() override { return m_offset >= m_size ? 1 : 0; }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_offset = 0;
    CefRefPtr<CefBase> m_source;
};

class CefStreamReader : public virtual CefBase {
public:
    // The reader keeps its own copy of the bytes.
    static CefRefPtr<CefStreamReader> CreateForData(const void* data, std::size_t size);
    static CefRefPtr<CefStreamReader> CreateForHandler(CefRefPtr<CefReadHandler> handler);
    // Null when the file cannot be opened.
    static CefRefPtr<CefStreamReader> CreateForFile(const CefString& fileName);

    // Reads up to n items of size bytes; returns the number of items read.
    virtual std::size_t Read(void* ptr, std::size_t size, std::size_t n) = 0;
    // whence as for fseek; 0 on success.
    virtual int Seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t Tell() = 0;
    virtual int Eof() = 0;
};

// The whole rest of a stream.
std::string ReadWholeStream(CefRefPtr<CefStreamReader> stream);

}  // namespace cef
