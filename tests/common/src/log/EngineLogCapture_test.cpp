// A parallel loop's body keeps what it logs for the loop to write in index order:
// while a capture lives nothing of the thread's reaches standard error, and every way
// of logging lands in it; once it ends, the thread writes again.

#include "EngineLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EngineLogCapture, GathersTheThreadsLinesUntilItEnds)
{
    testing::internal::CaptureStderr();
    {
        EngineLogCapture outer;
        EngineLogf("%d moved %s\n", 3, "far");
        EngineLogText("half a ");
        {
            EngineLogCapture inner;
            EngineLogStream() << "line of the inner\n";
            EXPECT_EQ(inner.Take(), "line of the inner\n");
            EXPECT_EQ(inner.Take(), "");
        }
        EngineLogStream() << "line\n";
        EXPECT_EQ(outer.Take(), "3 moved far\nhalf a line\n");
    }
    EngineLogText("written\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "written\n");
}

}  // namespace
