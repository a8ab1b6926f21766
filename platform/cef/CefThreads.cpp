/*
 * Implements the library's task threads. Post queues a task under the mutex and, only when the
 * queue was empty, sends one wake message; RunLoop takes that message and calls RunPending, which
 * drains the queue. A thread must be attached, by AttachToCurrentThread or StartOwnThread, before
 * any post is accepted. Stop clears m_accepting before ending the thread, so later posts fail and
 * the drain stops between tasks. ThreadFor hands out the two process-wide threads behind
 * CefPostTask and CefCurrentlyOn.
 */
#include "CefThreads.h"

#include <system_error>

#include "MessageQueue.h"

#include <atomic>
#include <condition_variable>

namespace cef {
namespace detail {
namespace {

constexpr win32::UINT kRunTasks = 0xC000 + 0x3DF;
std::atomic<unsigned long long> g_countedPosts{0};


class ClosureTask : public CefTask {
public:
    explicit ClosureTask(std::function<void()> function) : m_function(std::move(function)) {}
    void Execute() override
    {
        if (m_function)
            m_function();
    }

private:
    std::function<void()> m_function;
};

}  // namespace

bool CefThread::StartOwnThread()
{
    // The caller waits below until the new thread has attached, so a post made right after a true
    // return finds the thread accepting and its id set.
    std::mutex startedMutex;
    std::condition_variable started;
    bool ready = false;
    try {
        m_thread = std::thread([&] {
            {
                std::lock_guard<std::mutex> lock(startedMutex);
                AttachToCurrentThread();
                ready = true;
                started.notify_all();
            }
            // The braces release the lock before the loop starts. After that the thread never
            // touches these locals again, and StartOwnThread destroys them when it returns.
            RunLoop(this);
        });
    } catch (const std::system_error&) {
        // std::thread reports a thread it cannot create by throwing this error; no thread exists
        // then, so there is nothing to join.
        return false;
    }
    std::unique_lock<std::mutex> lock(startedMutex);
    started.wait(lock, [&] { return ready; });
    return true;
}

void CefThread::AttachToCurrentThread()
{
    win32::MSG ignored;
    // The queue is created before m_accepting becomes true, so a wake message posted by Post
    // always has a queue to land in.
    win32::PeekMessageW(&ignored, nullptr, 0, 0, win32::PM_NOREMOVE);  // makes the queue
    std::lock_guard<std::mutex> lock(m_mutex);
    m_win32Id = win32::GetCurrentThreadId();
    m_accepting = true;
}

void CefThread::Stop()
{
    win32::DWORD id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Refusing posts first also makes RunPending stop between tasks, leaving the rest to be
        // dropped here.
        m_accepting = false;
        id = m_win32Id;
    }
    // Only an own thread is sent WM_QUIT and joined. An attached thread's loop is ended by its
    // caller.
    if (m_thread.joinable()) {
        win32::PostThreadMessageW(id, win32::WM_QUIT, 0, 0);
        m_thread.join();
    }
    std::deque<CefRefPtr<CefTask>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lock_guard is declared after dropped, so it is destroyed first: the tasks are released
    // after the mutex is free. A task's destructor that posts again gets false instead of
    // blocking.
    dropped.swap(m_tasks);
}

bool CefThread::Post(CefRefPtr<CefTask> task, bool counted)
{
    if (!task)
        return false;
    win32::DWORD id = 0;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_accepting)
            return false;
        // One wake message serves a whole batch. Three posts made before the loop runs send one
        // message, and RunPending then runs all three.
        wake = m_tasks.empty();
        m_tasks.push_back(std::move(task));
        id = m_win32Id;
        if (counted)
            ++g_countedPosts;
    }
    // The message is sent outside the lock.
    if (wake)
        win32::PostThreadMessageW(id, kRunTasks, 0, 0);
    return true;
}

bool CefThread::IsCurrent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepting && m_win32Id == win32::GetCurrentThreadId();
}

win32::DWORD CefThread::Win32Id() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_win32Id;
}

void CefThread::RunPending()
{
    while (true) {
        CefRefPtr<CefTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Each task runs outside the lock, so it may post to its own thread. A task posted
            // while the queue is being drained is run in the same pass.
            if (m_tasks.empty() || !m_accepting)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task->Execute();
    }
}

int RunLoop(CefThread* tasksOf)
{
    win32::MSG message;
    while (win32::GetMessageW(&message, nullptr, 0, 0)) {
        // Only a thread message, with no window, carrying the wake code runs tasks; everything
        // else is dispatched to its window.
        if (message.hwnd == nullptr && message.message == kRunTasks) {
            if (tasksOf)
                tasksOf->RunPending();
            continue;
        }
        win32::TranslateMessage(&message);
        win32::DispatchMessageW(&message);
    }
    // After GetMessageW returns false, the message is WM_QUIT and its wParam is the exit code.
    return static_cast<int>(message.wParam);
}

unsigned long long CountedPosts() { return g_countedPosts.load(); }

CefThread* ThreadFor(CefThreadId id)
{
    static auto* ui = new CefThread;        // posts may race with shutdown: never freed
    static auto* renderer = new CefThread;
    return id == TID_UI ? ui : id == TID_RENDERER ? renderer : nullptr;
}

}  // namespace detail

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task)
{
    detail::CefThread* thread = detail::ThreadFor(threadId);
    return thread != nullptr && thread->Post(std::move(task));
}

bool CefCurrentlyOn(CefThreadId threadId)
{
    detail::CefThread* thread = detail::ThreadFor(threadId);
    return thread != nullptr && thread->IsCurrent();
}

CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> function)
{
    return new detail::ClosureTask(std::move(function));
}

}  // namespace cef
