/*
 * Keeps the names a program knows, with their kinds, and the values assigned to them.
 * SetAssignment checks an assignment against the known names and the setting's kind before storing
 * it through Set, which itself checks nothing.
 */
#include "Settings.h"

namespace cocoa {

Settings::Settings(const std::vector<settings::SettingSpec>& known)
{
    for (const settings::SettingSpec& spec : known)
        m_known[spec.name] = spec.kind;
}

bool Settings::SetAssignment(const std::string& assignment, std::string& error)
{
    // The first '=' splits, so any later '=' stays in the value.
    const size_t equals = assignment.find('=');
    // An empty name, as in "=x", is refused along with a missing '='.
    if (equals == std::string::npos || equals == 0) {
        error = "a setting is NAME=VALUE, not \"" + assignment + "\"";
        return false;
    }
    const std::string name = assignment.substr(0, equals);
    const auto kind = m_known.find(name);
    if (kind == m_known.end()) {
        std::string known;
        // Known names are listed in the map's sorted order.
        for (const auto& each : m_known)
            known += (known.empty() ? "" : ", ") + each.first;
        error = "unknown setting \"" + name + "\" (" + (known.empty() ? "this program takes none" : "known: " + known) +
                ")";
        return false;
    }
    const std::string value = assignment.substr(equals + 1);
    // An empty problem text means the value reads as the setting's kind.
    error = settings::SettingValueProblem(name, kind->second, value);
    if (!error.empty())
        return false;
    Set(name, value);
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
