#pragma once
// Where the main loop reads the time: the steady clock, or a clock a test moves by hand.

#include <atomic>
#include <chrono>

namespace cocoa {

using Clock_ = std::chrono::steady_clock;
using TimePoint = Clock_::time_point;
using Duration = Clock_::duration;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint Now() const override { return Clock_::now(); }
    static SystemClock& Shared();
};

// Stands still until Advance; safe to read from any thread.
class ManualClock final : public Clock {
public:
    TimePoint Now() const override { return TimePoint(Duration(m_ticks.load())); }
    void Advance(Duration by) { m_ticks += by.count(); }

private:
    std::atomic<Duration::rep> m_ticks{0};
};

}  // namespace cocoa
