#pragma once
// What every HTTP request of the logins and uploads shares: the request, the network
// settings, and the result of a finished exchange.

#include <atomic>
#include <string>
#include <vector>

#include "SettingValue.h"

namespace facebook {

struct HttpSettings {
    std::string caFile;               // certificates to trust; empty: the system's
    long connectTimeoutSeconds = 30;  // a server that does not answer the connection
    long stallSeconds = 60;           // a transfer that moves no byte this long ends
    size_t maxResponseBytes = 1 << 20;  // a longer answer fails the request
    // Once it holds true, a running exchange gives up within about a second.
    const std::atomic<bool>* abandon = nullptr;
};

struct HttpRequest {
    std::string method = "GET";       // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;                 // sent with POST
    std::string userAgent;
};

struct HttpResult {
    bool completed = false;  // an answer came; false: error says why
    long status = 0;
    std::string body;
    std::string error;

    bool Succeeded() const { return completed && status >= 200 && status < 300; }
};

// The settings ApplyHttpSetting takes.
inline constexpr settings::SettingSpec kHttpSettings[] = {{"caFile", settings::SettingKind::Text},
                                                          {"connectTimeoutSeconds", settings::SettingKind::Seconds},
                                                          {"stallSeconds", settings::SettingKind::Seconds}};

// Takes one setting by name (kHttpSettings); false when the name is none of these or a
// time is not a whole number of seconds from 1 to 86400.
bool ApplyHttpSetting(HttpSettings& settings, const std::string& name, const std::string& value);

// A synchronous exchange; waits at most as the settings allow.
HttpResult HttpFetch(const HttpRequest& request, const HttpSettings& settings);

}  // namespace facebook
