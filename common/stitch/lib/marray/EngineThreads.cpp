/*
 * Keeps a per-thread thread count and runs parallel loops by offering one helper task to the
 * shared worker pool while the calling thread also claims indices from the same atomic counter.
 * Helpers are given a count of 1 and the caller's cancel flag, so their nested loops stay serial
 * and still see the cancel. The exception of the lowest index that threw is kept and rethrown once
 * every helper has returned.
 */
#include "EngineThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "EngineCancel.h"
#include "EngineWorkerPool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

thread_local int t_threads = 0;  // 0: the machine's cores

// Whatever order the threads record failures in, the lowest index recorded wins; a higher one
// never replaces it.
struct LoopFailure {
    std::mutex lock;
    int index = -1;
    std::exception_ptr error;

    void Keep(int failed, std::exception_ptr thrown)
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (index < 0 || failed < index) {
            index = failed;
            error = std::move(thrown);
        }
    }
};

// Claims indices one at a time until they run out or stop is set; a body's exception is caught
// here, so it never leaves the thread, and bodies other threads have already claimed still finish.
void RunIndices(std::atomic<int>& next, std::atomic<bool>& stop, int count, LoopFailure& failure,
                const std::function<void(int)>& body)
{
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return;
        const int index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= count)
            return;
        try {
            body(index);
        } catch (...) {
            failure.Keep(index, std::current_exception());
            stop.store(true, std::memory_order_relaxed);
        }
    }
}

// By default every thread that allocates gets a malloc arena of its own, up to eight
// a core, and what a worker frees stays in its arena: a run on every core kept up to
// half as much memory again as one on a single thread. One arena is enough for
// workers that allocate a buffer a task.
void LimitMallocArenas()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_ARENA_MAX, 1); });
#endif
}

}  // namespace

int MachineThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int EngineThreads()
{
    LimitMallocArenas();  // before any thread of a run allocates
    return t_threads > 0 ? t_threads : MachineThreads();
}

CEngineThreadsScope::CEngineThreadsScope(int threads) : m_previous(t_threads) { t_threads = std::max(0, threads); }

CEngineThreadsScope::~CEngineThreadsScope() { t_threads = m_previous; }

void ParallelFor(int count, const std::function<void(int index)>& body)
{
    // A count of 0 or 1, or a serial scope, runs every body on the caller; with count 0 or below
    // nothing runs.
    const int threads = std::min(EngineThreads(), count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    LimitMallocArenas();
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    LoopFailure failure;
    const std::atomic<bool>* cancelFlag = EngineCancelFlag();
    // The offer holds help by reference, so help must outlive it; it is declared before the offer,
    // so it does.
    const std::function<void()> help = [&] {
        // The helper's own nested loops run serially.
        t_threads = 1;
        if (cancelFlag) {
            const CEngineCancelWatch watch(*cancelFlag);
            RunIndices(next, stop, count, failure, body);
        } else {
            RunIndices(next, stop, count, failure, body);
        }
    };
    engine_workers::COffer offer(threads - 1, help);
    {
        // The caller's nested loops stay serial while it shares the work, as the helpers' do.
        const CEngineThreadsScope serial(1);
        RunIndices(next, stop, count, failure, body);
    }
    // Waits for every helper that took the offer before failure is read and the locals they use go
    // away.
    offer.Withdraw();
    if (failure.error)
        std::rethrow_exception(failure.error);
}

void ParallelRanges(int count, int grain, const std::function<void(int begin, int end)>& body)
{
    if (count <= 0)
        return;
    const int threads = EngineThreads();
    // Up to four ranges a thread and no more than count / grain; for example count 100, grain 8
    // and 4 threads give min(16, 12) = 12 ranges.
    const long long ranges = std::max<long long>(
        1, std::min<long long>(4LL * threads, count / std::max(1, grain)));
    if (threads <= 1 || ranges == 1) {
        body(0, count);
        return;
    }
    ParallelFor(static_cast<int>(ranges), [&](int range) {
        // The long long product keeps count * (range + 1) from overflowing; of the 12 ranges
        // above, range 0 is [0, 8) and range 11 is [91, 100).
        body(static_cast<int>(count * range / ranges), static_cast<int>(count * (range + 1) / ranges));
    });
}

std::future<void> StartAside(std::function<void()> work)
{
    try {
        // Failing to start the thread surfaces as system_error, and the caller gets a future whose
        // valid() is false.
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

void COrderedReports::Done(int index, std::function<void()> report)
{
    // Reports run under the lock, so they never overlap, on whichever thread fills the gap.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_reports[index] = std::move(report);
    m_done[index] = true;
    // Runs the finished indices from m_next on; for example with 0 and 2 done, Done(1) runs the
    // reports of 1 and 2 and leaves m_next at 3.
    while (m_next < static_cast<int>(m_done.size()) && m_done[m_next]) {
        if (m_reports[m_next])
            m_reports[m_next]();
        // Each report is released once it has run.
        m_reports[m_next] = nullptr;
        ++m_next;
    }
}
