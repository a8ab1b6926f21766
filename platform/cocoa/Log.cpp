#include "Log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cocoa {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& CurrentSink()
{
    static LogSink sink;
    return sink;
}

void WriteToStandardError(const std::string& line)
{
    const std::string text = line + "\n";
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (CurrentSink())
        CurrentSink()(line);
    else
        WriteToStandardError(line);
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

ScopedLogRecorder::ScopedLogRecorder()
{
    m_previous = SetLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    });
}

ScopedLogRecorder::~ScopedLogRecorder()
{
    SetLogSink(std::move(m_previous));
}

std::vector<std::string> ScopedLogRecorder::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool ScopedLogRecorder::Contains(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

}  // namespace cocoa
