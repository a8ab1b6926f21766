/*
 * Checks each command-line switch before the program starts. A switch named in the settings table
 * is checked against its kind and then its service word, and one named in `others` only against
 * its kind. One found in neither, nor among the browser library's switches, is collected as
 * unknown and passes. A library switch is not checked at all. Only the first problem met becomes
 * the refusal, in the order the switch map yields the switches.
 */
#include "SwitchCheck.h"

#include "CommandLineSettings.h"
#include "ProgramSettings.h"

#include <algorithm>

namespace winkestrix {
namespace {

std::string Written(const std::string& name) { return "--" + name; }

// The login window tells a service's pages by its word: a host without it would end
// every login at once, with no token.
std::string ServiceWordProblem(const ProgramSetting& setting, const std::string& value)
{
    // An empty value passes because it leaves the default in place;
    // "--dropbox-web-host=example.org" fails because it lacks "dropbox".
    if (setting.serviceWord == nullptr || value.empty() || value.find(setting.serviceWord) != std::string::npos)
        return "";
    return Written(setting.name) + " takes a host holding the service's word \"" + setting.serviceWord +
           "\", not \"" + value + "\"";
}

std::string ProgramSettingProblem(const ProgramSetting& setting, const std::string& value)
{
    const std::string problem = settings::SettingValueProblem(Written(setting.name), setting.kind, value);
    // The service word is checked only once the kind check passes, so a value gets a single
    // message.
    return problem.empty() ? ServiceWordProblem(setting, value) : problem;
}

}  // namespace

SwitchCheck CheckSwitches(const CefCommandLine& commandLine, const std::vector<settings::SettingSpec>& others)
{
    // Fetched once for the whole loop instead of once per switch.
    const std::vector<std::string> library = LibrarySettingSwitches();
    CefCommandLine::SwitchMap switches;
    commandLine.GetSwitches(switches);
    SwitchCheck check;
    for (const auto& entry : switches) {
        const std::string name = entry.first.ToString();
        // The last of a switch given twice is the one read.
        const std::string value = commandLine.GetSwitchValue(entry.first).ToString();
        const auto& table = ProgramSettingsTable();
        const auto setting = std::find_if(table.begin(), table.end(),
                                          [&](const ProgramSetting& each) { return name == each.name; });
        const auto other = std::find_if(others.begin(), others.end(),
                                        [&](const settings::SettingSpec& each) { return name == each.name; });
        std::string problem;
        // When a name is in the table and also in `others`, the table's checks win.
        if (setting != table.end())
            problem = ProgramSettingProblem(*setting, value);
        else if (other != others.end())
            problem = settings::SettingValueProblem(Written(name), other->kind, value);
        else if (std::find(library.begin(), library.end(), name) == library.end())
            check.unknown.push_back(Written(name));
        // Later problems are dropped, so the refusal always describes the first bad switch.
        if (!problem.empty() && check.refusal.empty())
            check.refusal = problem;
    }
    return check;
}

}  // namespace winkestrix
