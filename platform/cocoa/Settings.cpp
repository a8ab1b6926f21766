#include "Settings.h"

namespace cocoa {

Settings::Settings(std::vector<std::string> knownNames) : m_known(knownNames.begin(), knownNames.end()) {}

bool Settings::SetAssignment(const std::string& assignment, std::string& error)
{
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "a setting is NAME=VALUE, not \"" + assignment + "\"";
        return false;
    }
    const std::string name = assignment.substr(0, equals);
    if (m_known.count(name) == 0) {
        std::string known;
        for (const std::string& each : m_known)
            known += (known.empty() ? "" : ", ") + each;
        error = "unknown setting \"" + name + "\" (" + (known.empty() ? "this program takes none" : "known: " + known) +
                ")";
        return false;
    }
    Set(name, assignment.substr(equals + 1));
    return true;
}

void Settings::Set(const std::string& name, const std::string& value)
{
    m_values[name] = value;
}

std::optional<std::string> Settings::Find(const std::string& name) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

}  // namespace cocoa
