#pragma once
// While one lives, thread starts fail with its error code, or heap allocations fail.

#include "Threads.h"

namespace win32::doubles {

class ThreadStartFailure {
public:
    explicit ThreadStartFailure(DWORD error) : m_previous(SetThreadStartFailure(error)) {}
    ~ThreadStartFailure() { SetThreadStartFailure(m_previous); }
    ThreadStartFailure(const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator=(const ThreadStartFailure&) = delete;

private:
    DWORD m_previous;
};

class HeapFailure {
public:
    HeapFailure() : m_previous(SetHeapFailure(true)) {}
    ~HeapFailure() { SetHeapFailure(m_previous); }
    HeapFailure(const HeapFailure&) = delete;
    HeapFailure& operator=(const HeapFailure&) = delete;

private:
    bool m_previous;
};

}  // namespace win32::doubles
