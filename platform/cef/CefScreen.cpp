/*
 * Holds the process-wide screen sink, log filter and log file, and writes timestamped log lines.
 * The sink and filter are swapped and read through Guarded holders, so each caller works on its
 * own copy. The log file name and every write share one mutex.
 */
#include "CefScreen.h"

#include "Guarded.h"
#include "WholeWrite.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace cef {
namespace {

win32::Guarded<ScreenSink> g_sink;
win32::Guarded<LogFilter> g_logFilter;
std::mutex g_logMutex;
std::string g_logFile;

std::string TimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the current second: 12:00:05.250 gives 250.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "[%02d:%02d:%02d.%03d] ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

}  // namespace

ScreenSink SetScreenSink(ScreenSink sink) { return g_sink.exchange(std::move(sink)); }

LogFilter SetLogFilter(LogFilter filter) { return g_logFilter.exchange(std::move(filter)); }

namespace detail {

void Show(const std::string& kind, const Json::Value& fields)
{
    // The copy is taken once, so a sink replaced meanwhile still finishes this call.
    const ScreenSink sink = g_sink.load();
    if (sink)
        sink(kind, fields);
}

void Log(std::string line)
{
    const LogFilter filter = g_logFilter.load();
    // The filter runs before the lock is taken, and even when no log file is set.
    if (filter)
        line = filter(std::move(line));
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile.empty())
        return;
    // One write: the program's own lines and other instances share the file.
    AppendWhole(g_logFile, TimeStamp() + line + "\n");
}

void SetLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFile = path;
}

}  // namespace detail
}  // namespace cef
