/*
 * Turns the command line into a FacebookUploadRequest and writes the usage text.
 * ParseFacebookUploadArguments walks the arguments once. It fills in the help flag, the
 * navigations file, the settings and the absolute picture paths, and stops at the first bad
 * argument with its reason in `error`.
 */
#include "FacebookUploadArguments.h"

#include <filesystem>

#include "FacebookEndpoints.h"
#include "RemovableMedia.h"

namespace {

// Only the text after the last dot of the file name counts, so a dot in a folder name is ignored:
// "dir.v2/scan.JPG" gives "JPG" and passes, while "scan.jpeg", "scan.Jpg" and "README" fail.
bool HasPictureType(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string type = name.substr(dot + 1);
    return type == "jpg" || type == "JPG" || type == "png" || type == "PNG";
}

}  // namespace

cocoa::Settings FacebookUploadSettings()
{
    // The network and address settings, plus two text settings that RemovableMedia::FromSettings
    // reads to find the scan folder for the usage text.
    std::vector<settings::SettingSpec> known = facebook::FacebookAndNetworkSettings();
    known.insert(known.end(), {{cocoa::kMountTableSetting, settings::SettingKind::Text},
                               {cocoa::kMediaRootSetting, settings::SettingKind::Text}});
    return cocoa::Settings(known);
}

// After "--" every argument is taken as a picture, so "-x.png" can be uploaded. A lone "-" is
// never an option, and it fails as a picture with no type. A value-taking option given as the last
// argument is bad usage, and --set may repeat. --help without pictures succeeds, but any bad
// argument anywhere still fails.
bool ParseFacebookUploadArguments(int argc, const char* const* argv, FacebookUploadRequest& request,
                                  std::string& error)
{
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            request.help = true;
        } else if (options && arg == "--navigations") {
            if (!hasValue) {
                error = "--navigations needs a file";
                return false;
            }
            request.navigations = argv[++i];
        } else if (options && arg == "--set") {
            if (!hasValue) {
                error = "--set needs NAME=VALUE";
                return false;
            }
            if (!request.settings.SetAssignment(argv[++i], error))
                return false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (!HasPictureType(arg)) {
            error = arg + " is not a JPEG or PNG picture (.jpg, .JPG, .png, .PNG)";
            return false;
        } else {
            request.pictures.push_back(std::filesystem::absolute(arg).lexically_normal().string());
        }
    }
    if (request.pictures.empty() && !request.help) {
        error = "no pictures given";
        return false;
    }
    return true;
}

std::string FacebookUploadUsage(const std::string& scanFolder)
{
    std::string usage =
        "Usage: FacebookUpload [--navigations FILE] [--set NAME=VALUE]... PICTURE...\n"
        "Logs in to Facebook and uploads each picture (JPEG or PNG, sent as PNG) to your photos.\n"
        "  --navigations FILE  play the login window's navigations from FILE (JSON lines) instead of\n"
        "                      asking for the address the browser ends on\n"
        "  --set NAME=VALUE    a setting (facebookWebBase, facebookMobileBase, facebookGraphBase,\n"
        "                      facebookAppId, caFile, connectTimeoutSeconds, stallSeconds, mountTable,\n"
        "                      mediaRoot)\n"
        "Exit status: 0 all uploaded, 1 a picture failed, 2 no login, 3 canceled, 64 bad usage.\n";
    if (!scanFolder.empty())
        usage += "The scanner card's scans are in " + scanFolder + "\n";
    return usage;
}
