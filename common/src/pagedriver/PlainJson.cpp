/*
 * Strict scanning pieces for ReadValue. Each function takes the text and a position `at`, moves
 * `at` past what it read, and returns false when the text is not plain JSON, in which case `at`
 * may be left partway. Strings are unescaped into UTF-8 and numbers become finite doubles.
 * SkipValue checks a whole value without building it, and ReadObject uses it to find an object's
 * extent before handing only that slice to ReadJsonDocument.
 */
#include "PlainJson.h"

#include "JsonReading.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pagedriver {
namespace plainjson {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// All four characters are checked first, so stoul only ever sees four hex digits; "00e9" gives
// 0xE9.
bool ReadHex4(const std::string& text, std::size_t& at, unsigned& unit)
{
    if (at + 4 > text.size())
        return false;
    for (std::size_t i = at; i < at + 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    unit = static_cast<unsigned>(std::stoul(text.substr(at, 4), nullptr, 16));
    at += 4;
    return true;
}

// Example: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
void AppendUtf8(unsigned point, std::string& out)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// After the backslash. Surrogates come in pairs here; a lone one is left to the full reader.
bool ReadEscape(const std::string& text, std::size_t& at, std::string& out)
{
    if (at >= text.size())
        return false;
    const char c = text[at++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out += c;
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    unsigned unit = 0;
    if (!ReadHex4(text, at, unit))
        return false;
    // A low surrogate with no high one before it is refused.
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        unsigned low = 0;
        if (at + 2 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
            return false;
        at += 2;
        if (!ReadHex4(text, at, low) || low < 0xDC00 || low > 0xDFFF)
            return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(unit, out);
    return true;
}

// A string at `at`, checked and, when `value` is not null, unescaped into it.
bool ScanString(const std::string& text, std::size_t& at, std::string* value)
{
    if (at >= text.size() || text[at] != '"')
        return false;
    ++at;
    // This scratch buffer lets an escape be checked without keeping it. It is cleared before each
    // use so that it never grows.
    std::string escaped;  // an escape read only to check it
    for (;;) {
        // Jumps to the next quote or backslash, so each run of plain bytes is checked and appended
        // in one piece. Control bytes below 0x20 in the run are refused, since JSON requires them
        // escaped; bytes above 0x7F pass unchecked.
        const std::size_t plainEnd = text.find_first_of("\"\\", at);
        if (plainEnd == std::string::npos)
            return false;
        for (std::size_t i = at; i < plainEnd; ++i)
            if (static_cast<unsigned char>(text[i]) < 0x20)
                return false;
        if (value)
            value->append(text, at, plainEnd - at);
        at = plainEnd + 1;
        if (text[plainEnd] == '"')
            return true;
        escaped.clear();
        // at is already past the backslash, as ReadEscape expects.
        if (!ReadEscape(text, at, value ? *value : escaped))
            return false;
    }
}

}  // namespace

void SkipSpace(const std::string& text, std::size_t& at)
{
    // Only the four JSON whitespace characters are skipped; others such as a form feed stop the
    // skip.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
}

bool ReadString(const std::string& text, std::size_t& at, std::string& value)
{
    return ScanString(text, at, &value);
}

bool SkipString(const std::string& text, std::size_t& at)
{
    return ScanString(text, at, nullptr);
}

bool ReadNumber(const std::string& text, std::size_t& at, double& value)
{
    const std::size_t start = at;
    bool whole = true;
    if (at < text.size() && text[at] == '-')
        ++at;
    // The number must start with a digit after an optional minus, so ".5" and "+1" are refused.
    if (at >= text.size() || !IsDigit(text[at]))
        return false;
    // A leading zero stands alone. In "012" the scan stops after the 0, and the caller then finds
    // '1' where a comma or bracket belongs.
    if (text[at] == '0')
        ++at;
    else
        while (at < text.size() && IsDigit(text[at]))
            ++at;
    if (at < text.size() && text[at] == '.') {
        whole = false;
        ++at;
        if (at >= text.size() || !IsDigit(text[at]))
            return false;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        whole = false;
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (at >= text.size() || !IsDigit(text[at]))
            return false;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
    }
    // The text stops at the number's end, which is not the end of the line.
    const std::string number(text, start, at - start);
    errno = 0;
    // Parsing the copy bounds strtod to the checked span. For example, in "0x1" the scan ends
    // after the 0, but strtod on the whole text would go on to read hex.
    value = std::strtod(number.c_str(), nullptr);
    // Both 1e400 and 1e-400 are out of range and refused, leaving them to the full reader.
    if (errno == ERANGE || !std::isfinite(value))
        return false;
    // A whole number is read as an integer, which has no negative zero.
    if (whole && value == 0)
        value = 0;
    return true;
}

bool ReadWord(const std::string& text, std::size_t& at, const char* word)
{
    const std::size_t length = std::strlen(word);
    // Only the word itself is matched. In "truex" the word is taken, and the caller then refuses
    // the x.
    if (text.compare(at, length, word) != 0)
        return false;
    at += length;
    return true;
}

bool SkipValue(const std::string& text, std::size_t& at, int depth)
{
    // Depth is checked before each nested value, so nesting past kMaxDepth fails here instead of
    // recursing further.
    if (depth > kMaxDepth || at >= text.size())
        return false;
    const char open = text[at];
    if (open == '"')
        return SkipString(text, at);
    if (open == '[' || open == '{') {
        const char close = open == '[' ? ']' : '}';
        ++at;
        SkipSpace(text, at);
        // Covers the empty cases "[]" and "{}", which contain no first value.
        if (at < text.size() && text[at] == close) {
            ++at;
            return true;
        }
        for (;;) {
            if (open == '{') {
                std::string name;
                // Member names must be strings; a bare word or number as a name is not plain.
                if (!ReadString(text, at, name))
                    return false;
                SkipSpace(text, at);
                if (at >= text.size() || text[at++] != ':')
                    return false;
                SkipSpace(text, at);
            }
            if (!SkipValue(text, at, depth + 1))
                return false;
            SkipSpace(text, at);
            if (at >= text.size())
                return false;
            // After each value, only a comma or the matching closing bracket may follow; a
            // trailing comma fails when the next value is read.
            const char after = text[at++];
            if (after == close)
                return true;
            if (after != ',')
                return false;
            SkipSpace(text, at);
        }
    }
    if (open == 't')
        return ReadWord(text, at, "true");
    if (open == 'f')
        return ReadWord(text, at, "false");
    if (open == 'n')
        return ReadWord(text, at, "null");
    // Anything not opening a string, container or word is tried as a number, so a stray character
    // fails there.
    double ignored = 0;
    return ReadNumber(text, at, ignored);
}

bool ReadObject(const std::string& text, std::size_t& at, int depth, Json::Value& value)
{
    const std::size_t start = at;
    // The caller has seen '{' at `at`. The plain check both finds the object's end and guarantees
    // that the full reader reads the same text to the same value.
    if (!SkipValue(text, at, depth))
        return false;
    return ReadJsonDocument(text.substr(start, at - start), value);
}

}  // namespace plainjson
}  // namespace pagedriver
