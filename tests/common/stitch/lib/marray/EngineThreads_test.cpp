/*
 * Tests the engine's thread count and parallel loops. CEngineThreadsScope sets the count that
 * EngineThreads reports for the calling thread only, and ParallelFor and ParallelRanges spread
 * indices over worker threads. The tests check several things about those loops: every index runs
 * once, ranges keep to the grain and a cap on their number, a body running on a worker sees a
 * count of one, and the caller's cancel watch reaches the workers. They also check that the lowest
 * failing index's exception is rethrown after all bodies stop, that the same few workers serve
 * loop after loop and two caller threads at once, and that a forked child still finishes its
 * loops.
 */
#include "EngineThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "EngineCancel.h"

namespace {

TEST(EngineThreads, ScopeSetsTheCountOfItsThreadOnly)
{
    // MachineThreads is the default: a thread with no scope reports it, both here and in the fresh
    // thread below.
    const int machine = MachineThreads();
    EXPECT_GE(machine, 1);
    EXPECT_EQ(EngineThreads(), machine);
    {
        const CEngineThreadsScope two(2);
        EXPECT_EQ(EngineThreads(), 2);
        int other = 0;
        // A newly started thread has no scope of its own, so it sees the machine count rather than
        // 2.
        std::thread([&] { other = EngineThreads(); }).join();
        EXPECT_EQ(other, machine);
        {
            // A count of 0 stands for the machine's count, not for zero threads; leaving this
            // inner scope restores the outer 2.
            const CEngineThreadsScope cores(0);
            EXPECT_EQ(EngineThreads(), machine);
        }
        EXPECT_EQ(EngineThreads(), 2);
    }
    EXPECT_EQ(EngineThreads(), machine);
}

TEST(EngineThreads, EveryIndexRunsOnceWhateverTheCount)
{
    // Count 0 checks that an empty loop calls nothing, 1 that a lone index still runs, and 100
    // over 8 threads that an uneven split loses nothing.
    for (const int threads : {1, 2, 8})
        for (const int count : {0, 1, 3, 100}) {
            const CEngineThreadsScope scope(threads);
            // Atomic counters, because indices may run on several threads at once; any value other
            // than 1 means an index was skipped or run twice.
            std::vector<std::atomic<int>> runs(count);
            ParallelFor(count, [&](int i) { runs[i].fetch_add(1); });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(runs[i].load(), 1) << threads << " threads, index " << i << " of " << count;
        }
}

// Ranges cover every index once, in pieces of at least the grain but the last.
TEST(EngineThreads, RangesCoverEveryIndexOnceInGrains)
{
    for (const int threads : {1, 3, 8})
        for (const int count : {0, 1, 7, 100, 1001})
            for (const int grain : {1, 16, 5000}) {
                const CEngineThreadsScope scope(threads);
                std::vector<std::atomic<int>> runs(count);
                std::mutex lock;
                std::vector<std::pair<int, int>> ranges;
                // The body receives half-open [begin, end) ranges from several threads at once, so
                // the shared list of ranges is guarded by the mutex.
                ParallelRanges(count, grain, [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        runs[i].fetch_add(1);
                    const std::lock_guard<std::mutex> hold(lock);
                    ranges.emplace_back(begin, end);
                });
                SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " indices, grain " << grain);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(runs[i].load(), 1) << i;
                // Sorting by begin puts the last range, the only one allowed to be short, at the
                // end where the check skips it. With 1001 indices, grain 16 and 8 threads, at most
                // 32 ranges may appear and every one but the last holds at least 16 indices.
                std::sort(ranges.begin(), ranges.end());
                for (std::size_t k = 0; k + 1 < ranges.size(); ++k)
                    EXPECT_GE(ranges[k].second - ranges[k].first, std::min(grain, count));
                EXPECT_LE(static_cast<int>(ranges.size()), std::max(1, 4 * threads));
            }
}

TEST(EngineThreads, UsesSeveralThreadsAndKeepsNestedLoopsSerial)
{
    const CEngineThreadsScope scope(4);
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::atomic<int> waiting{0};
    std::vector<int> nestedCounts(4);
    // nestedCounts records what EngineThreads reports inside a worker; 1 there means a loop nested
    // in the body runs serially.
    ParallelFor(4, [&](int i) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(std::this_thread::get_id());
        }
        nestedCounts[i] = EngineThreads();
        // Each index waits until all four run at once: only four threads get past.
        waiting.fetch_add(1);
        while (waiting.load() < 4)
            std::this_thread::yield();
    });
    // Four distinct thread ids: the four indices ran on four different threads.
    EXPECT_EQ(seen.size(), 4u);
    for (int nested : nestedCounts)
        EXPECT_EQ(nested, 1);
    // The caller's own setting is left as it was by the loop.
    EXPECT_EQ(EngineThreads(), 4);
}

TEST(EngineThreads, WorkersSeeTheCallersCancelFlag)
{
    std::atomic<bool> canceled{true};
    // The flag is set before the loop starts, so every index, whichever thread runs it, must see
    // the cancel request.
    const CEngineCancelWatch watch(canceled);
    const CEngineThreadsScope scope(3);
    std::vector<int> seen(30, 0);
    ParallelFor(30, [&](int i) { seen[i] = EngineCancelRequested() ? 1 : 0; });
    for (int s : seen)
        EXPECT_EQ(s, 1);
}

TEST(EngineThreads, ThrowsTheLowestFailingIndexAfterAllStop)
{
    for (const int threads : {1, 2, 8}) {
        const CEngineThreadsScope scope(threads);
        std::atomic<int> running{0};
        try {
            // running counts bodies in progress; it must be back to 0 after the catch, which shows
            // no body was still running when the exception came out.
            ParallelFor(64, [&](int i) {
                running.fetch_add(1);
                if (i == 5 || i == 40) {
                    running.fetch_sub(1);
                    throw std::runtime_error(std::to_string(i));
                }
                running.fetch_sub(1);
            });
            // Reached only if ParallelFor returned without rethrowing.
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            // 40 can only have started before 5 failed if it ran at once; 5 is lower.
            EXPECT_STREQ(e.what(), "5") << threads << " threads";
        }
        EXPECT_EQ(running.load(), 0);
    }
}

// The workers outlive the loop: a run goes through thousands of small loops, and
// starting threads for each cost more than their work.
std::atomic<int> g_threadsStarted{0};
// The constructor of the thread_local below runs once in each thread that uses it, so
// g_threadsStarted counts the threads that have touched a body.
struct ThreadStart {
    ThreadStart() { ++g_threadsStarted; }
};
thread_local ThreadStart t_started;

TEST(EngineThreads, LoopAfterLoopIsWorkedByTheSameFewThreads)
{
    const CEngineThreadsScope four(4);
    std::atomic<int> worked{0};
    // A warm-up loop, so that the workers exist before counting starts; taking t_started's address
    // uses it and so constructs it in this thread.
    ParallelFor(8, [&](int) { (void)&t_started; });
    const int before = g_threadsStarted.load();
    // 200 loops of 8 indices give 1600 runs, each sleeping 50 microseconds so that the work is
    // spread over the workers.
    for (int loop = 0; loop < 200; ++loop)
        ParallelFor(8, [&](int) {
            (void)&t_started;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ++worked;
        });
    EXPECT_EQ(worked.load(), 1600);
    // Started anew for every loop there would be hundreds.
    EXPECT_LT(g_threadsStarted.load() - before, 8);
}

// Two runs on threads of their own share the workers, and each gets every index of
// its own loops, with its own cancel flag.
TEST(EngineThreads, TwoRunsAtOnceEachFinishTheirOwnLoops)
{
    std::atomic<bool> cancelOne{false}, cancelTwo{true};
    // The thread count and the cancel watch both belong to the calling thread, so each run sets
    // its own and must never see the other's.
    const auto run = [](std::atomic<bool>& cancel, std::vector<int>& counts, int& canceledSeen) {
        const CEngineThreadsScope three(3);
        const CEngineCancelWatch watch(cancel);
        std::atomic<int> canceled{0};
        for (int loop = 0; loop < 300; ++loop)
            ParallelFor(static_cast<int>(counts.size()), [&](int i) {
                ++counts[i];
                canceled += EngineCancelRequested() ? 1 : 0;
            });
        canceledSeen = canceled.load();
    };
    std::vector<int> one(16, 0), two(16, 0);
    int canceledOne = -1, canceledTwo = -1;
    std::thread first(run, std::ref(cancelOne), std::ref(one), std::ref(canceledOne));
    std::thread second(run, std::ref(cancelTwo), std::ref(two), std::ref(canceledTwo));
    first.join();
    second.join();
    EXPECT_EQ(one, std::vector<int>(16, 300));
    EXPECT_EQ(two, std::vector<int>(16, 300));
    EXPECT_EQ(canceledOne, 0);
    // 16 indices times 300 loops give 4800 sightings of the set flag for the second run, and none
    // for the first.
    EXPECT_EQ(canceledTwo, 16 * 300);
}

// A child of fork (a run in a process of its own) has none of the parent's workers
// and must not wait for them.
TEST(EngineThreads, AForkedChildRunsItsLoopsToo)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker stops a child of a threaded process that starts threads";
#endif
    const CEngineThreadsScope four(4);
    // Running a loop first makes the parent's workers exist before fork; the child process then
    // holds only the thread that called fork.
    ParallelFor(8, [](int) {});  // the parent's workers exist
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> sum{0};
        ParallelFor(100, [&](int i) { sum += i; });
        // 0 + 1 + ... + 99 = 4950; _exit ends the child without running the parent's test
        // teardown.
        _exit(sum == 4950 ? 0 : 1);
    }
    int status = -1;
    // Polls up to 200 times at 50 ms, about ten seconds, before the child is treated as hung.
    for (int waited = 0; waited < 200 && waitpid(child, &status, WNOHANG) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A last check after the polling loop; a child still running is killed and reaped so that no
    // process is left behind.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child hung";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
