#pragma once
// NSLog: one line per call on standard error, written whole even when threads log at once.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cocoa {

void Log(const std::string& line);

using LogSink = std::function<void(const std::string& line)>;
// Where lines go instead of standard error (empty: back to standard error); the earlier sink.
LogSink SetLogSink(LogSink sink);

// Test double: keeps every line logged while it lives.
class ScopedLogRecorder {
public:
    ScopedLogRecorder();
    ~ScopedLogRecorder();
    ScopedLogRecorder(const ScopedLogRecorder&) = delete;
    ScopedLogRecorder& operator=(const ScopedLogRecorder&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& line) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

}  // namespace cocoa
