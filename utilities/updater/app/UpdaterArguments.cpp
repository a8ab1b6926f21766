/*
 * Parses the updater's command line into an UpdaterRequest, and supplies its settings table and
 * usage text. Arguments are read left to right. --help and --list only set flags, so a later bad
 * argument still fails the whole parse.
 */
#include "UpdaterArguments.h"

#include "RemovableMedia.h"
#include "SystemVersion.h"

namespace updater {

cocoa::Settings UpdaterSettings()
{
    // The three settings --set may assign: two text values, and the system version, read as a
    // version.
    return cocoa::Settings({{cocoa::kMountTableSetting, settings::SettingKind::Text},
                            {cocoa::kMediaRootSetting, settings::SettingKind::Text},
                            {cocoa::kSystemVersionSetting, settings::SettingKind::Version}});
}

bool ParseUpdaterArguments(int argc, const char* const* argv, UpdaterRequest& request, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            request.help = true;
        } else if (argument == "--list") {
            request.list = true;
        } else if (argument == "--bundle" || argument == "--set") {
            // A value option given as the last argument fails rather than reading past argv.
            // Otherwise i skips over its value, so in "--bundle --list" the text "--list" becomes
            // the bundle folder.
            if (i + 1 == argc) {
                error = argument + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            // A repeated --bundle keeps the last value. A --set goes to the settings' own parser,
            // and its error is passed up.
            if (argument == "--bundle")
                request.bundle = value;
            else if (!request.settings.SetAssignment(value, error))
                return false;
        } else {
            error = "unknown argument \"" + argument + "\"";
            return false;
        }
    }
    return true;
}

const char* UpdaterUsage()
{
    return "usage: updater [--list] [--bundle DIR] [--set NAME=VALUE]...\n"
           "Finds the Morvel SD cards among the mounted media and updates the first one:\n"
           "removes the old desktop software, gives the card its icon and names it MORVEL.\n"
           "  --list      only list the cards found, then the information line\n"
           "  --bundle    the folder with Info.json and Resources/ (default: the program's folder)\n"
           "  --set       a setting: mountTable=FILE, mediaRoot=DIR, systemVersion=10.7\n"
           "Exit status: 0 updated, 1 no card found, 2 the update failed, 64 bad usage.\n";
}

}  // namespace updater
