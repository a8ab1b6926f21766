/*
 * Turns what ManageStitching returned, and its texts, into an exit status and messages; only a
 * stitched run carries the picture's path.
 */
#include "StitchOutcome.h"

StitchOutcome OutcomeOfRun(bool returned, const std::string& error, const std::string& warning,
                           const std::string& picture)
{
    StitchOutcome outcome;
    // This is checked first, so a cancel wins over any error text.
    if (!returned) {
        outcome.exitCode = kExitCanceled;
        outcome.message = "canceled: nothing was written";
    } else if (error == "no_overlap") {
        outcome.exitCode = kExitNoOverlap;
        outcome.message = "no_overlap: no two scans share enough of the picture to be joined; nothing was written";
    } else if (!error.empty()) {
        // exitCode stays at its default, kExitError, and the engine's error text is shown as is.
        outcome.message = error;
    } else {
        outcome.exitCode = kExitStitched;
        outcome.output = picture;
        // Any other warning, or none, is passed on as it came.
        if (warning == "insufficient_overlap")
            outcome.message = "insufficient_overlap: some scans overlap none of the others or do not fit with "
                              "them; the picture joins only the largest group of scans that fit together";
        else
            outcome.message = warning;
    }
    return outcome;
}
