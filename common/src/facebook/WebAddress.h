#pragma once
// The parts of an absolute web address that decide where it leads.

#include <optional>
#include <string>

namespace facebook {

struct WebAddress {
    std::string scheme;  // lower case
    std::string host;    // lower case, without user information
    int port = 0;        // the scheme's default when the address names none
    std::string path;    // "/" when empty
};

// Nothing for an address without "scheme://" or with a port that is not a number.
std::optional<WebAddress> ParseWebAddress(const std::string& address);

// Same scheme, host, port and path.
bool SameResource(const WebAddress& a, const WebAddress& b);

}  // namespace facebook
