#pragma once
// Elapsed-time stamps in front of the engine's progress lines on standard error.

#include <chrono>
#include <ctime>

// The first call, and every call with reset set, restarts the clock and writes the
// start line; every call then writes "[hh:mm:ss] " without a newline.
void logTime(bool reset = false);

// Hook called after every large allocation; nothing to check on these platforms.
void MemCheck(bool flag);

// Where logTime reads the time: the calendar names the start, a monotonic clock counts
// the time since, so that a calendar set back during a run never makes it negative.
// Null restores the system's clock. Setting one also forgets the start, so the next
// call begins a new log.
using LogClock = std::time_t (*)();
using ElapsedClock = std::chrono::steady_clock::time_point (*)();
void SetLogClocks(LogClock calendar, ElapsedClock elapsed);
