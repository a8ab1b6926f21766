#pragma once
// The profile look-up after a login: the user's profile text, and the name in it.

#include "FacebookEndpoints.h"
#include "FacebookLog.h"
#include "HttpExchange.h"

#include <optional>
#include <string>

namespace facebook {

class Helper {
public:
    // The profile text for `token`, or nothing when the token is too long to send, the
    // request fails or the server refuses it (`error` then says why, with the token
    // hidden; it is logged as well).
    static std::optional<std::string> getMeURL(const std::string& token, std::string* error,
                                               const FacebookEndpoints& endpoints, const HttpSettings& http,
                                               const LogSink& log);
    // The value of the first "name" member (the key in any letter case); escaped
    // quotation marks inside the value are not recognised.
    static std::optional<std::string> getJsonName(const std::string& text);
};

}  // namespace facebook
