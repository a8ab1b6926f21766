#pragma once
// How many threads the engine's parallel stages use, and the one way they use them.
// The count belongs to the thread a run is on, like its cancel flag, so that two runs
// in one process do not change each other's. 1 is a plain serial run.

#include <functional>
#include <future>
#include <mutex>
#include <vector>

// The most threads a run may be given.
constexpr int kMaxEngineThreads = 256;

// The machine's cores, at least 1.
int MachineThreads();

// Threads the calling thread's parallel loops use: its scope's count, else the
// machine's cores; 1 on a worker of a parallel loop, whose own loops stay serial.
int EngineThreads();

// Sets the calling thread's count while it lives; below 1 means the machine's cores.
class CEngineThreadsScope {
public:
    explicit CEngineThreadsScope(int threads);
    ~CEngineThreadsScope();
    CEngineThreadsScope(const CEngineThreadsScope&) = delete;
    CEngineThreadsScope& operator=(const CEngineThreadsScope&) = delete;

private:
    int m_previous;
};

// Calls body(i) for every i in [0, count), on up to EngineThreads() threads, the
// calling one among them, and returns when all are done. Bodies must write only what
// belongs to their own index. Workers see the caller's cancel flag. When a body
// throws, no further index starts, and the exception of the lowest index that threw
// is thrown here once every worker has stopped.
void ParallelFor(int count, const std::function<void(int index)>& body);

// Calls body(begin, end) for consecutive ranges that cover [0, count), of at least
// grain indices each but the last, a few ranges a thread, as ParallelFor does. For
// loops over the rows of one image: each range's rows are worked as a serial loop would.
void ParallelRanges(int count, int grain, const std::function<void(int begin, int end)>& body);

// Runs work on a thread of its own, beside the caller (reading the next scan while
// one is worked on). An invalid future when no thread can be started, as under a
// limit on processes: the caller then does the work itself, and the result is the same.
std::future<void> StartAside(std::function<void()> work);

// Lets the indices of a parallel loop report (log lines, progress) in index order, as
// a serial loop would: Done(i, report) runs the reports of every index up to the first
// one not yet done, one at a time.
class COrderedReports {
public:
    explicit COrderedReports(int count) : m_reports(count) {}

    void Done(int index, std::function<void()> report);

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_reports;
    std::vector<bool> m_done = std::vector<bool>(m_reports.size(), false);
    int m_next = 0;
};
