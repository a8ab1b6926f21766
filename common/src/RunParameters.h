#pragma once
// The run's parameter set: the program's own keys, params.txt over them, and the
// results folder derived from what was read back.

#include <string>

#include "Parameter.h"
#include "ResultsLayout.h"
#include "WindowsParameters.h"

constexpr int kDriverMaxMemory = 650000000;  // bytes of pixels the matcher may keep

// Fills `params` afresh and returns the results folder R (ending in the layout's
// separator). Stores the logType and resultsLoc read back into `defaults`; sets
// "resultsDir" when params.txt left it empty, and "bundle_resultsDir" always. quiet:
// a params.txt that is not there at all is passed over without the reader's line.
std::string LoadRunParameters(CParameter& params, CWindowsParameters& defaults, const std::string& appDir,
                              const std::string& imageDir, const ResultsLayout& layout = DriverResultsLayout(),
                              bool quietWithoutParamsFile = false);

// R from a "resultsDir" as read: a given folder gets a trailing separator and, unless
// it already ends in a "results" folder, "results" and the separator; an empty one is
// chosen by resultsLoc.
std::string ResultsFolder(std::string resultsDir, int resultsLoc, const std::string& appDir,
                          const std::string& imageDir, const ResultsLayout& layout = DriverResultsLayout());
