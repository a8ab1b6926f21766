/*
 * Sends each thread's log text through a thread-local PendingLine, which writes finished lines to
 * standard error and holds back an unfinished tail. EngineLogf, EngineLogText and the per-thread
 * stream all feed that same PendingLine, so their pieces join one line. An EngineLogCapture makes
 * a string the line's destination for as long as it lives and restores the previous destination
 * when destroyed, so captures nest and must end in reverse order.
 */
#include "EngineLog.h"

#include "WholeWrite.h"

#include <cstdarg>
#include <cstdio>
#include <streambuf>
#include <unistd.h>

namespace {

// Text of this thread not yet written: at most one unfinished line once Flush ran.
class PendingLine {
public:
    // This runs at thread exit, so a thread's last unfinished line still goes out, ended with a
    // newline.
    ~PendingLine() { EndLine(); }

    void Add(const char* data, size_t size)
    {
        // While a capture is active, text skips m_text, so nothing is written and any earlier
        // unfinished text stays pending.
        if (m_capture != nullptr) {
            m_capture->append(data, size);
            return;
        }
        m_text.append(data, size);
        // With "a\nb\nc" pending, "a\nb\n" goes out in one write and "c" waits.
        const size_t end = m_text.rfind('\n');
        if (end == std::string::npos)
            return;
        // Every finished line at once: still whole lines, and one write.
        if (end + 1 == m_text.size()) {
            WriteWhole(STDERR_FILENO, m_text);
            m_text.clear();
        } else {
            WriteWhole(STDERR_FILENO, m_text.substr(0, end + 1));
            m_text.erase(0, end + 1);
        }
    }

    void EndLine()
    {
        if (!m_text.empty())
            Add("\n", 1);
    }

    // Where the thread's text goes instead, while a capture lives; the one before.
    std::string* Capture(std::string* into)
    {
        std::string* previous = m_capture;
        m_capture = into;
        return previous;
    }

private:
    std::string m_text;
    std::string* m_capture = nullptr;
};

PendingLine& ThisThreadsLine()
{
    thread_local PendingLine line;
    return line;
}

class PendingLineBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char ch = traits_type::to_char_type(c);
            ThisThreadsLine().Add(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        ThisThreadsLine().Add(data, static_cast<size_t>(size));
        return size;
    }
};

}  // namespace

void EngineLogf(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // vsnprintf returns the full length even when it truncates, and this call uses up args, so the
    // copy is kept for a second pass.
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        ThisThreadsLine().Add(small, static_cast<size_t>(length));
    } else {
        // A 600-character message needs 601 bytes, because vsnprintf also writes a terminator;
        // only the 600 characters are logged.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        ThisThreadsLine().Add(text.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

void EngineLogText(const std::string& text) { ThisThreadsLine().Add(text.data(), text.size()); }

std::ostream& EngineLogStream()
{
    // The buffer sets no put area, so every character goes straight to overflow or xsputn and on
    // to this thread's line.
    thread_local PendingLineBuffer buffer;
    thread_local std::ostream stream(&buffer);
    return stream;
}

void EngineLogEndLine() { ThisThreadsLine().EndLine(); }

EngineLogCapture::EngineLogCapture() : m_previous(ThisThreadsLine().Capture(&m_text)) {}

EngineLogCapture::~EngineLogCapture() { ThisThreadsLine().Capture(m_previous); }

std::string EngineLogCapture::Take()
{
    std::string text;
    text.swap(m_text);
    return text;
}
