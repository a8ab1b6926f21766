/*
 * Builds a run's parameter set and its results folder. LoadRunParameters sets the program's
 * defaults, lets params.txt override them, and copies logType and resultsLoc back into the
 * caller's defaults. It then derives the results folder through ResultsFolder.
 */
#include "RunParameters.h"

#include <sys/stat.h>

#include <cerrno>

namespace {
constexpr const char* kParamsFileName = "params.txt";
}  // namespace

std::string ResultsFolder(std::string resultsDir, int resultsLoc, const std::string& appDir,
                          const std::string& imageDir, const ResultsLayout& layout)
{
    if (resultsDir.empty()) {
        switch (resultsLoc) {
        case 1:
            return imageDir + layout.besideScans;
        case 2:
            return layout.fixedFolder;
        default:
            return appDir + layout.besideProgram;
        }
    }
    if (resultsDir.back() != layout.separator)
        resultsDir += layout.separator;
    // "results" must stand in the last eight characters, as in "...results\".
    const std::string::size_type found = resultsDir.find("results");
    // With separator "\", "/data/scans" becomes "/data/scans\"; "results" is not found, so the
    // result is "/data/scans\results\". "/d/results" becomes "/d/results\", where "results" starts
    // at 3, not before 11 - 8 = 3, so nothing is added. The value is signed, so a folder shorter
    // than eight characters gives a negative start that no position falls below.
    const long lastFolderStart = static_cast<long>(resultsDir.size()) - 8;
    if (found == std::string::npos || static_cast<long>(found) < lastFolderStart)
        resultsDir += layout.ResultsFolderName();
    return resultsDir;
}

std::string LoadRunParameters(CParameter& params, CWindowsParameters& defaults, const std::string& appDir,
                              const std::string& imageDir, const ResultsLayout& layout, bool quietWithoutParamsFile)
{
    // Cleared first so nothing from an earlier run survives; the defaults are set before the file
    // is read so that the file overrides them.
    params.Clear();
    params.Set("logType", defaults.logType);
    params.Set("resultsLoc", defaults.resultsLoc);
    params.Set("resultsDir", defaults.resultsDir);
    params.Set("writeToFile", false);
    params.Set("maxMemory", kDriverMaxMemory);
    params.Set("threads", 0);  // the machine's cores
    const std::string paramsFile = appDir + kParamsFileName;
    struct stat link {};
    // A link that leads nowhere is there, and its reader says it cannot be opened.
    if (!quietWithoutParamsFile || ::lstat(paramsFile.c_str(), &link) == 0 || errno != ENOENT)
        params.ReadParamFile(paramsFile.c_str());

    defaults.logType = params.Geti("logType");
    defaults.resultsLoc = params.Geti("resultsLoc");
    const std::string given = params.Gets("resultsDir");
    const std::string results = ResultsFolder(given, defaults.resultsLoc, appDir, imageDir, layout);
    if (given.empty())
        params.Set("resultsDir", results);
    params.Set("bundle_resultsDir", results + layout.Sub("bundle"));
    return results;
}
