/*
 * Splits an absolute address into a lower-cased scheme and host, a numeric port and a path, and
 * drops user information, query and fragment, so that SameResource can compare where two addresses
 * lead. Parsing gives nullopt for a missing or empty scheme, for a scheme with characters other
 * than letters, digits, '+', '-' and '.', or for a port that is not one to five digits.
 */
#include "WebAddress.h"

#include <algorithm>
#include <cctype>

namespace facebook {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only http and https have a default port; any other scheme gets 0 unless the address names a
// port.
int DefaultPort(const std::string& scheme)
{
    if (scheme == "https")
        return 443;
    return scheme == "http" ? 80 : 0;
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(const std::string& address)
{
    const size_t colon = address.find("://");
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    WebAddress parts;
    parts.scheme = Lower(address.substr(0, colon));
    if (!std::all_of(parts.scheme.begin(), parts.scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    const size_t authorityAt = colon + 3;
    const size_t authorityEnd = address.find_first_of("/?#", authorityAt);
    std::string authority = address.substr(authorityAt, authorityEnd == std::string::npos ? std::string::npos
                                                                                          : authorityEnd - authorityAt);
    // Everything up to the last '@' counts as user information.
    const size_t userEnd = authority.rfind('@');
    if (userEnd != std::string::npos)
        authority.erase(0, userEnd + 1);
    // A port follows the last colon outside an IPv6 literal's brackets.
    const size_t portColon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    parts.port = DefaultPort(parts.scheme);
    // In "[::1]" the last colon comes before ']', so no port is taken, while in "[::1]:8080" it
    // comes after. An empty port, as in "host:", drops the colon and keeps the default port.
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        const std::string port = authority.substr(portColon + 1);
        authority.erase(portColon);
        if (!port.empty()) {
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
                return std::nullopt;
            parts.port = std::stoi(port);
        }
    }
    parts.host = Lower(authority);
    if (authorityEnd != std::string::npos && address[authorityEnd] == '/') {
        const size_t pathEnd = address.find_first_of("?#", authorityEnd);
        parts.path = address.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    if (parts.path.empty())
        parts.path = "/";
    return parts;
}

bool SameResource(const WebAddress& a, const WebAddress& b)
{
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.path == b.path;
}

}  // namespace facebook
