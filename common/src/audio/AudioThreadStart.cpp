/*
 * Starts audio threads through the current device and counts them, so that WaitUntilAudioIdle can
 * wait until none runs. thread_start raises the count and hands a heap ThreadStart to the device.
 * On the new thread, RunCounted takes ownership of it, runs the routine and lowers the count. When
 * the start fails, thread_start frees it and lowers the count itself.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioDevice.h"
#include "AudioRecorder.h"

namespace {
// Audio threads still running. Never destroyed: detached threads count themselves
// out even while the process exits.
struct RunningThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

RunningThreads& Running()
{
    static auto* running = new RunningThreads;
    return *running;
}

void CountThread(int change)
{
    RunningThreads& running = Running();
    std::lock_guard<std::mutex> lock(running.mutex);
    running.count += change;
    // Woken only at zero, the one state WaitUntilAudioIdle waits for.
    if (running.count == 0)
        running.ended.notify_all();
}

struct ThreadStart {
    void* (*routine)(void*);
    AudioSyncData* sync;
};

void* RunCounted(void* argument)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    start->routine(start->sync);
    CountThread(-1);
    return nullptr;
}
}  // namespace

int thread_start(void* (*routine)(void*), AudioSyncData* sync)
{
    // Counted before it exists, so that no waiter sees the gap before it runs.
    CountThread(+1);
    auto start = std::make_unique<ThreadStart>(ThreadStart{routine, sync});
    const int error = CurrentAudioDevice()->StartThread(RunCounted, start.get());
    if (error == 0) {
        // From here RunCounted on the new thread owns and frees it.
        start.release();
        return 0;
    }
    CountThread(-1);
    return error;
}

void thread_sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool WaitUntilAudioIdle(std::chrono::milliseconds timeout)
{
    RunningThreads& running = Running();
    std::unique_lock<std::mutex> lock(running.mutex);
    return running.ended.wait_for(lock, timeout, [&] { return running.count == 0; });
}
