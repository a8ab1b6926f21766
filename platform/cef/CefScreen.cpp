#include "CefScreen.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace cef {
namespace {

std::mutex g_sinkMutex;
ScreenSink g_sink;
std::mutex g_logMutex;
std::string g_logFile;

std::string TimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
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

ScreenSink SetScreenSink(ScreenSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    std::swap(g_sink, sink);
    return sink;
}

namespace detail {

void Show(const std::string& kind, const Json::Value& fields)
{
    ScreenSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(kind, fields);
}

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile.empty())
        return;
    if (std::FILE* file = std::fopen(g_logFile.c_str(), "ab")) {
        const std::string record = TimeStamp() + line + "\n";
        std::fwrite(record.data(), 1, record.size(), file);
        std::fclose(file);
    }
}

void SetLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFile = path;
}

}  // namespace detail
}  // namespace cef
