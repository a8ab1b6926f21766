#pragma once
// The Facebook code's view of a program's own main loop: any loop with Post,
// AddTimer (first delay, interval, both steady-clock durations) and Invalidate.

#include "MainLoopPort.h"

#include <chrono>

namespace facebook {

template <class Loop>
class CMainLoopPortOf final : public IMainLoopPort {
public:
    explicit CMainLoopPortOf(Loop& loop) : m_loop(loop) {}

    void Post(std::function<void()> work) override { m_loop.Post(std::move(work)); }
    TimerId StartTimer(double firstSeconds, double intervalSeconds, std::function<void()> tick) override
    {
        return m_loop.AddTimer(Steady(firstSeconds), Steady(intervalSeconds), std::move(tick));
    }
    void StopTimer(TimerId timer) override { m_loop.Invalidate(timer); }

private:
    static std::chrono::steady_clock::duration Steady(double seconds)
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }

    Loop& m_loop;
};

}  // namespace facebook
