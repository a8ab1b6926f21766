/*
 * Models Windows threads on std::thread. CreateThread allocates a ThreadHandle and returns it as
 * the HANDLE. WaitForSingleObject waits on the handle's shared ThreadState until the ended flag is
 * set, and CloseHandle deletes the handle, joining or detaching the thread. The process heap
 * handle is the address of one static byte, and HeapAlloc and HeapFree work over malloc and free.
 * Two atomics let tests make thread starts and allocations fail.
 */
#include "Threads.h"

#include "LastError.h"
#include "MessageQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace win32 {
namespace {

std::atomic<DWORD> g_threadStartFailure{0};
std::atomic<bool> g_heapFailure{false};

// Shared through shared_ptr by the handle and the running thread. It therefore stays alive for a
// detached thread after its handle is closed.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable changed;
    DWORD id = 0;
    bool ended = false;
};

struct ThreadHandle {
    std::shared_ptr<ThreadState> state;
    std::thread thread;
};

char g_processHeap;

}  // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE routine, void* parameter, DWORD, DWORD* threadId)
{
    if (const DWORD failure = g_threadStartFailure.load()) {
        SetLastError(failure);
        return nullptr;
    }
    auto handle = std::make_unique<ThreadHandle>();
    handle->state = std::make_shared<ThreadState>();
    try {
        // std::thread throws std::system_error when it cannot start a thread. That is reported as
        // ERROR_NOT_ENOUGH_MEMORY, and the unique_ptr frees the handle.
        handle->thread = std::thread([state = handle->state, routine, parameter] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->id = GetCurrentThreadId();
            }
            state->changed.notify_all();
            // The routine's DWORD result is not kept.
            routine(parameter);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->ended = true;
            }
            state->changed.notify_all();
        });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(handle->state->mutex);
    // Waits until the new thread has recorded its id, so *threadId is filled in before the call
    // returns.
    handle->state->changed.wait(lock, [&] { return handle->state->id != 0; });
    if (threadId)
        *threadId = handle->state->id;
    lock.unlock();
    return handle.release();
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    auto& thread = *static_cast<ThreadHandle*>(handle);
    std::unique_lock<std::mutex> lock(thread.state->mutex);
    const auto ended = [&] { return thread.state->ended; };
    // A timeout of 0 checks the ended flag once and returns at once.
    if (milliseconds == INFINITE)
        thread.state->changed.wait(lock, ended);
    else if (!thread.state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended))
        return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Takes ownership, so the handle is deleted on return and must not be used afterwards.
    std::unique_ptr<ThreadHandle> thread(static_cast<ThreadHandle*>(handle));
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(thread->state->mutex);
        ended = thread->state->ended;
    }
    // An ended thread is reaped; a running one goes on by itself.
    if (ended)
        thread->thread.join();
    else
        thread->thread.detach();
    return TRUE;
}

HANDLE GetProcessHeap() { return &g_processHeap; }

void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes)
{
    // Only the handle from GetProcessHeap is accepted.
    if (heap != &g_processHeap || g_heapFailure.load())
        return nullptr;
    // A request for 0 bytes allocates 1, so success is never null. HEAP_ZERO_MEMORY selects
    // calloc.
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE heap, DWORD, void* memory)
{
    if (heap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::free(memory);
    return TRUE;
}

// Each setter returns the previous value so that a test can restore it.
DWORD SetThreadStartFailure(DWORD error) { return g_threadStartFailure.exchange(error); }
bool SetHeapFailure(bool failing) { return g_heapFailure.exchange(failing); }

}  // namespace win32
