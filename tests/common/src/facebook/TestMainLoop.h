#pragma once
// A main loop for tests: work posted from any thread runs on the test's thread, and
// timers run on a clock of the test's own, moved by Advance or, in RunUntil, straight
// to the next timer whenever nothing else is waiting.

#include "MainLoopPort.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class CTestMainLoop : public facebook::IMainLoopPort {
public:
    void Post(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted.push_back(std::move(work));
        m_wake.notify_all();
    }
    TimerId StartTimer(double firstSeconds, double intervalSeconds, std::function<void()> tick) override
    {
        m_timers[m_nextTimer] = Timer{m_now + firstSeconds, intervalSeconds, std::move(tick)};
        return m_nextTimer++;
    }
    void StopTimer(TimerId timer) override { m_timers.erase(timer); }

    double Now() const { return m_now; }
    size_t TimerCount() const { return m_timers.size(); }

    // Runs what was posted, then moves the clock by `seconds`, firing timers as they fall due.
    void Advance(double seconds)
    {
        RunPosted();
        const double until = m_now + seconds + 1e-9;
        while (FireNextTimerBefore(until))
            RunPosted();
        m_now = until - 1e-9;
    }

    // Runs posted work and timers until `done` holds; false when `realSeconds` pass first.
    bool RunUntil(const std::function<bool()>& done, double realSeconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (RunPosted())
                continue;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return !m_posted.empty(); });
                if (!m_posted.empty())
                    continue;
            }
            FireNextTimerBefore(1e300);
        }
        return true;
    }

    // Runs what was posted until nothing more comes for a moment.
    void Drain(double quietSeconds = 0.2)
    {
        const auto quiet = std::chrono::duration<double>(quietSeconds);
        while (true) {
            RunPosted();
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_wake.wait_for(lock, quiet, [this] { return !m_posted.empty(); }))
                return;
        }
    }

private:
    struct Timer {
        double due;
        double interval;
        std::function<void()> tick;
    };

    bool RunPosted()
    {
        bool ran = false;
        while (true) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_posted.empty())
                    return ran;
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
            ran = true;
        }
    }

    bool FireNextTimerBefore(double until)
    {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (next == m_timers.end() || it->second.due < next->second.due)
                next = it;
        if (next == m_timers.end() || next->second.due > until)
            return false;
        m_now = std::max(m_now, next->second.due);
        next->second.due += next->second.interval;
        std::function<void()> tick = next->second.tick;  // the tick may stop its own timer
        tick();
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimer = 1;
    double m_now = 0;
};
