/*
 * A recursive lock held as an owner thread and a depth, both under m_state; waiters sleep on
 * m_freed until the depth reaches 0.
 */
#include "ExchangeLock.h"

bool ExchangeLock::take(std::unique_lock<std::mutex>& held, const std::chrono::milliseconds* limit)
{
    const std::thread::id me = std::this_thread::get_id();
    // The owner takes it again by counting; each lock needs its own unlock.
    if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return true;
    }
    const auto free = [this] { return m_depth == 0; };
    // wait_for checks the predicate first, so a limit of 0 still takes a free lock.
    if (limit == nullptr)
        m_freed.wait(held, free);
    else if (!m_freed.wait_for(held, *limit, free))
        return false;
    m_owner = me;
    m_depth = 1;
    return true;
}

void ExchangeLock::lock()
{
    std::unique_lock<std::mutex> held(m_state);
    take(held, nullptr);
}

bool ExchangeLock::try_lock_for(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> held(m_state);
    return take(held, &limit);
}

void ExchangeLock::unlock()
{
    std::lock_guard<std::mutex> held(m_state);
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_freed.notify_all();  // a timed waiter may have gone: wake every one
    }
}
