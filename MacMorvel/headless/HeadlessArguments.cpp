#include "HeadlessArguments.h"

#include "FacebookEndpoints.h"
#include "SystemVersion.h"
#include "Updater.h"
#include "Workspace.h"

cocoa::Settings HeadlessSettings()
{
    std::vector<std::string> names = facebook::FacebookSettingNames();
    names.insert(names.end(), {"interpreter", "replyTimeoutMs", cocoa::kSystemVersionSetting, cocoa::kFeedSetting,
                               "CFBundleVersion", cocoa::kOpenerSetting, kScriptEndWaitSetting});
    return cocoa::Settings(names);
}

bool ParseHeadlessArguments(int argc, const char* const* argv, HeadlessRequest& request, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            request.help = true;
            continue;
        }
        if (option != "--bundle" && option != "--script" && option != "--set") {
            error = "unknown argument \"" + option + "\"";
            return false;
        }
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
    if (auto version = request.settings.Find(cocoa::kSystemVersionSetting)) {
        if (!cocoa::ParseVersionTriple(*version)) {
            error = "systemVersion \"" + *version + "\" is not a version such as 10.5.8";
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
