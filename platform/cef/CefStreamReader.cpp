/*
 * Builds stream readers over a read handler, a file or a copy of some bytes. Each reader forwards
 * Read, Seek, Tell and Eof to what it wraps. Bytes are copied into an OwnedBytes object whose
 * pointer and size go to the byte handler together with the object itself. ReadWholeStream drains
 * any reader into one string.
 */
#include "CefStreamReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cef {
namespace {

// The bytes a reader made with CreateForData keeps.
class OwnedBytes : public virtual CefBase {
public:
    OwnedBytes(const void* data, std::size_t size)
        : bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size)
    {
    }
    const std::vector<unsigned char> bytes;
};

class HandlerReader : public CefStreamReader {
public:
    explicit HandlerReader(CefRefPtr<CefReadHandler> handler) : m_handler(handler) {}
    std::size_t Read(void* ptr, std::size_t size, std::size_t n) override { return m_handler->Read(ptr, size, n); }
    int Seek(std::int64_t offset, int whence) override { return m_handler->Seek(offset, whence); }
    std::int64_t Tell() override { return m_handler->Tell(); }
    int Eof() override { return m_handler->Eof(); }

private:
    CefRefPtr<CefReadHandler> m_handler;
};

class FileReader : public CefStreamReader {
public:
    explicit FileReader(std::FILE* file) : m_file(file) {}
    // The reader owns the file, which is closed once, when the reader is destroyed.
    ~FileReader() override { std::fclose(m_file); }
    std::size_t Read(void* ptr, std::size_t size, std::size_t n) override { return std::fread(ptr, size, n, m_file); }
    int Seek(std::int64_t offset, int whence) override { return std::fseek(m_file, static_cast<long>(offset), whence); }
    std::int64_t Tell() override { return std::ftell(m_file); }
    int Eof() override { return std::feof(m_file); }

private:
    std::FILE* m_file;
};

}  // namespace

std::size_t CefByteReadHandler::Read(void* ptr, std::size_t size, std::size_t n)
{
    if (size == 0 || ptr == nullptr)
        return 0;
    // Only whole items are read: with 10 bytes left and size 4, two items (8 bytes) are copied and
    // 2 bytes stay for a later read.
    const std::size_t items = std::min(n, (m_size - m_offset) / size);
    std::memcpy(ptr, m_bytes + m_offset, items * size);
    m_offset += items * size;
    return items;
}

int CefByteReadHandler::Seek(std::int64_t offset, int whence)
{
    // Any whence other than SEEK_SET or SEEK_CUR counts from the end.
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(m_offset)
                                                   : static_cast<std::int64_t>(m_size);
    // The target must stay within 0..size, and seeking exactly to the end is allowed; a refused
    // seek leaves the offset as it was.
    if (base + offset < 0 || base + offset > static_cast<std::int64_t>(m_size))
        return -1;
    m_offset = static_cast<std::size_t>(base + offset);
    return 0;
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(const void* data, std::size_t size)
{
    // Null data with size 0 still gives an empty reader; null data with a size gives no reader.
    if (data == nullptr && size != 0)
        return nullptr;
    CefRefPtr<OwnedBytes> copy = new OwnedBytes(data, size);
    // The handler reads from the copy's own bytes, so the caller's buffer may go away once this
    // returns.
    return CreateForHandler(new CefByteReadHandler(copy->bytes.data(), copy->bytes.size(), copy.get()));
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(CefRefPtr<CefReadHandler> handler)
{
    return handler ? new HandlerReader(handler) : nullptr;
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& fileName)
{
    // Opened in binary mode, so line endings are not changed; a file that cannot be opened gives
    // null.
    std::FILE* file = std::fopen(fileName.ToString().c_str(), "rb");
    return file ? new FileReader(file) : nullptr;
}

std::string ReadWholeStream(CefRefPtr<CefStreamReader> stream)
{
    std::string all;
    char buffer[4096];
    while (stream) {
        // Items are one byte each, so the count is the byte count; a null stream gives an empty
        // string.
        const std::size_t got = stream->Read(buffer, 1, sizeof(buffer));
        if (got == 0)
            break;
        all.append(buffer, got);
    }
    return all;
}

}  // namespace cef
