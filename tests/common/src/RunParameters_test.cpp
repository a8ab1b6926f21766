/*
 * Checks how LoadRunParameters fills a CParameter from an optional params.txt in the app folder,
 * which results folder it returns, and which values it writes back into CWindowsParameters as
 * defaults for the next run. Load writes the file, runs the step and keeps all three outcomes
 * together. Most tests call Load; the first calls the step directly on a CParameter that already
 * holds a key. ResultsFolder is checked on its own with a folder, a location, the app folder and
 * the scan folder.
 */
#include "RunParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

// Runs the parameter step with params.txt holding `lines` (none: no file).
struct Loaded {
    CParameter params;
    CWindowsParameters defaults;
    std::string results;
};

// A null `lines` writes no params.txt, so the step falls back to `defaults`. The defaults are
// copied into `loaded` so that what the step writes back into them can be read afterwards.
Loaded Load(const CTempFolder& app, const char* lines, CWindowsParameters defaults = {})
{
    if (lines) {
        std::ofstream file(app.Path("params.txt"));
        file << lines;
    }
    Loaded loaded;
    loaded.defaults = defaults;
    // "/scans/" is the scan folder that resultsLoc 1 puts the results under, as in
    // "/scans/results\\".
    loaded.results = LoadRunParameters(loaded.params, loaded.defaults, app.Path(""), "/scans/");
    return loaded;
}

TEST(LoadRunParameters, SetsTheDriverKeysInOrderWhenThereIsNoParamsFile)
{
    CTempFolder app;
    CParameter params;
    // The names checked below are exactly seven driver keys, so this earlier key must not survive
    // the step.
    params.Set("left over", 1);
    CWindowsParameters defaults;
    const std::string appDir = app.Path("");
    const std::string results = LoadRunParameters(params, defaults, appDir, "/scans/");

    // The comparison is on m_names as a vector, so both the order and the absence of any other key
    // are checked.
    const std::vector<std::string> names = {"logType",   "resultsLoc", "resultsDir",       "writeToFile",
                                            "maxMemory", "threads",    "bundle_resultsDir"};
    EXPECT_EQ(params.m_names, names);
    EXPECT_EQ(params.Gets("logType"), "2");
    EXPECT_EQ(params.Gets("resultsLoc"), "0");
    EXPECT_EQ(params.Gets("writeToFile"), "0");
    EXPECT_EQ(params.Gets("maxMemory"), "650000000");
    EXPECT_EQ(params.Gets("threads"), "0") << "every core";
    // With no file, the results go into the app folder. Folders are joined with a backslash even
    // when the app path uses "/".
    EXPECT_EQ(results, appDir + "results\\");
    EXPECT_EQ(params.Gets("resultsDir"), appDir + "results\\");
    EXPECT_EQ(params.Gets("bundle_resultsDir"), appDir + "results\\bundle\\");
}

struct FolderCase {
    const char* paramsFile;
    const char* results;        // the run's results folder
    const char* resultsDirKey;  // "resultsDir" as the run keeps it
};

TEST(LoadRunParameters, DerivesTheResultsFolderFromWhatParamsTxtSays)
{
    // The run's folder appends "results\\" unless the given folder already ends in "results" or
    // "results\\". The "resultsDir" key keeps the text as written, for example "/tmp/out" gives
    // "/tmp/out\\results\\" while the key stays "/tmp/out".
    const FolderCase cases[] = {
        {"resultsDir /tmp/out\n", "/tmp/out\\results\\", "/tmp/out"},
        {"resultsDir /x/results\\\n", "/x/results\\", "/x/results\\"},
        {"resultsDir /x/results\n", "/x/results\\", "/x/results"},
        // "results" earlier in the path does not end it in a results folder.
        {"resultsDir /a/results/b\n", "/a/results/b\\results\\", "/a/results/b"},
        {"resultsLoc 2\n", "c:\\results\\", "c:\\results\\"},
        {"resultsLoc 1\n", "/scans/results\\", "/scans/results\\"},
        // A given folder wins over the location.
        {"resultsLoc 1\nresultsDir /given\n", "/given\\results\\", "/given"},
    };
    for (const FolderCase& c : cases) {
        CTempFolder app;
        const Loaded loaded = Load(app, c.paramsFile);
        EXPECT_EQ(loaded.results, c.results) << c.paramsFile;
        EXPECT_EQ(loaded.params.Gets("resultsDir"), c.resultsDirKey) << c.paramsFile;
        // The bundle folder is the results folder plus "bundle\\" in every case.
        EXPECT_EQ(loaded.params.Gets("bundle_resultsDir"), std::string(c.results) + "bundle\\") << c.paramsFile;
    }
}

TEST(LoadRunParameters, ParamsTxtOverridesTheDriverButNotTheBundleFolder)
{
    CTempFolder app;
    // A bundle_resultsDir in the file is replaced by the derived one. A key the driver does not
    // set, render_crop, is still kept.
    const Loaded loaded = Load(app, "maxMemory 1000\nwriteToFile 1\nbundle_resultsDir /elsewhere\\\nrender_crop 1\n");
    EXPECT_EQ(loaded.params.Geti("maxMemory"), 1000);
    EXPECT_TRUE(loaded.params.Getb("writeToFile"));
    EXPECT_EQ(loaded.params.Gets("bundle_resultsDir"), loaded.results + "bundle\\");
    EXPECT_EQ(loaded.params.Gets("render_crop"), "1");
}

TEST(LoadRunParameters, StoresTheLogTypeAndLocationReadBackForTheNextRun)
{
    CTempFolder app;
    CWindowsParameters defaults;
    defaults.resultsDir = "/kept";
    // The file gives no resultsDir, so the stored folder must stay "/kept".
    const Loaded loaded = Load(app, "logType 1\nresultsLoc 2\n", defaults);
    EXPECT_EQ(loaded.defaults.logType, 1);
    EXPECT_EQ(loaded.defaults.resultsLoc, 2);
    EXPECT_EQ(loaded.defaults.resultsDir, "/kept");

    // Without a params file the stored values are the next run's defaults.
    CTempFolder second;
    // The stored location is 2, which alone would give "c:\\results\\". The stored folder "/kept"
    // wins over it, as a given folder does in params.txt.
    const Loaded again = Load(second, nullptr, loaded.defaults);
    EXPECT_EQ(again.params.Gets("logType"), "1");
    EXPECT_EQ(again.results, "/kept\\results\\");
}

TEST(ResultsFolder, LeavesShortFoldersThatAreAResultsFolderAlone)
{
    // A folder named "results" is kept as it is, while "r" gets "results" appended. With no folder
    // and location 7, the app folder is used.
    EXPECT_EQ(ResultsFolder("results", 0, "/app/", "/img/"), "results\\");
    EXPECT_EQ(ResultsFolder("r", 0, "/app/", "/img/"), "r\\results\\");
    EXPECT_EQ(ResultsFolder("", 7, "/app/", "/img/"), "/app/results\\");
}

}  // namespace
