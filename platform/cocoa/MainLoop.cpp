/*
 * Posted tasks sit in a deque and timers in a map keyed by id, both under one mutex. The loop
 * alternates between three steps: checking done, taking one ready item through TakeReady, and
 * waiting on the condition variable for a time WaitBudget works out. Tasks run with the lock
 * released, so they may Post, AddTimer, Invalidate, Stop or Wake. Every producer notifies after it
 * unlocks.
 */
#include "MainLoop.h"

#include <algorithm>

namespace cocoa {

MainLoop::MainLoop(const Clock& clock) : m_clock(clock), m_mainThread(std::this_thread::get_id()) {}

void MainLoop::Post(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // Notified after unlocking, so the woken waiter does not block straight away on the mutex.
    m_changed.notify_all();
}

MainLoop::TimerId MainLoop::AddTimer(Duration firstDelay, Duration interval, Task tick)
{
    TimerId id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ids start at 1 and only grow, so an invalidated id is never handed out again.
        id = m_nextTimer++;
        // The tick is shared, so a task already taken keeps it alive even if Invalidate erases the
        // timer while it runs.
        m_timers[id] = Timer{m_clock.Now() + firstDelay, interval, std::make_shared<Task>(std::move(tick))};
    }
    m_changed.notify_all();
    return id;
}

void MainLoop::Invalidate(TimerId timer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(timer);
}

bool MainLoop::TakeReady(Task& task)
{
    // Queued tasks always go before any due timer.
    if (!m_tasks.empty()) {
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        return true;
    }
    const TimePoint now = m_clock.Now();
    auto earliest = m_timers.end();
    // Only a strictly earlier due time replaces the pick, so ties go to the lower id, which the
    // map visits first.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (it->second.due <= now && (earliest == m_timers.end() || it->second.due < earliest->second.due))
            earliest = it;
    if (earliest == m_timers.end())
        return false;
    std::shared_ptr<Task> tick = earliest->second.tick;
    if (earliest->second.interval > Duration::zero()) {
        // A late timer fires once and keeps its rhythm, as a run loop skips missed fires.
        Timer& timer = earliest->second;
        // Due at 10 s with a 5 s interval and now at 22 s, due moves to 15, 20 and then 25: the
        // timer fires once now and next at 25 s.
        while (timer.due <= now)
            timer.due += timer.interval;
    } else {
        // A one-shot timer is erased before its tick runs, so an Invalidate from inside the tick
        // finds nothing.
        m_timers.erase(earliest);
    }
    task = [tick] { (*tick)(); };
    return true;
}

Duration MainLoop::WaitBudget(TimePoint limit) const
{
    TimePoint next = limit;
    for (const auto& [id, timer] : m_timers)
        next = std::min(next, timer.due);
    // The wait is measured from the system's own clock: a far-off limit added to it
    // would overflow into the past and turn the wait into a spin.
    const Duration longestWait = std::chrono::hours(1);
    // A timer already due gives a negative span, which clamps to zero. With no timers and an
    // unbounded limit, the wait is one hour before the loop checks again.
    return std::clamp(next - m_clock.Now(), Duration::zero(), longestWait);
}

void MainLoop::Run()
{
    RunUntil([] { return false; }, Duration::max());
}

bool MainLoop::RunUntil(const std::function<bool()>& done, Duration timeout)
{
    const TimePoint start = m_clock.Now();
    // Run passes Duration::max, and start plus that would overflow, so the limit becomes
    // TimePoint::max instead.
    const TimePoint limit = timeout >= TimePoint::max() - start ? TimePoint::max() : start + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Whichever thread runs the loop becomes the main thread for IsMainThread.
    m_mainThread = std::this_thread::get_id();
    for (;;) {
        lock.unlock();
        // done is called unlocked so it may call back into the loop.
        if (done())
            return true;
        lock.lock();
        if (m_stop) {
            // The flag is consumed, so a Stop made while no loop runs ends the next RunUntil once
            // it has first tested done.
            m_stop = false;
            return false;
        }
        Task task;
        if (TakeReady(task)) {
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        // The limit is tested only when nothing is ready, so ready work always runs first.
        if (m_clock.Now() >= limit)
            return false;
        // The lock stays held from this snapshot into the wait, so a Wake can only count after the
        // wait starts and is seen by the predicate.
        const std::uint64_t wakes = m_wakes;
        const Duration budget = WaitBudget(limit);
        m_changed.wait_for(lock, budget, [&] { return m_stop || !m_tasks.empty() || m_wakes != wakes; });
    }
}

std::size_t MainLoop::RunPending()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
    // Only what is queued now: a task that posts another leaves it for the next call.
    std::size_t budget = m_tasks.size() + m_timers.size();
    std::size_t ran = 0;
    Task task;
    while (ran < budget && TakeReady(task)) {
        lock.unlock();
        task();
        ++ran;
        lock.lock();
    }
    return ran;
}

void MainLoop::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

void MainLoop::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A counter rather than a flag, so each waiter compares against its own snapshot and
        // nobody has to reset it.
        ++m_wakes;
    }
    m_changed.notify_all();
}

bool MainLoop::IsMainThread() const
{
    // m_mainThread is rewritten by RunUntil and RunPending on whatever thread calls them.
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::this_thread::get_id() == m_mainThread;
}

}  // namespace cocoa
