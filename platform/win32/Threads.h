#pragma once
// Threads and the process heap, shaped as the Windows programs call them. A thread
// handle can be waited for and closed; closing it leaves the thread running. Tests
// can make thread starts and heap allocations fail.

#include "Win32Types.h"

#include <cstddef>

namespace win32 {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// Null (with the last error) when the thread cannot start. Security attributes, stack
// size and creation flags are not modelled.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD creationFlags, DWORD* threadId);
// Thread handles only: WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT, or
// WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

HANDLE GetProcessHeap();
// Null when the allocation fails (no last error, as on Windows).
void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, void* memory);

// For tests: while the error is not 0, CreateThread fails with it; while the heap
// fails, HeapAlloc gives null. Each returns the setting it replaces.
DWORD SetThreadStartFailure(DWORD error);
bool SetHeapFailure(bool failing);

}  // namespace win32
