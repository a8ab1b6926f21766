#pragma once
// One message queue per thread, as Windows keeps them: posted messages wait in the queue
// of the thread that owns the window; a sent message runs on that thread while the
// sender waits (and meanwhile handles what is sent to itself).

#include "Win32Types.h"

namespace win32 {

// Small numbers of our own, one per thread, never reused within the process.
DWORD GetCurrentThreadId();

// False (last error ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist; a
// message left in the queue of a window destroyed later is dropped at dispatch. A null
// window posts to the calling thread.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// False for a thread that has never used its queue or has ended.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// 0 for a window that does not exist, or when its thread ends before answering.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for the next message for any window of the thread (the filters are not used).
// Returns 0 for the quit message, whose wParam is the code given to PostQuitMessage.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
void PostQuitMessage(int exitCode);
// Without waiting: handles what was sent to the thread, then gives the next posted
// message (or the quit message) when there is one. Also makes the thread's queue.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// A key-down of a printable character also posts its WM_CHAR (WM_SYSCHAR with Alt).
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);

// A WM_CHAR or WM_SYSCHAR (with Alt) that matches a character entry, or a key-down that
// matches a virtual-key entry, is sent to the window as WM_COMMAND with the entry's
// command in the low word and 1 in the high word; the result is then nonzero. The Shift
// and Control flags of virtual-key entries are not modelled (such entries never match).
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message);

// For headless drivers that wait for a program to settle.
// Messages posted to windows, sent across threads, and quit messages, so far.
unsigned long long WindowMessageCount();
// Waits until the thread has taken every message posted to it before this call (its
// loop must run); false when the thread has no queue, ends first, or the time runs out.
bool DrainThreadQueue(DWORD threadId, unsigned timeoutMilliseconds);

}  // namespace win32
