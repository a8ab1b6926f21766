#pragma once
// What the library shows and logs here. A headless program puts a sink in place to
// print what a screen would show (loads, zoom, dialogs, downloads, the answers to key,
// quota and geolocation requests, refused messages); the log goes to the settings'
// log file, one line an event.

#include <json/value.h>

#include <functional>
#include <string>

namespace cef {

using ScreenSink = std::function<void(const std::string& kind, const Json::Value& fields)>;
// Returns the sink it replaces.
ScreenSink SetScreenSink(ScreenSink sink);

// What goes to the log passes through the program's filter first (it hides secrets
// there); the line is handed over, so that a filter with nothing to hide gives it back
// without a copy. Returns the filter it replaces.
using LogFilter = std::function<std::string(std::string line)>;
LogFilter SetLogFilter(LogFilter filter);

namespace detail {
// Any thread.
void Show(const std::string& kind, const Json::Value& fields);
// Appends "[HH:MM:SS.mmm] line" to the log file, when there is one.
void Log(std::string line);
void SetLogFile(const std::string& path);
}  // namespace detail

}  // namespace cef
