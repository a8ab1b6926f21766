#pragma once
// The application's run loop: closures posted from any thread run in order on the
// main thread, and timers (first delay, then an interval) fire there. The time comes
// from a Clock, so tests can drive timers without waiting.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Clock.h"

namespace cocoa {

class MainLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // The constructing thread is the main thread until Run or RunPending is called elsewhere.
    explicit MainLoop(const Clock& clock = SystemClock::Shared());
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // performSelectorOnMainThread without waiting. Any thread.
    void Post(Task task);

    // Fires first after firstDelay, then every interval (zero: once). Any thread.
    TimerId AddTimer(Duration firstDelay, Duration interval, Task tick);
    // A timer that has fired its last time, or an unknown id, is ignored.
    void Invalidate(TimerId timer);

    // Runs tasks and timers on the calling thread until Stop.
    void Run();
    // As Run, until done() holds (tested before the first task and after each one
    // and each Wake) or timeout has passed on the clock; returns done().
    bool RunUntil(const std::function<bool()>& done, Duration timeout);
    // Runs the tasks queued and the timers due now, without waiting; how many ran.
    std::size_t RunPending();

    // Run returns after the task under way. Any thread.
    void Stop();
    // Makes a waiting RunUntil test its condition again (or see a moved manual clock).
    void Wake();

    bool IsMainThread() const;

private:
    struct Timer {
        TimePoint due;
        Duration interval;
        std::shared_ptr<Task> tick;
    };

    // Takes the next task that may run now, if any; the lock is held.
    bool TakeReady(Task& task);
    // How long to wait for the next timer; the lock is held.
    Duration WaitBudget(TimePoint limit) const;

    const Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimer = 1;
    bool m_stop = false;
    std::uint64_t m_wakes = 0;
    std::thread::id m_mainThread;
};

}  // namespace cocoa
