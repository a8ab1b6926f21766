#pragma once
// The library's threads: each is a Win32 thread with a queue; posted tasks wait in a
// list of their own and a thread message wakes the thread to run them, so the same
// loop also dispatches the thread's window messages.

#include "CefTask.h"
#include "Win32Types.h"

#include <deque>
#include <mutex>
#include <thread>

namespace cef::detail {

class CefThread {
public:
    // Runs on a new thread of its own until Stop; false when no thread can be started
    // (a limit on processes).
    bool StartOwnThread();
    // The calling thread is this one (the main thread as the UI thread).
    void AttachToCurrentThread();
    // Refuses further posts, ends an own thread and waits for it; pending tasks are
    // dropped (on the calling thread, once the thread has gone).
    void Stop();

    // A counted post is work a driver waits for when it lets the program settle; its own
    // barriers are not counted.
    bool Post(CefRefPtr<CefTask> task, bool counted = true);
    bool IsCurrent() const;
    win32::DWORD Win32Id() const;
    // The thread's loop runs what was posted, while the thread still takes tasks.
    void RunPending();

private:
    mutable std::mutex m_mutex;
    std::deque<CefRefPtr<CefTask>> m_tasks;
    bool m_accepting = false;
    win32::DWORD m_win32Id = 0;
    std::thread m_thread;
};

// Gets and dispatches the calling thread's messages and runs the thread's tasks until
// the quit message; returns its code.
int RunLoop(CefThread* tasksOf);

// Tasks posted and counted so far, on both threads.
unsigned long long CountedPosts();

// The two threads live for the whole process and are started and stopped with the
// library; null for the other thread names.
CefThread* ThreadFor(CefThreadId id);

}  // namespace cef::detail
