/*
 * Implements one message queue per thread. CurrentQueue creates the queue on first use, a
 * thread_local holder owns it, and a registry of weak pointers lists it by thread id so other
 * threads can find it. Posted messages wait in the owner's posted deque. Sent messages wait in its
 * sent deque while the sender blocks on its own queue until Deliver marks them done. GetMessageW
 * and PeekMessageW take sent messages first, then barriers, then posted messages, then quit, and
 * GetMessageW finally takes paint. Producers change a queue under its mutex and then notify its
 * wake condition.
 */
#include "MessageQueue.h"

#include "LastError.h"
#include "Resources.h"
#include "WindowSystem.h"

#include <atomic>
#include <map>

namespace win32 {
namespace detail {
namespace {

struct QueueRegistry {
    std::mutex mutex;
    // Weak pointers keep the registry from holding a queue alive. Each lookup takes a strong
    // reference for as long as the caller needs it.
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueRegistry& Registry()
{
    // It is never destroyed, so queue holders torn down late in process exit can still lock it and
    // erase from it.
    static auto* registry = new QueueRegistry;  // outlives every thread's queue
    return *registry;
}

// Owns the calling thread's queue; when the thread ends, its waiting senders are
// released and its windows forgotten.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        // A thread that never used its queue has nothing to tear down.
        if (!queue)
            return;
        {
            // The queue is unlisted first so no new FindQueue can hand it out. A poster that
            // already holds it sees alive as false below.
            std::lock_guard<std::mutex> lock(Registry().mutex);
            Registry().queues.erase(queue->threadId);
        }
        // Pending sends are moved out so that each sender is woken while no other queue's mutex is
        // held.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->alive = false;
            pending.swap(queue->sent);
            queue->barriers.clear();  // their waiters learn the thread has gone
        }
        for (const auto& item : pending) {
            std::lock_guard<std::mutex> lock(item->sender->mutex);
            item->done = true;
            item->sender->wake.notify_all();
        }
        // Runs last, after every waiting sender has been released.
        ForgetThreadWindows(queue->threadId);
    }
};

// Its destructor, which runs when the thread exits, does the teardown above.
thread_local QueueHolder t_queue;
// PostThreadMessageW, which null-window PostMessageW also uses, is not counted. Same-thread
// SendMessageW is not counted either.
std::atomic<unsigned long long> g_windowMessages{0};
// Serials start at 1 and only grow, so each one names a single DrainThreadQueue call across the
// process.
std::atomic<unsigned long long> g_lastBarrier{0};

// A barrier at the front of the posted messages is reached: its waiter goes on.
// Called with the queue's mutex held.
bool TakeBarrier(ThreadQueue& queue)
{
    // A barrier is a posted message with no window and the kQueueBarrier code. It is taken only at
    // the front, so it is reached after everything posted before it.
    if (queue.posted.empty() || queue.posted.front().hwnd != nullptr ||
        queue.posted.front().message != kQueueBarrier)
        return false;
    const auto serial = static_cast<unsigned long long>(queue.posted.front().lParam);
    queue.posted.pop_front();
    const auto found = queue.barriers.find(serial);
    // A missing entry means the barriers were cleared. The barrier is still consumed and true is
    // returned so the caller keeps looping.
    if (found != queue.barriers.end()) {
        found->second->set_value();
        queue.barriers.erase(found);
    }
    return true;
}

void Deliver(const std::shared_ptr<SentMessage>& item)
{
    const MSG& m = item->message;
    // Runs on the receiving thread with no queue lock held, so the window procedure may itself
    // send or post.
    const LRESULT result = CallWindowProcedure(m.hwnd, m.message, m.wParam, m.lParam);
    // The result is published under the sender's mutex, the same lock its wait loop checks done
    // under, so the wakeup cannot be missed.
    std::lock_guard<std::mutex> lock(item->sender->mutex);
    item->result = result;
    item->done = true;
    item->sender->wake.notify_all();
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    // The first call on a thread creates and registers its queue, and later calls return the same
    // one.
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        std::lock_guard<std::mutex> lock(Registry().mutex);
        Registry().queues[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(Registry().mutex);
    const auto found = Registry().queues.find(threadId);
    // Returns a strong reference, so the queue stays usable even if its thread ends meanwhile.
    // Callers check alive under the queue's mutex.
    return found == Registry().queues.end() ? nullptr : found->second.lock();
}

void NotifyPaint(DWORD threadId)
{
    // This only sets a hint. GetMessageW asks the window system which window to paint, so several
    // notifications before the loop runs collapse into one check.
    if (auto queue = FindQueue(threadId)) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->paintHint = true;
        queue->wake.notify_all();
    }
}

}  // namespace detail

DWORD GetCurrentThreadId()
{
    // Ids start at 1, so 0 can stand for no owner, as WindowOwner's 0 does below.
    static std::atomic<DWORD> next{1};
    thread_local const DWORD id = next++;
    return id;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = detail::FindQueue(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(queue->mutex);
    // Checked under the lock because the owning thread may have begun its teardown after FindQueue
    // found it.
    if (!queue->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG posted;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    queue->posted.push_back(posted);
    queue->wake.notify_all();
    return TRUE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == nullptr) {
        // Makes sure the caller's queue exists, so posting to one's own thread cannot fail with
        // ERROR_INVALID_THREAD_ID.
        detail::CurrentQueue();
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    }
    // The message goes to the queue of the thread that owns the window, not the caller's queue.
    const DWORD owner = detail::WindowOwner(window);
    auto queue = owner ? detail::FindQueue(owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG posted;
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    queue->posted.push_back(posted);
    ++detail::g_windowMessages;
    queue->wake.notify_all();
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD owner = detail::WindowOwner(window);
    if (owner == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the same thread the procedure is called directly, with no queuing and no counting.
    if (owner == GetCurrentThreadId())
        return detail::CallWindowProcedure(window, message, wParam, lParam);

    auto target = detail::FindQueue(owner);
    // The owner thread has already ended. The result is 0 and no last error is set.
    if (!target)
        return 0;
    ++detail::g_windowMessages;
    // The sender's own queue is where Deliver signals completion and where nested sends arrive.
    auto self = detail::CurrentQueue();
    auto item = std::make_shared<detail::SentMessage>();
    item->message.hwnd = window;
    item->message.message = message;
    item->message.wParam = wParam;
    item->message.lParam = lParam;
    item->sender = self;
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        // The item was never queued, so nothing would ever finish it.
        if (!target->alive)
            return 0;
        target->sent.push_back(item);
        target->wake.notify_all();
    }
    // While waiting, answer what other threads send to this one, so two threads sending
    // to each other do not stall.
    std::unique_lock<std::mutex> lock(self->mutex);
    while (!item->done) {
        if (!self->sent.empty()) {
            auto incoming = self->sent.front();
            self->sent.pop_front();
            // The lock is released while delivering so the nested procedure can use this thread's
            // queue, including sending again.
            lock.unlock();
            detail::Deliver(incoming);
            lock.lock();
            continue;
        }
        // Woken when Deliver finishes the item, when a sent message arrives here, or when the
        // target's teardown releases the item.
        self->wake.wait(lock);
    }
    // If the target ended before delivery, result was never set and keeps its initial value.
    return item->result;
}

BOOL GetMessageW(MSG* message, HWND, UINT, UINT)
{
    auto self = detail::CurrentQueue();
    std::unique_lock<std::mutex> lock(self->mutex);
    while (true) {
        // Each pass keeps a fixed priority. A delivered send restarts the pass, because the lock
        // was dropped meanwhile.
        if (!self->sent.empty()) {
            auto incoming = self->sent.front();
            self->sent.pop_front();
            lock.unlock();
            detail::Deliver(incoming);
            lock.lock();
            continue;
        }
        if (detail::TakeBarrier(*self))
            continue;
        if (!self->posted.empty()) {
            *message = self->posted.front();
            self->posted.pop_front();
            // A WM_QUIT posted as an ordinary message also ends the loop.
            return message->message == WM_QUIT ? FALSE : TRUE;
        }
        // Quit is reported only once the posted deque is empty.
        if (self->quitPosted) {
            self->quitPosted = false;
            *message = MSG();
            message->message = WM_QUIT;
            message->wParam = static_cast<WPARAM>(self->quitCode);
            return FALSE;
        }
        if (self->paintHint) {
            self->paintHint = false;
            // The lock is dropped while asking the window system for a dirty window, so no queue
            // lock is held across that call.
            lock.unlock();
            const HWND dirty = detail::NextWindowToPaint(self->threadId);
            lock.lock();
            if (dirty != nullptr) {
                self->paintHint = true;  // others may still wait for their paint
                *message = MSG();
                message->hwnd = dirty;
                message->message = WM_PAINT;
                return TRUE;
            }
            // When no window is dirty, the hint stays cleared and the pass ends in a wait.
            continue;
        }
        self->wake.wait(lock);
    }
}

BOOL PeekMessageW(MSG* message, HWND, UINT, UINT, UINT removeFlags)
{
    auto self = detail::CurrentQueue();
    std::unique_lock<std::mutex> lock(self->mutex);
    // Sent messages are delivered whatever the flags, because they never wait to be picked.
    while (!self->sent.empty()) {
        auto incoming = self->sent.front();
        self->sent.pop_front();
        lock.unlock();
        detail::Deliver(incoming);
        lock.lock();
    }
    // Barriers at the front are consumed here too, so a loop that only peeks still releases
    // DrainThreadQueue.
    while (detail::TakeBarrier(*self)) {
    }
    if (!self->posted.empty()) {
        *message = self->posted.front();
        // With PM_NOREMOVE, the next peek or GetMessageW returns the same message again.
        if (removeFlags & PM_REMOVE)
            self->posted.pop_front();
        return TRUE;
    }
    // Unlike GetMessageW, the quit message gives TRUE here, and no WM_PAINT is produced.
    if (self->quitPosted) {
        *message = MSG();
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(self->quitCode);
        if (removeFlags & PM_REMOVE)
            self->quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

void PostQuitMessage(int exitCode)
{
    auto self = detail::CurrentQueue();
    std::lock_guard<std::mutex> lock(self->mutex);
    ++detail::g_windowMessages;
    self->quitPosted = true;
    // A second call before the loop sees the flag only replaces the code.
    self->quitCode = exitCode;
    self->wake.notify_all();
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    // Only codes 0x20 to 0x7E become characters. The key code itself is used as the character,
    // with no shift or layout mapping.
    if (message->wParam >= 0x20 && message->wParam < 0x7F)
        PostMessageW(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, message->wParam,
                     message->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    // A message with no window, or whose window was destroyed after posting, is dropped with
    // result 0.
    if (message == nullptr || message->hwnd == nullptr || detail::WindowOwner(message->hwnd) == 0)
        return 0;
    return detail::CallWindowProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message)
{
    if (window == nullptr || table == nullptr || message == nullptr)
        return 0;
    const UINT kind = message->message;
    // Entries are tried in table order and the first match wins. The copied table lets the window
    // procedure run without the resources lock.
    for (const ACCEL& entry : AcceleratorEntries(table)) {
        const bool alt = (entry.fVirt & FALT) != 0;
        bool matches = false;
        if (entry.fVirt & FVIRTKEY) {
            // Example: an entry with FVIRTKEY|FALT and key 0x46 matches only a WM_SYSKEYDOWN whose
            // wParam is 0x46.
            matches = (entry.fVirt & (FSHIFT | FCONTROL)) == 0 && message->wParam == entry.key &&
                      kind == (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
        } else {
            matches = message->wParam == entry.key && kind == (alt ? WM_SYSCHAR : WM_CHAR);
        }
        if (matches) {
            // The message is sent rather than posted, so the command has been handled by the time
            // 1 is returned.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

unsigned long long WindowMessageCount() { return detail::g_windowMessages.load(); }

bool DrainThreadQueue(DWORD threadId, unsigned timeoutMilliseconds)
{
    auto queue = detail::FindQueue(threadId);
    if (!queue)
        return false;
    // The queue's barrier map holds the promise, and this function keeps only the future.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (!queue->alive)
            return false;
        // Pushed under the target's lock, so the barrier lands after every message already posted.
        const unsigned long long serial = ++detail::g_lastBarrier;
        queue->barriers[serial] = reached;
        MSG barrier;
        barrier.message = detail::kQueueBarrier;
        barrier.lParam = static_cast<LPARAM>(serial);
        queue->posted.push_back(barrier);
        queue->wake.notify_all();
    }
    reached.reset();  // the queue holds it: a queue that goes breaks the promise
    // On timeout the barrier stays queued. When it is reached later, its map entry is gone and it
    // is simply discarded.
    if (done.wait_for(std::chrono::milliseconds(timeoutMilliseconds)) != std::future_status::ready)
        return false;
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace win32
