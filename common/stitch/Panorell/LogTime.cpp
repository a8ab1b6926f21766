/*
 * Writes time stamps to the engine log: a calendar start line once, then the elapsed hours,
 * minutes and seconds before each line. The start is taken from the calendar clock for display and
 * from the monotonic clock for elapsed time. Both clocks can be replaced, and replacing them
 * clears tStart so that the next logTime call writes a new start line.
 */
#include "LogTime.h"

#include "EngineLog.h"

#include <cstdio>

namespace {
std::time_t tStart = 0;
std::time_t tNow = 0;
std::time_t tDiff = 0;
std::chrono::steady_clock::time_point tStartElapsed;
char sNow[256];

std::time_t CalendarNow()
{
    return std::time(nullptr);
}

LogClock currentClock = CalendarNow;
ElapsedClock elapsedClock = std::chrono::steady_clock::now;
}

void SetLogClocks(LogClock calendar, ElapsedClock elapsed)
{
    currentClock = calendar ? calendar : CalendarNow;
    elapsedClock = elapsed ? elapsed : std::chrono::steady_clock::now;
    tStart = 0;
}

void logTime(bool reset)
{
    if (tStart == 0 || reset) {
        tStart = currentClock();
        tStartElapsed = elapsedClock();
        std::tm local{};
        localtime_r(&tStart, &local);
        std::snprintf(sNow, sizeof sNow, "Start time: %4.4ld/%2.2ld/%2.2ld %2.2ld:%2.2ld:%2.2ld\n",
                      static_cast<long>(local.tm_year + 1900), static_cast<long>(local.tm_mon + 1),
                      static_cast<long>(local.tm_mday), static_cast<long>(local.tm_hour),
                      static_cast<long>(local.tm_min), static_cast<long>(local.tm_sec));
        EngineLogText(sNow);
    }
    tNow = currentClock();
    // Elapsed time comes from the monotonic clock, truncated to whole seconds.
    tDiff = static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(elapsedClock() - tStartElapsed).count());
    // Hours do not wrap: 90061 seconds prints [25:01:01].
    std::snprintf(sNow, sizeof sNow, "[%2.2ld:%2.2ld:%2.2ld] ", static_cast<long>(tDiff / 3600),
                  static_cast<long>((tDiff / 60) % 60), static_cast<long>(tDiff % 60));
    EngineLogText(sNow);
}

void MemCheck(bool)
{
}
