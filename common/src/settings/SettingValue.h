#pragma once
// The kinds of value a setting takes, and the one check every program makes of a value
// it is given: the whole text must read as the kind, or the value is refused. A reader
// that stopped at the first stray character took "2s" for 2 milliseconds.

#include <chrono>
#include <optional>
#include <string>

namespace settings {

enum class SettingKind {
    Text,          // anything: a path, a program, an id
    Milliseconds,  // a whole number, 0 (no limit) to 4294967295
    Seconds,       // a whole number, 1 to 86400
    WaitSeconds,   // a number, a fraction allowed, 0 to 86400
    WebAddress,    // http:// or https://, a host, perhaps :PORT, then perhaps a path
    Host,          // a host name or IPv4 address, perhaps :PORT
    Version,       // one to three numbers joined by dots: 10.5.8
};

struct SettingSpec {
    const char* name;
    SettingKind kind;
};

// Empty when the value reads whole as the kind (the empty value always does: it leaves
// the default); else "NAME takes WHAT, not "VALUE"", naming the setting as written.
std::string SettingValueProblem(const std::string& name, SettingKind kind, const std::string& value);

// Each reads the whole text as its kind; nothing for anything else, the empty text too.
std::optional<unsigned> ReadMilliseconds(const std::string& text);
std::optional<long> ReadSeconds(const std::string& text);
std::optional<std::chrono::milliseconds> ReadWaitSeconds(const std::string& text);
// A whole number from least to most, digits only.
std::optional<unsigned long long> ReadWholeNumber(const std::string& text, unsigned long long least,
                                                  unsigned long long most);

}  // namespace settings
