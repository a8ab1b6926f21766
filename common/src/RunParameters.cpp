#include "RunParameters.h"

namespace {
// The results tree is joined with backslashes on every platform.
constexpr char kResultsSeparator = '\\';
constexpr const char* kResultsFolderName = "results\\";
constexpr const char* kFixedResultsFolder = "c:\\results\\";
constexpr const char* kParamsFileName = "params.txt";
}  // namespace

std::string ResultsFolder(std::string resultsDir, int resultsLoc, const std::string& appDir,
                          const std::string& imageDir)
{
    if (resultsDir.empty()) {
        switch (resultsLoc) {
        case 1:
            return imageDir + kResultsFolderName;
        case 2:
            return kFixedResultsFolder;
        default:
            return appDir + kResultsFolderName;
        }
    }
    if (resultsDir.back() != kResultsSeparator)
        resultsDir += kResultsSeparator;
    // "results" must stand in the last eight characters, as in "...results\".
    const std::string::size_type found = resultsDir.find("results");
    const long lastFolderStart = static_cast<long>(resultsDir.size()) - 8;
    if (found == std::string::npos || static_cast<long>(found) < lastFolderStart)
        resultsDir += kResultsFolderName;
    return resultsDir;
}

std::string LoadRunParameters(CParameter& params, CWindowsParameters& defaults, const std::string& appDir,
                              const std::string& imageDir)
{
    params.Clear();
    params.Set("logType", defaults.logType);
    params.Set("resultsLoc", defaults.resultsLoc);
    params.Set("resultsDir", defaults.resultsDir);
    params.Set("writeToFile", false);
    params.Set("maxMemory", kDriverMaxMemory);
    params.ReadParamFile((appDir + kParamsFileName).c_str());

    defaults.logType = params.Geti("logType");
    defaults.resultsLoc = params.Geti("resultsLoc");
    const std::string given = params.Gets("resultsDir");
    const std::string results = ResultsFolder(given, defaults.resultsLoc, appDir, imageDir);
    if (given.empty())
        params.Set("resultsDir", results);
    params.Set("bundle_resultsDir", results + "bundle\\");
    return results;
}
