/*
 * Turns plain file paths into escaped file addresses and file addresses back into paths, and reads
 * an address's scheme. Loads use these to tell file, known and unknown schemes apart.
 */
#include "CefAddress.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cef::detail {
namespace {

bool KeepsInPath(unsigned char c) { return std::isalnum(c) || std::string("/-._~:!$&'()*+,;=@").find(c) != std::string::npos; }

// Letters, digits and the listed characters stay as they are. Every other byte, including space
// and '%', becomes %XX, so "/a b/x.html" gives "/a%20b/x.html".
std::string Escaped(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (KeepsInPath(c)) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// -1 marks a character that is not a hex digit, so FilePathOf keeps such a '%' as it is.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace
}  // namespace cef::detail

namespace cef {

std::string CefAddressForPath(const std::string& address)
{
    using detail::Escaped;
    if (!address.empty() && address[0] == '/')
        return "file://" + Escaped(address);
    const bool drivePath = address.size() >= 3 && std::isalpha(static_cast<unsigned char>(address[0])) &&
                           address[1] == ':' && (address[2] == '\\' || address[2] == '/');
    if (drivePath) {
        std::string path = address;
        std::replace(path.begin(), path.end(), '\\', '/');
        return "file:///" + Escaped(path);
    }
    return address;
}

}  // namespace cef

namespace cef::detail {

std::string SchemeOf(const std::string& address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    std::string scheme = address.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::string();
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

bool IsKnownScheme(const std::string& scheme)
{
    static const char* const kKnown[] = {"http", "https", "file", "about", "data", "ftp", "javascript", "blob"};
    return std::find(std::begin(kKnown), std::end(kKnown), scheme) != std::end(kKnown);
}

std::string FilePathOf(const std::string& fileAddress)
{
    std::string rest = fileAddress.substr(std::min<std::size_t>(fileAddress.size(), 7));  // after "file://"
    const std::size_t slash = rest.find('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);  // no host
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // A Windows drive path keeps its drive: "/C:/x" is "C:/x".
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        path.erase(0, 1);
    return path;
}

}  // namespace cef::detail
