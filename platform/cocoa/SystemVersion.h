#pragma once
// Gestalt's 'sys1', 'sys2' and 'sys3': the system version as three numbers. Here it
// is the setting "systemVersion", which defaults to a current system.

#include <optional>
#include <string>

namespace cocoa {

struct SystemVersionTriple {
    int major = 0;
    int minor = 0;
    int bugfix = 0;
};

inline const char* const kSystemVersionSetting = "systemVersion";
inline const char* const kDefaultSystemVersion = "14.0.0";

// "10.5.8", "11.0" (the missing numbers are 0); null for anything else.
std::optional<SystemVersionTriple> ParseVersionTriple(const std::string& text);

bool operator<(const SystemVersionTriple& a, const SystemVersionTriple& b);

}  // namespace cocoa
