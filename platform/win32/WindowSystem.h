#pragma once
// Internals shared by the queues and the windows of the Win32 layer.

#include "Win32Types.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace win32::detail {

struct ThreadQueue;

struct SentMessage {
    MSG message;
    LRESULT result = 0;
    bool done = false;                    // guarded by the sender's queue mutex
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quitPosted = false;
    int quitCode = 0;
    bool paintHint = false;
    bool alive = true;
    std::map<unsigned long long, std::shared_ptr<std::promise<void>>> barriers;  // by serial
};

std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
void NotifyPaint(DWORD threadId);

// 0 when the window does not exist.
DWORD WindowOwner(HWND window);
HWND NextWindowToPaint(DWORD threadId);
// Calls the window's procedure; also carries out the layer's own requests.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The windows of a thread that ends go with it.
void ForgetThreadWindows(DWORD threadId);

// Sent to a child owned by another thread when its parent is destroyed.
constexpr UINT kDestroyRequest = 0xC000 + 0x3DE;
// Posted by DrainThreadQueue; taken by the queue itself, never returned.
constexpr UINT kQueueBarrier = 0xC000 + 0x3E0;

}  // namespace win32::detail
