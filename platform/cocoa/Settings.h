#pragma once
// Settings given on the command line as --set NAME=VALUE; the bundle lays them over
// its information file, so each stands in for a value the system would find there.
// A program names the settings it reads: a name it does not know is refused, so that
// a misspelt one cannot leave a default (a real service, the real mount table) in force.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cocoa {

class Settings {
public:
    // Knows no name: every assignment is refused.
    Settings() = default;
    explicit Settings(std::vector<std::string> knownNames);

    // "NAME=VALUE" (the value may be empty and may hold '='); false with a reason when
    // there is no '=', no name, or a name this program does not know. A later
    // assignment of a name replaces an earlier one.
    bool SetAssignment(const std::string& assignment, std::string& error);
    void Set(const std::string& name, const std::string& value);
    std::optional<std::string> Find(const std::string& name) const;

private:
    std::set<std::string> m_known;
    std::map<std::string, std::string> m_values;
};

}  // namespace cocoa
