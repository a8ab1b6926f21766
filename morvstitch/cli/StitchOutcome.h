#pragma once
// What a finished run of the driver means to the person who started it: the exit
// status, and the words for standard output and standard error.

#include <string>

enum MorvStitchExit {
    kExitStitched = 0,
    kExitError = 1,
    kExitNoOverlap = 2,
    kExitCanceled = 3,
    kExitUsage = 64,
};

struct StitchOutcome {
    int exitCode = kExitError;
    std::string output;   // for standard output: the picture's path
    std::string message;  // for standard error, empty when there is nothing to say
};

// From what ManageStitching returned and the texts it set.
StitchOutcome OutcomeOfRun(bool returned, const std::string& error, const std::string& warning,
                           const std::string& picture);
