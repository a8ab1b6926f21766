/*
 * Builds the set of settings the headless program knows: the Facebook and network ones plus its
 * own. It then parses the command line into a request, reading options from left to right.
 * --bundle, --script and --set each take the next argument. A repeated --bundle or --script keeps
 * the last value, and each --set is checked against the known settings.
 */
#include "HeadlessArguments.h"

#include "FacebookEndpoints.h"
#include "SystemVersion.h"
#include "Updater.h"
#include "Workspace.h"

cocoa::Settings HeadlessSettings()
{
    using settings::SettingKind;
    std::vector<settings::SettingSpec> known = facebook::FacebookAndNetworkSettings();
    // Each entry names a setting and the kind its value is checked against.
    known.insert(known.end(), {{"interpreter", SettingKind::Text},
                               {kReplyTimeoutSetting, SettingKind::Milliseconds},
                               {cocoa::kSystemVersionSetting, SettingKind::Version},
                               {cocoa::kFeedSetting, SettingKind::WebAddress},
                               {"CFBundleVersion", SettingKind::Text},
                               {cocoa::kOpenerSetting, SettingKind::Text},
                               {kScriptEndWaitSetting, SettingKind::WaitSeconds}});
    return cocoa::Settings(known);
}

bool ParseHeadlessArguments(int argc, const char* const* argv, HeadlessRequest& request, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // --help is only noted and parsing goes on, so a bad argument after it still fails.
        if (option == "--help" || option == "-h") {
            request.help = true;
            continue;
        }
        if (option != "--bundle" && option != "--script" && option != "--set") {
            error = "unknown argument \"" + option + "\"";
            return false;
        }
        // For example, a trailing "--set" fails with "--set needs a value".
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--bundle") {
            request.bundle = value;
        } else if (option == "--script") {
            request.script = value;
        } else if (!request.settings.SetAssignment(value, error)) {
            return false;
        }
    }
    return true;
}

const char* HeadlessUsage()
{
    return "usage: MacMorvel [--bundle DIR] [--script FILE] [--set NAME=VALUE]... | --help\n"
           "Plays the page-driver script (else standard input) against the page of the bundle\n"
           "(else MacMorvel.app beside the program); standard output holds JSON lines.\n";
}
