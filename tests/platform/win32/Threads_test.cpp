/*
 * Tests the emulated threads, heap and system messages. A Gate keeps a started thread inside its
 * routine until the test opens it, so the test can check the thread handle both before and after
 * the thread ends. The failure doubles make thread starts or heap allocations fail for as long as
 * they live.
 */
#include "LastError.h"
#include "MessageQueue.h"
#include "SystemMessages.h"
#include "Threads.h"
#include "doubles/StartFailures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace win32;

namespace {

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<DWORD> ranOn{0};
};

DWORD WaitAtGate(void* parameter)
{
    auto& gate = *static_cast<Gate*>(parameter);
    // The routine records its id first, so the test can match it against the id CreateThread gave
    // and can tell the routine has begun.
    gate.ranOn = GetCurrentThreadId();
    while (!gate.open.load())
        std::this_thread::yield();
    return 0;
}

TEST(Threads, AThreadRunsItsRoutineAndItsHandleWaitsForItsEnd)
{
    Gate gate;
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // With a zero timeout, waiting on a running thread answers WAIT_TIMEOUT without blocking.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gate.ranOn.load(), id);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(Threads, ClosingTheHandleOfARunningThreadLeavesItRunning)
{
    // Static because the thread may still read the gate after the test returns; once its handle is
    // closed, nothing waits for the thread.
    static Gate gate;
    const HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    gate.open = true;
    // Spins until the routine has started, which shows the thread ran after its handle was closed.
    while (gate.ranOn.load() == 0)
        std::this_thread::yield();
}

TEST(Threads, StartsAndAllocationsFailWhileTheTestSaysSo)
{
    {
        doubles::ThreadStartFailure failing(ERROR_NOT_ENOUGH_MEMORY);
        Gate gate;
        EXPECT_EQ(CreateThread(nullptr, 0, WaitAtGate, &gate, 0, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
    {
        doubles::HeapFailure failing;
        EXPECT_EQ(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16), nullptr);
    }
    // Once the failure double is gone, allocation works again and HEAP_ZERO_MEMORY gives zeroed
    // bytes; the first and last bytes are checked.
    auto* block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0] | block[15], 0);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
}

TEST(SystemMessages, GiveTheSystemsTextEndingInALineBreak)
{
    LPWSTR text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, ERROR_NOT_ENOUGH_MEMORY, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"Not enough memory resources are available to process this command.\r\n");
    // The returned length counts the text, including its \r\n, but not the terminator.
    EXPECT_EQ(length, std::wcslen(text));
    LocalFree(text);

    wchar_t small[8];
    // The size is given in characters, and the access-denied text does not fit in 8 of them, so
    // the call fails with ERROR_INSUFFICIENT_BUFFER instead of cutting the text.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An unknown message id fails with ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
