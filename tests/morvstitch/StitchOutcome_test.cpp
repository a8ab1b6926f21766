/*
 * Table-driven check of OutcomeOfRun, which turns the driver's return flag, error text and warning
 * text into an exit code, an output path and a message. A warning alone keeps the path and
 * prefixes the message. An error or a false return empties the path.
 */
#include "StitchOutcome.h"

#include <gtest/gtest.h>

namespace {

TEST(StitchOutcome, MapsWhatTheDriverReturnedToTheExitStatus)
{
    struct Case {
        bool returned;
        const char* error;
        const char* warning;
        int exitCode;
        const char* output;
        const char* messageStart;
    };
    const Case cases[] = {
        {true, "", "", kExitStitched, "/d/Stitcha-b.jpg", ""},
        {true, "", "insufficient_overlap", kExitStitched, "/d/Stitcha-b.jpg", "insufficient_overlap: "},
        {true, "no_overlap", "", kExitNoOverlap, "", "no_overlap: "},
        {false, "", "", kExitCanceled, "", "canceled"},
        // Canceled after the overlap test: the warning does not make it a success.
        {false, "", "insufficient_overlap", kExitCanceled, "", "canceled"},
        {true, "something else", "", kExitError, "", "something else"},
    };
    // The same output path is passed for every case, so an empty expected output shows the outcome
    // dropped it.
    for (const Case& c : cases) {
        const StitchOutcome o = OutcomeOfRun(c.returned, c.error, c.warning, "/d/Stitcha-b.jpg");
        EXPECT_EQ(o.exitCode, c.exitCode) << c.error << c.warning;
        EXPECT_EQ(o.output, c.output) << c.error << c.warning;
        // An rfind from position 0 tests for a prefix, and the empty start of the plain success
        // case matches any message.
        EXPECT_EQ(o.message.rfind(c.messageStart, 0), 0u) << o.message;
    }
}

}  // namespace
