#pragma once
// Settings given on the command line as --set NAME=VALUE; the bundle lays them over
// its information file, so each stands in for a value the system would find there.

#include <map>
#include <optional>
#include <string>

namespace cocoa {

class Settings {
public:
    // "NAME=VALUE" (the value may be empty and may hold '='); false with a reason when
    // there is no '=' or no name. A later assignment of a name replaces an earlier one.
    bool SetAssignment(const std::string& assignment, std::string& error);
    void Set(const std::string& name, const std::string& value);
    std::optional<std::string> Find(const std::string& name) const;

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace cocoa
