/*
 * Maps how a stitch ended to an exit status, a picture path and a message.
 */
#include "PanorellOutcome.h"

PanorellOutcome OutcomeOfStitch(StitchEnd end, const std::string& picture, bool lacksScans)
{
    switch (end) {
    case StitchEnd::Written:
        return {kPanorellWritten, picture,
                lacksScans ? "not every scan could be placed; the picture lacks some of them" : "", {}};
    case StitchEnd::NoOverlap:
        return {kPanorellNoOverlap, "", "no picture was written", {}};
    case StitchEnd::Declined:
        return {kPanorellDeclined, "", "nothing was written", {}};
    case StitchEnd::Canceled:
        // Canceled breaks out to the final return, so any value the switch does not list also
        // reads as canceled.
        break;
    }
    return {kPanorellCanceled, "", "canceled: nothing was written", {}};
}

PanorellOutcome ErrorOutcome(const std::string& message) { return {kPanorellError, "", message, {}}; }
