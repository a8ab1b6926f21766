#pragma once
// The driver's defaults for where a run writes its diagnosis and whether it logs
// there. A run stores back the logType and resultsLoc it read from params.txt, so a
// second run of the same driver starts from them.

#include <string>

struct CWindowsParameters {
    std::string resultsDir;  // never changed by the driver
    int logType = 2;         // 1: standard error goes to log.txt in the results folder
    int resultsLoc = 0;      // without resultsDir: 0 beside the program, 1 beside the scans, 2 c:\results
};
