#pragma once
// Settings given on the command line as --set NAME=VALUE; the bundle lays them over
// its information file, so each stands in for a value the system would find there.
// A program names the settings it reads and the kind of each: a name it does not know
// is refused, so that a misspelt one cannot leave a default (a real service, the real
// mount table) in force, and so is a value that does not read whole as its kind.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SettingValue.h"

namespace cocoa {

class Settings {
public:
    // Knows no name: every assignment is refused.
    Settings() = default;
    explicit Settings(const std::vector<settings::SettingSpec>& known);

    // "NAME=VALUE" (the value may be empty and may hold '='); false with a reason when
    // there is no '=', no name, a name this program does not know, or a value not of
    // the setting's kind. A later assignment of a name replaces an earlier one.
    bool SetAssignment(const std::string& assignment, std::string& error);
    void Set(const std::string& name, const std::string& value);
    std::optional<std::string> Find(const std::string& name) const;

private:
    std::map<std::string, settings::SettingKind> m_known;
    std::map<std::string, std::string> m_values;
};

}  // namespace cocoa
