/*
 * Checks setting values against their kind and reads numbers out of them. Each kind maps to a
 * description and an accepting function, and for the numeric kinds that function is the reader
 * itself, so a check and a later read agree. Every reader demands the whole text, digits only, so
 * signs, spaces and suffixes fail.
 */
#include "SettingValue.h"

#include <cctype>
#include <limits>

namespace settings {
namespace {

constexpr long kMostSeconds = 86400;  // a day: longer is a typing slip, not a wait

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const std::string& text)
{
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

bool IsHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// A name or IPv4 address, perhaps ":PORT".
bool IsHost(const std::string& text)
{
    // Everything after the first colon must be a port from 1 to 65535: "h:" fails because
    // ReadWholeNumber refuses empty text, and "h:0" fails on the range.
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    // The name may not begin with a dot or a hyphen, and may hold only letters, digits, hyphens
    // and dots.
    if (name.empty() || name.front() == '.' || name.front() == '-')
        return false;
    for (char c : name)
        if (!IsHostCharacter(c))
            return false;
    return colon == std::string::npos || ReadWholeNumber(text.substr(colon + 1), 1, 65535).has_value();
}

bool HasBlankOrControl(const std::string& text)
{
    // Space, every byte below it and DEL count; bytes above 0x7f, as in UTF-8 text, pass.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f)
            return true;
    return false;
}

bool IsWebAddress(const std::string& text)
{
    const size_t separator = text.find("://");
    if (separator == std::string::npos || HasBlankOrControl(text))
        return false;
    std::string scheme = text.substr(0, separator);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return false;
    const size_t hostStart = separator + 3;
    const size_t hostEnd = text.find_first_of("/?#", hostStart);
    return IsHost(text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart));
}

bool IsVersion(const std::string& text)
{
    size_t numbers = 0, digits = 0;
    for (char c : text) {
        if (IsDigit(c)) {
            if (++digits > 6)
                return false;
        } else if (c == '.' && digits > 0) {
            ++numbers;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && numbers < 3;
}

bool IsAnyText(const std::string&) { return true; }
bool IsMilliseconds(const std::string& text) { return ReadMilliseconds(text).has_value(); }
bool IsSeconds(const std::string& text) { return ReadSeconds(text).has_value(); }
bool IsWaitSeconds(const std::string& text) { return ReadWaitSeconds(text).has_value(); }

struct KindRule {
    const char* description;  // after "takes "
    bool (*accepts)(const std::string& value);
};

KindRule RuleOf(SettingKind kind)
{
    switch (kind) {
    case SettingKind::Text:
        return {"any text", IsAnyText};
    case SettingKind::Milliseconds:
        return {"a whole number of milliseconds (0: no limit)", IsMilliseconds};
    case SettingKind::Seconds:
        return {"a whole number of seconds from 1 to 86400", IsSeconds};
    case SettingKind::WaitSeconds:
        return {"a number of seconds from 0 to 86400", IsWaitSeconds};
    case SettingKind::WebAddress:
        return {"an http:// or https:// address", IsWebAddress};
    case SettingKind::Host:
        return {"a host name, perhaps with :PORT", IsHost};
    case SettingKind::Version:
        return {"a version such as 10.5.8", IsVersion};
    }
    // An enum value that no case covers gets a rule that refuses everything.
    return {"nothing", [](const std::string&) { return false; }};
}

}  // namespace

std::string SettingValueProblem(const std::string& name, SettingKind kind, const std::string& value)
{
    const KindRule rule = RuleOf(kind);
    // The empty value passes for every kind, since it leaves the default, even though each reader
    // refuses empty text.
    if (value.empty() || rule.accepts(value))
        return "";
    return name + " takes " + rule.description + ", not \"" + value + "\"";
}

std::optional<unsigned long long> ReadWholeNumber(const std::string& text, unsigned long long least,
                                                  unsigned long long most)
{
    // Twenty digits may already overflow; more never fit.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    if (!AllDigits(text))
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Checks before multiplying: value*10+digit stays within the maximum exactly when value is
        // at most (max-digit)/10 in integer division.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // The range is tested only after the whole text has been read as a number.
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

std::optional<unsigned> ReadMilliseconds(const std::string& text)
{
    // The whole unsigned range is accepted, 0 included; with a 32-bit unsigned, 4294967296 is
    // refused.
    if (auto value = ReadWholeNumber(text, 0, std::numeric_limits<unsigned>::max()))
        return static_cast<unsigned>(*value);
    return std::nullopt;
}

std::optional<long> ReadSeconds(const std::string& text)
{
    if (auto value = ReadWholeNumber(text, 1, kMostSeconds))
        return static_cast<long>(*value);
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> ReadWaitSeconds(const std::string& text)
{
    // Splits at the first dot: ".5" fails on its empty whole part, "5." on its empty fraction, and
    // "1.5.2" because its fraction "5.2" is not all digits.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const std::optional<unsigned long long> seconds = ReadWholeNumber(whole, 0, kMostSeconds);
    if (!seconds || (dot != std::string::npos && (fraction.empty() || !AllDigits(fraction))))
        return std::nullopt;
    // Milliseconds are the finest a wait is kept in.
    long long milliseconds = static_cast<long long>(*seconds) * 1000;
    // Fraction digits weigh 100, 10 and 1 ms, and later digits are dropped once scale reaches 0:
    // "1.2345" gives 1234 ms.
    long long scale = 100;
    for (size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10)
        milliseconds += (fraction[i] - '0') * scale;
    // "86400.000" passes, but "86400.0001" fails although its milliseconds stay at 86400000,
    // because any nonzero fraction digit on a whole day is refused.
    const bool beyondWhole = fraction.find_first_not_of('0') != std::string::npos;
    if (milliseconds > kMostSeconds * 1000LL || (*seconds == kMostSeconds && beyondWhole))
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace settings
