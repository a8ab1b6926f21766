#pragma once
// Where the Facebook code writes its log lines (one line a call, no line end).

#include <functional>
#include <string>

namespace facebook {

using LogSink = std::function<void(const std::string& line)>;

}  // namespace facebook
