/*
 * Drives the runtime through doubles::RunningLibrary, which keeps the library running with a given
 * app for the length of a scope, and checks its threading and messaging rules. CefPostTask runs
 * work on the UI or renderer thread only while the library runs. ThreadOfTask both waits for a
 * thread to drain earlier posts and reports that thread's id. RecordingRenderer serves as app and
 * handlers, logs context, focus and message events under its mutex, and echoes messages back to
 * doubles::RecordingClient on the browser side.
 */
#include "CefApp.h"
#include "CefCookieManager.h"
#include "CefPage.h"
#include "CefRuntime.h"
#include "CefTask.h"
#include "CefV8Extension.h"
#include "MessageQueue.h"
#include "Window.h"
#include "doubles/RecordingClient.h"
#include "doubles/RunningLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace cef;

namespace {

// Waits (generously) for a task to run on a library thread and tells where it ran.
win32::DWORD ThreadOfTask(CefThreadId thread)
{
    // The promise is shared with the task, so a task that runs after the 20 second wait has given
    // up still has a live promise to set. A refused post or a timeout returns 0.
    auto ran = std::make_shared<std::promise<win32::DWORD>>();
    auto result = ran->get_future();
    if (!CefPostTask(thread, CefCreateClosureTask([ran] { ran->set_value(win32::GetCurrentThreadId()); })))
        return 0;
    return result.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? result.get() : 0;
}

// A renderer side that records what reaches it, on which thread, and echoes every
// message back to the browser side under "echo".
class RecordingRenderer : public CefApp, public CefRenderProcessHandler, public CefBrowserProcessHandler {
public:
    // Returning this makes the one object serve as app, renderer handler and browser handler.
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

    void OnContextInitialized() override { contextInitialized = true; }
    // Stored so a test can compare it with the id that ThreadOfTask reports for the renderer
    // thread.
    void OnWebKitInitialized() override { webKitThread = win32::GetCurrentThreadId(); }
    void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context>) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("created " + frame->GetURL().ToString());
    }
    void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context>) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("released " + frame->GetURL().ToString());
    }
    void OnFocusedNodeChanged(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefDOMNode> node) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A null node means nothing has focus; otherwise the entry tells an editable node from a
        // plain one.
        events.push_back(!node ? "focus none" : node->IsEditable() ? "focus editable" : "focus plain");
    }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Reads the string at index 0 of the list in argument 0, the shape the probe message
            // is built with.
            received.push_back(message->GetArgumentList()->GetList(0)->GetString(0).ToString());
            // Written under the mutex because the test thread reads these fields after locking it.
            receivedThread = win32::GetCurrentThreadId();
            receivedFrom = source;
        }
        CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create("echo");
        echo->GetArgumentList()->SetList(0, message->GetArgumentList()->GetList(0));
        browser->SendProcessMessage(PID_BROWSER, echo);
        // Changing the echo after sending lets the test check that sending took a copy, since the
        // client must still see "as sent".
        echo->GetArgumentList()->GetList(0)->SetString(0, "changed after sending");
        return true;
    }

    // Set on library threads and read by the test thread without the mutex, hence atomic.
    std::atomic<bool> contextInitialized{false};
    std::atomic<win32::DWORD> webKitThread{0};
    // Guards events, received, receivedThread and receivedFrom.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> received;
    win32::DWORD receivedThread = 0;
    // Starts as PID_RENDERER, so reading PID_BROWSER later shows that a message set it.
    CefProcessId receivedFrom = PID_RENDERER;
};

TEST(CefRuntime, PostsAreRefusedUnlessTheLibraryRuns)
{
    // With no library running, every post is refused.
    EXPECT_FALSE(CefPostTask(TID_UI, CefCreateClosureTask([] {})));
    {
        doubles::RunningLibrary library(nullptr);
        ASSERT_TRUE(library.Started());
        // A second CefInitialize fails while the double already runs.
        EXPECT_FALSE(CefInitialize(CefMainArgs(), CefSettings(), nullptr)) << "it runs already";
        const win32::DWORD ui = ThreadOfTask(TID_UI);
        const win32::DWORD renderer = ThreadOfTask(TID_RENDERER);
        EXPECT_NE(ui, 0u);
        EXPECT_NE(renderer, 0u);
        EXPECT_NE(ui, renderer);
        EXPECT_NE(ui, win32::GetCurrentThreadId()) << "with the multi-threaded loop the UI thread is its own";
        // Only UI and renderer threads exist here, so a post to TID_IO is refused even while
        // running.
        EXPECT_FALSE(CefPostTask(TID_IO, CefCreateClosureTask([] {})));
        EXPECT_FALSE(CefCurrentlyOn(TID_UI));
    }
    // Once the scope ends and the library stops, posts to both threads are refused again.
    EXPECT_FALSE(CefPostTask(TID_UI, CefCreateClosureTask([] {})));
    EXPECT_FALSE(CefPostTask(TID_RENDERER, CefCreateClosureTask([] {})));
}

// Window procedure for the test window: a WM_COMMAND posts WM_QUIT, which ends CefRunMessageLoop.
// Every other message goes to DefWindowProcW.
win32::LRESULT QuitOnCommand(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam)
{
    if (message == win32::WM_COMMAND) {
        win32::PostQuitMessage(0);
        return 0;
    }
    return win32::DefWindowProcW(window, message, wParam, lParam);
}

TEST(CefRuntime, TheMainThreadsLoopRunsTasksAndWindowMessagesUntilQuit)
{
    // Without RunningLibrary, the calling thread itself becomes the UI thread, so its tasks run
    // only inside CefRunMessageLoop.
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr));
    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
    win32::WNDCLASSEXW windowClass;
    windowClass.lpfnWndProc = QuitOnCommand;
    windowClass.lpszClassName = L"quit-on-command";
    win32::RegisterClassExW(&windowClass);
    win32::HWND window = win32::CreateWindowExW(0, L"quit-on-command", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                                nullptr, nullptr);
    std::vector<int> order;
    // The first task posts WM_COMMAND and then a second task. The loop may quit before that task
    // runs, so only the first entry of order is checked.
    CefPostTask(TID_UI, CefCreateClosureTask([&] {
                    order.push_back(1);
                    win32::PostMessageW(window, win32::WM_COMMAND, 0, 0);
                    CefPostTask(TID_UI, CefCreateClosureTask([&] { order.push_back(2); }));
                }));
    CefRunMessageLoop();
    EXPECT_EQ(order.front(), 1);
    bool droppedRan = false;
    // Posted after the loop returned, so nothing runs it before CefShutdown.
    CefPostTask(TID_UI, CefCreateClosureTask([&] { droppedRan = true; }));
    win32::DestroyWindow(window);
    CefShutdown();
    EXPECT_FALSE(droppedRan) << "tasks still waiting at shutdown are dropped";
    EXPECT_FALSE(CefPostTask(TID_UI, CefCreateClosureTask([] {})));
}

TEST(CefRuntime, StartingCallsTheHandlersOnTheirThreads)
{
    // app is declared before library, so it is destroyed only after the library has stopped.
    CefRefPtr<RecordingRenderer> app = new RecordingRenderer;
    doubles::RunningLibrary library(app.get());
    // By the time a renderer task has run, OnWebKitInitialized is expected to have run on that
    // same renderer thread.
    const win32::DWORD renderer = ThreadOfTask(TID_RENDERER);
    EXPECT_EQ(app->webKitThread.load(), renderer);
    // The UI round trip comes before the check of contextInitialized.
    ThreadOfTask(TID_UI);
    EXPECT_TRUE(app->contextInitialized);
}

TEST(CefRuntime, MessagesAreCopiesDeliveredLaterOnTheReceivingThread)
{
    CefRefPtr<RecordingRenderer> app = new RecordingRenderer;
    doubles::RunningLibrary library(app.get());
    CefRefPtr<doubles::RecordingClient> client = new doubles::RecordingClient;
    // The browser reaches the client later; WaitForBrowser blocks until it does.
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), "http://pages.test/index.html",
                                              CefBrowserSettings()));
    CefRefPtr<CefBrowser> browser = client->WaitForBrowser();
    ASSERT_TRUE(browser);
    // Identifiers start at 1 for the first browser of a run.
    EXPECT_EQ(browser->GetIdentifier(), 1);

    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("probe");
    CefRefPtr<CefListValue> inner = CefListValue::Create();
    inner->SetString(0, "as sent");
    message->GetArgumentList()->SetList(0, inner);
    ASSERT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
    EXPECT_FALSE(browser->SendProcessMessage(PID_BROWSER, message)) << "the browser side sends to the renderer";
    // Changed after sending; the renderer must still record "as sent", which shows the message was
    // copied when it was sent.
    message->GetArgumentList()->GetList(0)->SetString(0, "changed after sending");

    ASSERT_TRUE(client->WaitForMessages(1));
    const auto messages = client->Messages();
    EXPECT_EQ(messages[0].name, "echo");
    EXPECT_EQ(messages[0].browserId, 1);
    EXPECT_EQ(messages[0].arguments->GetList(0)->GetString(0).ToString(), "as sent");
    // Client handlers are expected on the UI thread.
    EXPECT_EQ(messages[0].thread, ThreadOfTask(TID_UI));
    const win32::DWORD renderer = ThreadOfTask(TID_RENDERER);  // not under the lock the renderer takes
    // Taken last, so no ThreadOfTask wait runs while the test holds the lock the renderer's
    // handler needs.
    std::lock_guard<std::mutex> lock(app->mutex);
    ASSERT_EQ(app->received.size(), 1u);
    EXPECT_EQ(app->received[0], "as sent");
    EXPECT_EQ(app->receivedThread, renderer);
    // The renderer sees the browser side as the message's source.
    EXPECT_EQ(app->receivedFrom, PID_BROWSER);
}

TEST(CefRuntime, NavigationReleasesTheOldContextAndFocusReachesTheRenderer)
{
    CefRefPtr<RecordingRenderer> app = new RecordingRenderer;
    doubles::RunningLibrary library(app.get());
    CefRefPtr<doubles::RecordingClient> client = new doubles::RecordingClient;
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), "http://pages.test/first.html", CefBrowserSettings());
    CefRefPtr<CefBrowser> browser = client->WaitForBrowser();
    ASSERT_TRUE(browser);
    const int id = browser->GetIdentifier();
    CefRefPtr<CefV8Context> first;
    // InMainFrame hands the callback the main frame's current V8 context and returns whether it
    // found one.
    ASSERT_TRUE(page::InMainFrame(id, [&](CefRefPtr<CefV8Context> context) { first = context; }));
    ASSERT_TRUE(first);

    browser->GetMainFrame()->LoadURL("http://pages.test/second.html");
    // Round trips through the UI and then the renderer thread let the navigation finish on both
    // sides before the checks.
    ThreadOfTask(TID_UI);
    ThreadOfTask(TID_RENDERER);
    EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), "http://pages.test/second.html");
    CefRefPtr<CefV8Context> second;
    page::InMainFrame(id, [&](CefRefPtr<CefV8Context> context) { second = context; });
    // Navigation invalidates the old context while the new one stays valid.
    EXPECT_FALSE(first->IsValid());
    EXPECT_TRUE(second && second->IsValid());

    // true moves focus to an editable node and nullopt clears it, as the events below record; an
    // unknown browser id returns false.
    EXPECT_TRUE(page::MoveFocus(id, true));
    EXPECT_TRUE(page::MoveFocus(id, std::nullopt));
    EXPECT_FALSE(page::MoveFocus(id + 1, true)) << "no such browser";
    std::lock_guard<std::mutex> lock(app->mutex);
    // The first context is released before the second is created, and the focus events follow in
    // the order sent.
    EXPECT_EQ(app->events, (std::vector<std::string>{"created http://pages.test/first.html", "released http://pages.test/first.html",
                                                     "created http://pages.test/second.html", "focus editable",
                                                     "focus none"}));
}

TEST(CefRuntime, ClosingTheBrowsersWindowClosesBothSides)
{
    CefRefPtr<RecordingRenderer> app = new RecordingRenderer;
    doubles::RunningLibrary library(app.get());
    CefRefPtr<doubles::RecordingClient> client = new doubles::RecordingClient;
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), "http://pages.test/a.html", CefBrowserSettings());
    CefRefPtr<CefBrowser> browser = client->WaitForBrowser();
    ASSERT_TRUE(browser);
    const win32::HWND window = browser->GetHost()->GetWindowHandle();
    // The browser was created with a default CefWindowInfo and no parent.
    ASSERT_TRUE(win32::IsWindow(window)) << "a browser without a parent gets a window of its own";
    browser->GetHost()->CloseBrowser();
    // WaitForClose blocks until the client hears the browser has closed, and by then its window is
    // gone.
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_FALSE(win32::IsWindow(window));
    // A closed browser refuses to send.
    EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("late")));
    // A renderer round trip lets the renderer side release its context before the checks.
    ThreadOfTask(TID_RENDERER);
    EXPECT_FALSE(page::InMainFrame(browser->GetIdentifier(), [](CefRefPtr<CefV8Context>) {}));
    std::lock_guard<std::mutex> lock(app->mutex);
    EXPECT_EQ(app->events.back(), "released http://pages.test/a.html");
}

TEST(CefCookieManager, KeepsTheSchemesItIsGiven)
{
    // Sets the schemes on the shared global manager, and reading them back gives the same schemes
    // in the same order.
    CefCookieManager::GetGlobalManager()->SetSupportedSchemes({"http", "https"});
    const auto schemes = CefCookieManager::GetGlobalManager()->GetSupportedSchemes();
    ASSERT_EQ(schemes.size(), 2u);
    EXPECT_EQ(schemes[1].ToString(), "https");
}

}  // namespace
