#pragma once
// The matcher's memory budget (maxMemory) shared by the scans searched at once: a scan
// starts its search only when the pixels kept so far, the searches under way and its
// own fit in the budget, and the searches under way and its own fit in the share of
// it that searches may take at once; or when no other search is under way. So more
// threads never take more memory than the budget allows, and one thread runs as before.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class CMemoryBudget {
public:
    CMemoryBudget(std::int64_t bytes, std::int64_t searchBytes) : m_budget(bytes), m_searchBudget(searchBytes) {}

    // Waits until `bytes` more fit; false without taking them when canceled() turns
    // true while waiting.
    bool Take(std::int64_t bytes, const std::function<bool()>& canceled);
    // Gives back what a search took, less what it keeps for the rest of the run.
    void Give(std::int64_t taken, std::int64_t kept);

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    std::int64_t m_budget;
    std::int64_t m_searchBudget;
    std::int64_t m_kept = 0;
    std::int64_t m_working = 0;
};

// Bytes a keypoint search of a rows x cols image of `bands` float bands takes: the
// pixels and the pyramid of blurred, difference and gradient levels.
std::int64_t SearchWorkingBytes(int rows, int cols, int bands);
