/*
 * Checks the morvstitch command line and fills a MorvStitchRequest from it. Arguments are taken as
 * options until the first "--"; after that every argument is a scan. "--help" returns at once, and
 * "--threads" takes its count from the next argument or after '='. Once the loop ends, at least
 * two scans are needed, and each one goes through ScanProblem so a bad file is refused before the
 * engine starts; the first problem becomes the error.
 */
#include "MorvStitchArguments.h"

#include <filesystem>

#include "EngineThreads.h"
#include "ScanFile.h"
#include "SettingValue.h"
#include "SmallHelpers.h"

namespace {

// Reading fails later inside the engine, after minutes of work; say it now.
std::string ScanProblem(const std::string& path)
{
    // With `ec`, absolute() does not throw; when it fails it gives an empty path, which holds no
    // line break and so passes this check.
    std::error_code ec;
    // The picture's path is printed on a line of its own, for scripts to read.
    if (std::filesystem::absolute(path, ec).string().find('\n') != std::string::npos)
        return path + ": a line break in a scan's path would break the printed path of the picture; rename it";
    // Any text from ScanFileProblem is passed on unchanged.
    const std::string fileProblem = ScanFileProblem(path);
    if (!fileProblem.empty())
        return fileProblem;
    // Other kinds would reach the engine as empty pictures and match nothing.
    const std::string extension = ToLower(std::filesystem::path(path).extension().string());
    // A path with no extension gives "" and is refused here.
    if (extension != ".jpg" && extension != ".ppm")
        return path + ": only .jpg (JPEG) and .ppm scans can be stitched";
    return "";
}

// A whole number from 1 to the most a run takes, nothing around it.
bool ParseThreadCount(const std::string& text, int& threads)
{
    // When the text is refused, `threads` is left as it was.
    const std::optional<unsigned long long> count = settings::ReadWholeNumber(text, 1, kMaxEngineThreads);
    if (count)
        threads = static_cast<int>(*count);
    return count.has_value();
}

}  // namespace

bool ParseMorvStitchArguments(int argc, const char* const* argv, MorvStitchRequest& request, std::string& error)
{
    // Resetting the request means a reused request keeps nothing from an earlier call.
    request = MorvStitchRequest();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only the first "--" ends the options; any later "--" is taken as a scan.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            // Returning here skips the scan checks, so "--help" alone succeeds, and later
            // arguments are ignored.
            request.help = true;
            return true;
        } else if (!optionsEnded && (arg == "--verbose" || arg == "-v")) {
            request.verbose = true;
        } else if (!optionsEnded && (arg == "--threads" || arg.rfind("--threads=", 0) == 0)) {
            std::string count;
            if (arg == "--threads") {
                if (i + 1 >= argc) {
                    error = "--threads needs a number";
                    return false;
                }
                // The next argument is taken even if it starts with '-': "--threads -2" gives
                // "-2", which the number check then refuses.
                count = argv[++i];
            } else {
                count = arg.substr(std::string("--threads=").size());
            }
            if (!ParseThreadCount(count, request.threads)) {
                error = "--threads takes a whole number from 1 to " + std::to_string(kMaxEngineThreads) + ", not \"" +
                        count + "\"";
                return false;
            }
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            request.scans.push_back(arg);
        }
    }
    // Duplicates are counted too, so the same scan given twice passes this test.
    if (request.scans.size() < 2) {
        error = "give at least two scans";
        return false;
    }
    for (const std::string& scan : request.scans) {
        // Every scan is checked; when all pass, the last call leaves `error` empty.
        error = ScanProblem(scan);
        if (!error.empty())
            return false;
    }
    return true;
}

const char* MorvStitchUsage()
{
    return "Usage: morvstitch [--verbose] [--threads N] SCAN SCAN [SCAN...]\n"
           "Stitches overlapping scans (JPEG .jpg or PPM .ppm) into one picture, written\n"
           "beside the first scan by name as StitchFIRST-LAST.jpg; its path is printed.\n"
           "params.txt beside this program overrides the engine's settings.\n"
           "  --verbose    show the engine's log on standard error\n"
           "  --threads N  stitch on N threads (1: one after the other); the same picture\n"
           "               whatever N; by default the \"threads\" setting, else every core\n"
           "Ctrl-C cancels (a second one quits at once).\n"
           "Exit status: 0 stitched, 1 error, 2 the scans do not overlap, 3 canceled,\n"
           "64 bad usage.\n";
}
