/*
 * MessageLog is one locked list for the whole process: the procedure appends to it and tests query
 * it or wait on it. Two inline globals set the WM_CREATE and WM_USER answers for windows handled
 * after they change. RecordingClass registers the class on first use, and CreateRecordingWindow
 * builds top-level or child windows of it. WindowThread runs a second thread that owns one such
 * window and pumps its queue, so tests can send across threads.
 */
#pragma once
// A window class for tests: its procedure records every message with the thread it ran
// on, paints one line of text, and leaves the rest to DefWindowProcW.

#include "MessageQueue.h"
#include "Window.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace win32::testing {

// One handled message, with the id of the thread whose procedure ran it, so tests can tell which
// thread a cross-thread send ran on.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

class MessageLog {
public:
    // One log shared by every window and thread; the procedure has no state of its own per test,
    // so the window tests clear the log in SetUp.
    static MessageLog& Instance()
    {
        static MessageLog log;
        return log;
    }
    void Add(const Received& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
        // Waking every waiter lets each WaitFor check its condition again after every new entry.
        m_changed.notify_all();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // Returns copies in arrival order, so the result stays valid while other threads keep adding.
    std::vector<Received> For(HWND window, UINT message) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Received> found;
        for (const auto& entry : m_entries)
            if (entry.window == window && entry.message == message)
                found.push_back(entry);
        return found;
    }
    std::vector<UINT> MessagesOf(HWND window) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<UINT> found;
        for (const auto& entry : m_entries)
            if (entry.window == window)
                found.push_back(entry.message);
        return found;
    }
    // Waits (generously) until the window has received the message.
    bool WaitFor(HWND window, UINT message)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before the first wait and again on every wakeup, so entries
        // added earlier count and spurious wakeups do no harm; it gives false if 20 seconds pass
        // with no match.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const auto& entry : m_entries)
                if (entry.window == window && entry.message == message)
                    return true;
            return false;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Received> m_entries;
};

// What WM_CREATE answers, and what a WM_USER message does, for the next windows.
inline std::atomic<LRESULT> g_createResult{0};
// When empty, WM_USER answers 0. It is read on whichever thread handles the message, so tests set
// it before they send.
inline std::function<LRESULT(HWND, WPARAM)> g_onUser;

inline LRESULT CALLBACK_RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The entry is logged before the message is handled, so a message that leads to a nested send
    // is logged ahead of the messages that send causes.
    MessageLog::Instance().Add({window, message, wParam, lParam, GetCurrentThreadId()});
    switch (message) {
    case WM_CREATE:
        // Setting -1 here makes window creation fail, which the refusal test relies on.
        return g_createResult.load();
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // 10 is the length of the literal; the test that paints reads back the position 10, 40.
        TextOutW(dc, 10, 40, L"Loading...", 10);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        return 0;
    case WM_USER:
        return g_onUser ? g_onUser(window, wParam) : 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

inline const wchar_t* RecordingClass()
{
    // A function-local static, so registration runs once per process, and thread-safely, even when
    // several threads make windows at the same time.
    static const bool registered = [] {
        WNDCLASSEXW windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = CALLBACK_RecordingProc;
        windowClass.lpszClassName = L"recording-window";
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    // The name is returned even if registration failed; such a failure then shows up as
    // CreateWindowExW returning null.
    return L"recording-window";
}

inline HWND CreateRecordingWindow(const wchar_t* title = L" ", HWND parent = nullptr, int width = 800,
                                  int height = 684)
{
    // Children get WS_CHILD, and top-level windows get a system menu and minimize box. The 800 by
    // 684 default is what the tests later read back as the client size.
    return CreateWindowExW(0, RecordingClass(), title, parent ? WS_CHILD : (WS_SYSMENU | WS_MINIMIZEBOX),
                           CW_USEDEFAULT, 0, width, height, parent, nullptr, nullptr, nullptr);
}

// A thread that makes its own window (a child when a parent is given) and pumps its
// queue until the quit message.
class WindowThread {
public:
    explicit WindowThread(HWND parent = nullptr)
    {
        // These three live on the constructor's stack and the thread captures them by reference.
        // The thread uses them only up to the notify, and the constructor waits for started, so
        // they outlive every use.
        std::mutex mutex;
        std::condition_variable ready;
        bool started = false;
        m_thread = std::thread([&, parent] {
            HWND window = CreateRecordingWindow(L"worker", parent, 100, 50);
            {
                // Notified under the lock: the waiting constructor may return at once.
                std::lock_guard<std::mutex> lock(mutex);
                m_window = window;
                m_id = GetCurrentThreadId();
                started = true;
                ready.notify_all();
            }
            MSG message;
            // GetMessageW returns zero only for WM_QUIT, which the destructor posts; the thread
            // then ends.
            while (GetMessageW(&message, nullptr, 0, 0)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return started; });
    }
    ~WindowThread()
    {
        // Posting to the thread id rather than to the window reaches the loop even after the
        // window is gone; join then waits until the loop has seen WM_QUIT.
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_window; }
    DWORD Id() const { return m_id; }

private:
    std::thread m_thread;
    HWND m_window = nullptr;
    DWORD m_id = 0;
};

}  // namespace win32::testing
