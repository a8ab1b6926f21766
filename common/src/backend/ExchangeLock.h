#pragma once
// The lock one exchange holds from its request to the end of its reply. Recursive, as
// an exchange calls the channel's own locking operations; waits can be bounded.
// Built on a condition variable rather than std::recursive_timed_mutex, whose timed
// wait ThreadSanitizer does not see.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ExchangeLock {
public:
    void lock();
    bool try_lock_for(std::chrono::milliseconds limit);
    void unlock();

private:
    bool take(std::unique_lock<std::mutex>& held, const std::chrono::milliseconds* limit);

    std::mutex m_state;
    std::condition_variable m_freed;
    std::thread::id m_owner;
    int m_depth = 0;
};
