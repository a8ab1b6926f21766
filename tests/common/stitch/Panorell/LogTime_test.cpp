#include "LogTime.h"

#include "EngineLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The calendar and the monotonic clock, each on its own: they part when the calendar
// is set.
std::time_t fakeNow = 0;
std::time_t FakeClock()
{
    return fakeNow;
}
std::chrono::steady_clock::duration fakeElapsed{};
std::chrono::steady_clock::time_point FakeElapsedClock()
{
    return std::chrono::steady_clock::time_point(fakeElapsed);
}

// Time goes on for both clocks.
void Pass(std::time_t seconds)
{
    fakeNow += seconds;
    fakeElapsed += std::chrono::seconds(seconds);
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
        fakeElapsed = std::chrono::hours(1000);
        SetLogClocks(FakeClock, FakeElapsedClock);
    }
    void TearDown() override { SetLogClocks(nullptr, nullptr); }
};

TEST_F(LogTimeTest, StampsCountFromTheStartAndResetRestarts)
{
    const std::time_t start = fakeNow;
    const std::chrono::steady_clock::duration startElapsed = fakeElapsed;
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
        fakeElapsed = startElapsed + std::chrono::seconds(c.elapsed);
        EXPECT_EQ(Logged(false), c.stamp);
    }

    Pass(5000);
    EXPECT_EQ(Logged(true), StartLine(fakeNow) + "[00:00:00] progress\n");
    Pass(61);
    EXPECT_EQ(Logged(false), "[00:01:01] progress\n");
}

// The calendar set back (or forward) during a run moves neither the stamps nor the
// start line: elapsed time is counted on a clock nobody sets.
TEST_F(LogTimeTest, ACalendarSetDuringARunLeavesTheStampsCountingOn)
{
    const std::time_t start = fakeNow;
    EXPECT_EQ(Logged(true), StartLine(start) + "[00:00:00] progress\n");
    const struct {
        std::time_t calendarStep;  // the clock set by this much, then a second passes
        const char* stamp;
    } steps[] = {
        {-3600, "[00:00:01] progress\n"},
        {-86400 * 365, "[00:00:02] progress\n"},
        {7200, "[00:00:03] progress\n"},
    };
    for (const auto& step : steps) {
        fakeNow += step.calendarStep;
        Pass(1);
        EXPECT_EQ(Logged(false), step.stamp);
    }
    Pass(3725);
    EXPECT_EQ(Logged(false), "[01:02:08] progress\n");
}

// The engine's thread stamps a line; another thread logs a line of its own before
// the stamped line's text follows: both lines stay whole.
TEST_F(LogTimeTest, AStampStaysWithItsTextWhateverAnotherThreadLogsMeanwhile)
{
    Logged(true);
    testing::internal::CaptureStderr();
    Pass(7);
    logTime(false);
    std::thread([] { EngineLogf("%s\n", "another thread's line"); }).join();
    EngineLogf("%s\n", "[ Bundle adjustment ]");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "another thread's line\n[00:00:07] [ Bundle adjustment ]\n");
}

}  // namespace
