/*
 * Converts between absolute paths and file addresses, and takes the last path part of any address.
 * Encoding escapes every byte except unreserved ones and slashes. Decoding goes through Unescape,
 * which turns each valid %XX back into a byte and leaves other percent signs as they are.
 */
#include "FileUrl.h"

#include <cctype>

namespace cocoa {
namespace {

bool Unreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A % without two more characters, or followed by non-hex ones, is copied as it is: "%4"
        // at the end and "%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The path part of an address: after the scheme and the authority, before ? and #.
std::string PathPart(const std::string& url)
{
    std::string rest = url;
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    // A colon counts as the end of the scheme only before any slash, so in "/a:b" it stays part of
    // the path.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        rest = rest.substr(colon + 1);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t end = rest.find('/', 2);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
    }
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos)
        rest.resize(cut);
    return rest;
}

}  // namespace

std::string FileUrlFromPath(const std::string& absolutePath)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        if (Unreserved(c) || c == '/') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            // Each escaped byte becomes two upper-case hex digits: a space, 0x20, becomes "%20".
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url;
}

std::optional<std::string> PathFromFileUrl(const std::string& url)
{
    const std::string scheme = "file://";
    if (url.size() < scheme.size())
        return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return std::nullopt;
    const size_t pathStart = url.find('/', scheme.size());
    if (pathStart == std::string::npos)
        return std::nullopt;
    const std::string host = url.substr(scheme.size(), pathStart - scheme.size());
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::string path = url.substr(pathStart);
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    path = Unescape(path);
    // A path that decodes to a NUL byte, from %00, is refused.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::string LastPathComponent(const std::string& url)
{
    std::string path = Unescape(PathPart(url));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        return path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace cocoa
