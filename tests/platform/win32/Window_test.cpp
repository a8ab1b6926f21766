/*
 * Drives the emulated window manager with recording windows. Before each test the fixture clears
 * the shared message log and resets the WM_CREATE and WM_USER behaviour, so every check reads only
 * that test's messages. Tests create windows on this thread or on a WindowThread, pump this
 * thread's queue with PumpUntilQuit, and read back the log, DescribeWindow's state or the
 * observer's notices.
 */
#include "LastError.h"
#include "MessageQueue.h"
#include "RecordingWindow.h"
#include "Resources.h"
#include "Window.h"

#include <gtest/gtest.h>

using namespace win32;
using namespace win32::testing;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Instance().Clear();
        g_createResult = 0;
        g_onUser = nullptr;
    }
    // g_onUser is also cleared after each test, because its lambdas capture locals such as a
    // window handle that end with the test.
    void TearDown() override { g_onUser = nullptr; }

    // Pumps this thread's queue until the quit message; returns its code.
    static int PumpUntilQuit()
    {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0))
            DispatchMessageW(&message);
        // The WM_QUIT message's wParam carries the code given to PostQuitMessage.
        return static_cast<int>(message.wParam);
    }
};

TEST_F(WindowTest, CreatedWindowGetsCreateThenSizeAndShowsItsState)
{
    HWND window = CreateRecordingWindow(L" ");
    ASSERT_NE(window, nullptr);
    // WM_CREATE and then WM_SIZE are delivered before CreateWindowExW returns, so both are already
    // logged.
    const auto messages = MessageLog::Instance().MessagesOf(window);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], WM_CREATE);
    EXPECT_EQ(messages[1], WM_SIZE);

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 684);
    const auto state = DescribeWindow(window);
    ASSERT_TRUE(state);
    // DescribeWindow gives the title in UTF-8 but keeps the class name wide, as the later title
    // check with é shows.
    EXPECT_EQ(state->title, " ");
    EXPECT_EQ(state->className, L"recording-window");
    EXPECT_EQ(state->thread, GetCurrentThreadId());

    SetWindowTextW(window, L"Morvel \u00E9");
    wchar_t title[100];
    // The count leaves out the terminator: "Morvel é" is 8 characters.
    EXPECT_EQ(GetWindowTextW(window, title, 100), 8);
    EXPECT_STREQ(title, L"Morvel \u00E9");
    EXPECT_EQ(DescribeWindow(window)->title, "Morvel \xC3\xA9");
    DestroyWindow(window);
}

TEST_F(WindowTest, CreateAnsweringMinusOneGivesNoWindow)
{
    std::vector<std::pair<HWND, WindowChange>> changes;
    // SetWindowObserver returns the observer it replaced, which is put back so the lambda and its
    // local vector do not outlive the test.
    const auto previous = SetWindowObserver([&](HWND window, WindowChange change) { changes.emplace_back(window, change); });
    g_createResult = -1;
    EXPECT_EQ(CreateRecordingWindow(), nullptr);
    SetWindowObserver(previous);

    // A refused window does exist briefly: it is created, gets WM_CREATE, answers -1 and is
    // destroyed with WM_DESTROY, after which its handle fails IsWindow.
    ASSERT_EQ(changes.size(), 2u);
    const HWND refused = changes[0].first;
    EXPECT_EQ(changes[0].second, WindowChange::Created);
    EXPECT_EQ(changes[1], std::make_pair(refused, WindowChange::Destroyed));
    EXPECT_FALSE(IsWindow(refused));
    EXPECT_EQ(MessageLog::Instance().MessagesOf(refused), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
}

TEST_F(WindowTest, PostToADestroyedWindowIsDroppedAndRefused)
{
    HWND window = CreateRecordingWindow();
    ASSERT_TRUE(PostMessageW(window, WM_COMMAND, 200, 0));
    DestroyWindow(window);
    // Posting to a destroyed window fails with ERROR_INVALID_WINDOW_HANDLE, and the post queued
    // before the destruction is discarded rather than delivered.
    EXPECT_FALSE(PostMessageW(window, WM_COMMAND, 201, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The quit lets PumpUntilQuit drain the whole queue, which shows the earlier post never
    // arrives.
    PostQuitMessage(0);
    PumpUntilQuit();
    EXPECT_TRUE(MessageLog::Instance().For(window, WM_COMMAND).empty()) << "the queued post was dropped";
}

TEST_F(WindowTest, QuitEndsTheLoopWithItsCodeAfterEarlierPosts)
{
    HWND window = CreateRecordingWindow();
    PostMessageW(window, WM_COMMAND, 32000, 0);
    // The quit is held back until no posted message remains, so 32001, posted after it, is still
    // dispatched before the loop ends: two commands, 32000 first.
    PostQuitMessage(5);
    PostMessageW(window, WM_COMMAND, 32001, 0);
    EXPECT_EQ(PumpUntilQuit(), 5);
    const auto commands = MessageLog::Instance().For(window, WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u) << "posted messages come before the quit";
    EXPECT_EQ(commands[0].wParam, 32000u);
    DestroyWindow(window);
}

TEST_F(WindowTest, CloseByDefaultDestroysAndTheUsersCloseGoesThroughClose)
{
    HWND first = CreateRecordingWindow();
    // DefWindowProcW's default handling of WM_CLOSE destroys the window.
    SendMessageW(first, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(MessageLog::Instance().For(first, WM_DESTROY).size(), 1u);

    HWND second = CreateRecordingWindow();
    // DefWindowProcW turns SC_CLOSE into WM_CLOSE, which then destroys the window as above.
    SendMessageW(second, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(MessageLog::Instance().For(second, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(WindowTest, SendAcrossThreadsRunsOnTheOwnerAndWaitsForTheAnswer)
{
    WindowThread worker;
    // Set after the worker exists but before the send, since the worker thread reads it while
    // handling the message.
    g_onUser = [](HWND, WPARAM value) { return static_cast<LRESULT>(value * 2); };
    // The worker's handler answers 21 * 2 = 42, and the sender blocks until it has that answer.
    EXPECT_EQ(SendMessageW(worker.Window(), WM_USER, 21, 0), 42);
    const auto handled = MessageLog::Instance().For(worker.Window(), WM_USER);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].thread, worker.Id());
    EXPECT_NE(handled[0].thread, GetCurrentThreadId());
}

TEST_F(WindowTest, TwoThreadsSendingToEachOtherDoNotStall)
{
    HWND mine = CreateRecordingWindow();
    WindowThread worker;
    // The worker, while handling our message, sends one back to us: we answer it while
    // we wait.
    g_onUser = [mine](HWND window, WPARAM value) -> LRESULT {
        if (value == 1)
            return SendMessageW(mine, WM_USER, 2, 0) + 10;
        return 5;
    };
    // Trace: the worker gets 1 and sends 2 back to mine; this thread, blocked in its own send,
    // handles it and answers 5; the worker then returns 5 + 10 = 15.
    EXPECT_EQ(SendMessageW(worker.Window(), WM_USER, 1, 0), 15);
    const auto back = MessageLog::Instance().For(mine, WM_USER);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].thread, GetCurrentThreadId());
    DestroyWindow(mine);
}

TEST_F(WindowTest, PaintingRecordsTheTextAndHappensWhenTheWindowIsInvalid)
{
    HWND window = CreateRecordingWindow();
    // UpdateWindow paints the newly shown, invalid window at once, so the text is recorded before
    // the checks.
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    const auto state = DescribeWindow(window);
    ASSERT_EQ(state->painted.size(), 1u);
    EXPECT_EQ(state->painted[0].text, L"Loading...");
    EXPECT_EQ(state->painted[0].x, 10);
    EXPECT_EQ(state->painted[0].y, 40);
    const auto paintsBefore = MessageLog::Instance().For(window, WM_PAINT).size();

    InvalidateRect(window, nullptr, TRUE);
    PostQuitMessage(0);
    PumpUntilQuit();  // the quit comes first: no paint yet
    EXPECT_EQ(MessageLog::Instance().For(window, WM_PAINT).size(), paintsBefore);
    // The posted message comes first; only once the queue is empty does GetMessageW produce a
    // WM_PAINT for the invalid window.
    PostMessageW(window, WM_USER, 0, 0);
    MSG message;
    GetMessageW(&message, nullptr, 0, 0);
    DispatchMessageW(&message);
    GetMessageW(&message, nullptr, 0, 0);
    EXPECT_EQ(message.message, WM_PAINT) << "an invalid window is painted once the queue is empty";
    DispatchMessageW(&message);
    DestroyWindow(window);
}

TEST_F(WindowTest, MinimizeAndRestoreTellTheWindowTheirKind)
{
    HWND window = CreateRecordingWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    // Cleared after showing, so only the sizes from minimize and restore are counted.
    MessageLog::Instance().Clear();
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    RECT client;
    GetClientRect(window, &client);
    // A minimized window has an empty client area.
    EXPECT_EQ(client.right, 0);
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    const auto sizes = MessageLog::Instance().For(window, WM_SIZE);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
    // lParam holds the width in its low word and the height in its high word: after the restore
    // the size is 800 by 684 again.
    EXPECT_EQ(LOWORD(sizes[1].lParam), 800);
    EXPECT_EQ(HIWORD(sizes[1].lParam), 684);
    DestroyWindow(window);
}

TEST_F(WindowTest, DeferredMoveResizesAChildOnItsOwnThread)
{
    HWND parent = CreateRecordingWindow();
    WindowThread childThread(parent);
    HWND child = childThread.Window();
    EXPECT_EQ(GetParent(child), parent);
    MessageLog::Instance().Clear();

    HDWP positions = BeginDeferWindowPos(1);
    // DeferWindowPos returns the handle to use next, so it replaces positions before
    // EndDeferWindowPos.
    positions = DeferWindowPos(positions, child, nullptr, 0, 0, 800, 684, SWP_NOZORDER);
    ASSERT_TRUE(EndDeferWindowPos(positions));
    const auto sizes = MessageLog::Instance().For(child, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // The child is resized on the thread that owns it, so WM_SIZE is logged with the worker's id,
    // and it is already logged when EndDeferWindowPos returns.
    EXPECT_EQ(sizes[0].thread, childThread.Id());
    RECT rect;
    GetClientRect(child, &rect);
    EXPECT_EQ(rect.right, 800);
    // Destroying the parent also takes the child down before the WindowThread destructor ends its
    // loop.
    DestroyWindow(parent);
}

TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenOnTheirThreads)
{
    HWND parent = CreateRecordingWindow();
    WindowThread childThread(parent);
    HWND child = childThread.Window();
    EXPECT_FALSE(DestroyWindow(child)) << "only the owning thread destroys a window";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The parent's own thread may destroy it; the child goes with it, and the child's WM_DESTROY
    // runs on the child's own thread.
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    const auto destroyed = MessageLog::Instance().For(child, WM_DESTROY);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].thread, childThread.Id());
}

TEST_F(WindowTest, BringToTopRaisesAboveNewerWindows)
{
    HWND older = CreateRecordingWindow();
    HWND newer = CreateRecordingWindow();
    // A larger zOrder is nearer the top, and a newer window starts above an older one.
    EXPECT_LT(DescribeWindow(older)->zOrder, DescribeWindow(newer)->zOrder);
    BringWindowToTop(older);
    EXPECT_GT(DescribeWindow(older)->zOrder, DescribeWindow(newer)->zOrder);
    DestroyWindow(older);
    DestroyWindow(newer);
}

TEST_F(WindowTest, AltWithACharacterMatchesItsAcceleratorAsACommand)
{
    // Two ALT-character entries share command 104; the third entry is a virtual-key entry for key
    // 0x74 without FALT.
    RegisterAcceleratorTable(109, {{FALT, '?', 104}, {FALT, '/', 104}, {FVIRTKEY, 0x74, 300}});
    const HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    HWND window = CreateRecordingWindow();

    struct Case {
        UINT kind;
        WPARAM key;
        bool translated;
    };
    // The FALT entries match only WM_SYSCHAR with their character, so a plain WM_CHAR or an
    // unlisted character does not match. The FVIRTKEY entry matches WM_KEYDOWN but not
    // WM_SYSKEYDOWN, because it lacks FALT.
    const Case cases[] = {
        {WM_SYSCHAR, '?', true}, {WM_SYSCHAR, '/', true}, {WM_CHAR, '?', false},
        {WM_SYSCHAR, 'x', false}, {WM_KEYDOWN, 0x74, true}, {WM_SYSKEYDOWN, 0x74, false},
    };
    for (const auto& c : cases) {
        MessageLog::Instance().Clear();
        MSG message;
        message.hwnd = window;
        message.message = c.kind;
        message.wParam = c.key;
        EXPECT_EQ(TranslateAcceleratorW(window, table, &message) != 0, c.translated) << c.key;
        EXPECT_EQ(MessageLog::Instance().For(window, WM_COMMAND).size(), c.translated ? 1u : 0u);
    }
    MessageLog::Instance().Clear();
    MSG alt;
    alt.hwnd = window;
    alt.message = WM_SYSCHAR;
    alt.wParam = '/';
    TranslateAcceleratorW(window, table, &alt);
    const auto commands = MessageLog::Instance().For(window, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 104);
    EXPECT_EQ(HIWORD(commands[0].wParam), 1) << "1 marks a command from an accelerator";
    DestroyWindow(window);
    // The window fixture does not reset resources, so this test removes the table it registered.
    ResetResources();
}

}  // namespace
