/*
 * Sends each logged line either to the installed sink or, with none, to standard error, with one
 * mutex around both the choice and the write. SetLogSink swaps the sink under that same mutex and
 * hands back the earlier one. ScopedLogRecorder installs a sink that records lines while it lives
 * and puts the earlier sink back when destroyed.
 */
#include "Log.h"

#include "WholeWrite.h"

#include <unistd.h>

#include <algorithm>

namespace cocoa {
namespace {

// A function-local static, so the mutex exists on the first call to Log whatever order static
// objects are built in.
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
    // The newline is joined to the line before the single whole write, so no other thread's output
    // can fall between a line and its end.
    WriteWhole(STDERR_FILENO, line + "\n");
}

}  // namespace

void Log(const std::string& line)
{
    // The sink runs with this lock held, so lines reach it one at a time, and a sink must not call
    // Log or SetLogSink itself.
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
        // m_mutex guards the lines against readers on other threads; the writer already holds the
        // sink lock.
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
