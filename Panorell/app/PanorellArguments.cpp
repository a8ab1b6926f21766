/*
 * Turns the command line into a PanorellRequest, checks the scans the way the picker would, and
 * builds the usage text. ParsePanorellArguments handles the options only. PickScans then checks
 * each scan and makes it absolute. ScanProblem combines a file check with a check of the name's
 * extension.
 */
#include "PanorellArguments.h"

#include <filesystem>

#include "RemovableMedia.h"
#include "ScanFile.h"
#include "Workspace.h"

namespace {

namespace fs = std::filesystem;

// The picker offers only the types "jpg" and "JPG", as the file system spells them.
bool HasScanType(const fs::path& path)
{
    // extension() includes the dot, so ".jpeg" and ".Jpg" are rejected.
    const std::string extension = path.extension().string();
    return extension == ".jpg" || extension == ".JPG";
}

std::string ScanProblem(const fs::path& path)
{
    // Problems with the file itself are reported before problems with its type.
    const std::string fileProblem = ScanFileProblem(path.string());
    if (!fileProblem.empty())
        return fileProblem;
    if (!HasScanType(path))
        return path.string() + ": not a .jpg or .JPG scan";
    return "";
}

}  // namespace

// The three settings named here, each as text.
cocoa::Settings PanorellSettings()
{
    return cocoa::Settings({{cocoa::kOpenerSetting, settings::SettingKind::Text},
                            {cocoa::kMountTableSetting, settings::SettingKind::Text},
                            {cocoa::kMediaRootSetting, settings::SettingKind::Text}});
}

bool ParsePanorellArguments(int argc, const char* const* argv, PanorellRequest& request, std::string& error)
{
    // The request is reset, so earlier contents never carry over.
    request = PanorellRequest();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is taken as a scan. After "--", every argument is a scan. Options and scans
        // may interleave.
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            request.scans.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            request.help = true;
        } else if (arg == "--guide") {
            request.guide = true;
        } else if (arg == "--verbose" || arg == "-v") {
            request.verbose = true;
        } else if (arg == "--open") {
            request.open = true;
        } else if (arg == "--overwrite") {
            request.overwrite = true;
        } else if (arg == "--yes" || arg == "--no") {
            const std::string answer = arg == "--yes" ? "Yes" : "No";
            // Repeating the same answer is allowed; only mixing "--yes" and "--no" fails.
            if (!request.answerAll.empty() && request.answerAll != answer) {
                error = "--yes and --no contradict each other";
                return false;
            }
            request.answerAll = answer;
        } else if (arg == "--set") {
            if (i + 1 >= argc) {
                error = "--set needs NAME=VALUE";
                return false;
            }
            // The value is taken from the next argument, which is then skipped.
            if (!request.settings.SetAssignment(argv[++i], error))
                return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

bool PickScans(const std::vector<std::string>& given, std::vector<std::string>& picked, std::string& error)
{
    picked.clear();
    if (given.size() < 2) {
        error = "give at least two scans";
        return false;
    }
    for (const std::string& scan : given) {
        std::error_code ec;
        // The path is made absolute and normalized by its text alone, so links are not resolved.
        const fs::path absolute = fs::absolute(scan, ec).lexically_normal();
        // On success this sets error to an empty string. The loop therefore stops at the first bad
        // scan, and error is empty when true is returned.
        error = ec ? scan + ": " + ec.message() : ScanProblem(absolute);
        if (!error.empty())
            return false;
        // Kept in the order given. Sorting happens later.
        picked.push_back(absolute.string());
    }
    return true;
}

std::string PanorellUsage(const std::string& scanFolder)
{
    std::string usage =
        "Usage: panorell [--yes|--no] [--overwrite] [--open] [--verbose] [--set NAME=VALUE]... SCAN SCAN...\n"
        "       panorell --guide | --help\n"
        "Stitches two or more overlapping .jpg scans into one picture, written beside the\n"
        "first scan given as StitchFIRST-LAST.jpg; its path is printed.\n"
        "  --yes, --no   answer every question so (otherwise asked on a terminal, else No)\n"
        "  --overwrite   replace an existing picture of that name\n"
        "  --open        open the picture once written (xdg-open)\n"
        "  --verbose     show the engine's log on standard error\n"
        "  --guide       open the guide to scanning and stitching large originals\n"
        "  --set NAME=VALUE  a setting: opener, mountTable, mediaRoot\n"
        "params.txt beside this program overrides the engine's settings.\n"
        "Ctrl-C cancels (a second one quits at once).\n"
        "Exit status: 0 written, 1 error, 2 the scans do not overlap, 3 canceled,\n"
        "4 a question answered No, 64 bad usage.\n";
    // The card line is added only when a scan folder was found.
    if (!scanFolder.empty())
        usage += "The scanner card's scans are in " + scanFolder + "\n";
    return usage;
}
