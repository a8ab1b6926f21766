#pragma once
// What a run of Panorell means to the person who started it: the exit status, the
// picture's path for standard output and the words for standard error.

#include <string>
#include <vector>

#include "StitchCore.h"

enum PanorellExit {
    kPanorellWritten = 0,
    kPanorellError = 1,
    kPanorellNoOverlap = 2,
    kPanorellCanceled = 3,
    kPanorellDeclined = 4,  // a question answered "No"
    kPanorellUsage = 64,
};

struct PanorellOutcome {
    int exitCode = kPanorellError;
    std::string picture;  // for standard output
    std::string message;  // for standard error; empty when there is nothing to say
    std::vector<std::string> notes;  // for standard error before the message
};

// From how the stitch ended; `lacksScans` after a picture that misses some scans.
PanorellOutcome OutcomeOfStitch(StitchEnd end, const std::string& picture, bool lacksScans);
PanorellOutcome ErrorOutcome(const std::string& message);
