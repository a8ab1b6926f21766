#pragma once
// What the updater tells the person who started it, and its exit status.

#include <string>
#include <vector>

#include "UpdaterAppDelegate.h"

namespace updater {

enum UpdaterExit {
    kExitUpdated = 0,
    kExitNoCard = 1,
    kExitFailed = 2,
    kExitUsage = 64,
};

struct UpdaterReport {
    int exitCode = kExitFailed;
    std::string output;  // for standard output
    std::string errors;  // for standard error
};

// The launch alert: its title and text, each on a line of its own.
UpdaterReport ReportOfLaunch(const LaunchOutcome& outcome);

// Each card's path on a line, then the information line. A path that holds a line
// end or another control character but the tab is written quoted, as $'...' with
// backslash escapes, so that one card stays one line.
UpdaterReport ReportOfListing(const std::vector<std::string>& cards, const std::string& informationLine);

}  // namespace updater
