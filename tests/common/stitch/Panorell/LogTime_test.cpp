#include "LogTime.h"

#include "EngineLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::time_t fakeNow = 0;
std::time_t FakeClock()
{
    return fakeNow;
}

std::string StartLine(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "Start time: %04d/%02d/%02d %02d:%02d:%02d\n", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A stamp goes out with the text of its line: a progress line stamped as the engine
// stamps its lines.
std::string Logged(bool reset)
{
    testing::internal::CaptureStderr();
    logTime(reset);
    EngineLogf("%s\n", "progress");
    return testing::internal::GetCapturedStderr();
}

class LogTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 1700000000;
        SetLogClock(FakeClock);
    }
    void TearDown() override { SetLogClock(nullptr); }
};

TEST_F(LogTimeTest, StampsCountFromTheStartAndResetRestarts)
{
    const std::time_t start = fakeNow;
    EXPECT_EQ(Logged(false), StartLine(start) + "[00:00:00] progress\n");

    struct Case {
        std::time_t elapsed;
        const char* stamp;
    };
    const Case cases[] = {
        {59, "[00:00:59] progress\n"},
        {3725, "[01:02:05] progress\n"},
        {90000, "[25:00:00] progress\n"},
        {360000 + 61, "[100:01:01] progress\n"},
    };
    for (const Case& c : cases) {
        fakeNow = start + c.elapsed;
        EXPECT_EQ(Logged(false), c.stamp);
    }

    fakeNow = start + 5000;
    EXPECT_EQ(Logged(true), StartLine(fakeNow) + "[00:00:00] progress\n");
    fakeNow += 61;
    EXPECT_EQ(Logged(false), "[00:01:01] progress\n");
}

// The engine's thread stamps a line; another thread logs a line of its own before
// the stamped line's text follows: both lines stay whole.
TEST_F(LogTimeTest, AStampStaysWithItsTextWhateverAnotherThreadLogsMeanwhile)
{
    Logged(true);
    testing::internal::CaptureStderr();
    fakeNow += 7;
    logTime(false);
    std::thread([] { EngineLogf("%s\n", "another thread's line"); }).join();
    EngineLogf("%s\n", "[ Bundle adjustment ]");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "another thread's line\n[00:00:07] [ Bundle adjustment ]\n");
}

}  // namespace
