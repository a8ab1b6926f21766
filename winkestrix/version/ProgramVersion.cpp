/*
 * Gives the running program's file version as text, turns version texts into integers that can be
 * compared, asks the backend for the latest version and builds the JSON replies the page receives.
 * VersionNumber packs the first four dotted pieces into fixed-width digit groups and reads the
 * result with a 32-bit clamp. IsNewerVersion compares two of those numbers. QueryLatestVersion
 * sends one command over the ProcessPipe and takes the "version" field from its reply.
 */
#include "ProgramVersion.h"

#include "JsonText.h"
#include "ProcessInfo.h"
#include "ProcessPipe.h"
#include "Resources.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace winkestrix {
namespace {

// Reads through the end so the piece after the last dot is kept, and skips empty pieces: "1..2"
// gives "1", "2", "0", "0". Pieces past the fourth are kept but never used.
std::vector<std::string> VersionPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        if (dot > start)
            pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    while (pieces.size() < 4)
        pieces.push_back("0");
    return pieces;
}

std::string ZeroFilled(const std::string& piece, std::size_t width)
{
    // Never cuts: "123" at width 2 stays "123" and pushes every later digit one place up.
    return piece.size() >= width ? piece : std::string(width - piece.size(), '0') + piece;
}

// Base-10 string-to-long reading, with the range of a 32-bit long (long is 64-bit here).
int ReadLong32(const std::string& text)
{
    // Skips leading blanks, takes an optional sign and stops at the first non-digit, so
    // "012b000000" reads as 12.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // The limit is 2147483648 for a negative value, so its negation still fits in an int.
        if (value > limit)
            value = limit;  // stays clamped however many digits follow
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

bool GetProgramVersion(std::string& text)
{
    // The whole file name: a program installed deep in the tree keeps its version.
    const std::wstring program = win32::ModuleFileName();
    if (program.empty())
        return false;
    win32::DWORD handle = 0;
    const win32::DWORD size = win32::GetFileVersionInfoSizeW(program.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<unsigned char> block(size);
    if (!win32::GetFileVersionInfoW(program.c_str(), handle, size, block.data()))
        return false;
    void* root = nullptr;
    win32::UINT rootSize = 0;
    // The root query gives the fixed file information; its size is checked before the cast below.
    if (!win32::VerQueryValueW(block.data(), L"\\", &root, &rootSize) || root == nullptr ||
        rootSize < sizeof(win32::VS_FIXEDFILEINFO))
        return false;
    const auto& info = *static_cast<const win32::VS_FIXEDFILEINFO*>(root);
    const unsigned a = win32::HIWORD(info.dwFileVersionMS), b = win32::LOWORD(info.dwFileVersionMS);
    const unsigned c = win32::HIWORD(info.dwFileVersionLS), d = win32::LOWORD(info.dwFileVersionLS);
    std::string version = std::to_string(a) + "." + std::to_string(b);
    if (c != 0)
        version += "." + std::to_string(c);
    if (d != 0)
        version += "." + std::to_string(d);
    // Written only here, so every failure leaves the caller's text as it was.
    text = version;
    return true;
}

int VersionNumber(const std::string& text)
{
    // For example, "1.2.3" gives "01" "02" "003" "000", read as 102003000. "25" gives 2500000000,
    // which is clamped to 2147483647.
    static constexpr std::size_t kWidths[4] = {2, 2, 3, 3};
    const std::vector<std::string> pieces = VersionPieces(text);
    std::string digits;
    for (std::size_t i = 0; i < 4; ++i)
        digits += ZeroFilled(pieces[i], kWidths[i]);
    return ReadLong32(digits);
}

bool IsNewerVersion(const std::string& latest, const std::string& current)
{
    // As unsigned values, a negative number, such as one from a leading '-', compares above every
    // positive one.
    return static_cast<std::uint32_t>(VersionNumber(current)) < static_cast<std::uint32_t>(VersionNumber(latest));
}

bool QueryLatestVersion(ProcessPipe* channel, std::string& latest)
{
    if (channel == nullptr)
        return false;
    std::map<std::string, std::string> reply;
    std::string message;
    if (channel->command_line("latest_version", reply, message) != ProcessPipe::kSucceeded)
        return false;
    const auto version = reply.find("version");
    // Both an "ok" status and a "version" field are required; otherwise latest is left unchanged.
    if (reply["status"] != "ok" || version == reply.end())
        return false;
    latest = version->second;
    return true;
}

namespace {

std::string ReplyWithStatus(const char* status, const std::string& current)
{
    // Only the version goes through QuoteJson; the status is one of this file's literals and is
    // inserted as is.
    return std::string("{ \"status\" : \"") + status + "\", \"current\" : " + pagedriver::QuoteJson(current) + " }";
}

}  // namespace

std::string VersionReply(const std::string& current) { return ReplyWithStatus("ok", current); }

std::string FailedVersionReply(const std::string& current) { return ReplyWithStatus("error", current); }

// Same shape as the "ok" reply, plus "version" holding the newer version.
std::string VersionReply(const std::string& current, const std::string& latest)
{
    return "{ \"status\" : \"ok\", \"current\" : " + pagedriver::QuoteJson(current) +
           ", \"version\" : " + pagedriver::QuoteJson(latest) + " }";
}

}  // namespace winkestrix
