/*
 * Starts and stops the library's two threads and carries work to them. CefInitialize records the
 * app and settings under the runtime mutex, starts the UI thread (attached to the caller or on its
 * own) and the renderer thread, then posts the handlers' start-up calls to each. CefShutdown
 * closes browsers on their own threads, stops both threads and clears the state, so CefInitialize
 * may run again afterwards. RunOn is the blocking bridge that shutdown uses to reach a thread.
 */
#include "CefRuntime.h"

#include "BrowserSide.h"
#include "CefScreen.h"
#include "CefThreads.h"
#include "CefV8Extension.h"
#include "MessageQueue.h"
#include "RendererSide.h"
#include "RuntimeState.h"

#include <future>

namespace cef {
namespace {

// Runs a function on a library thread and waits for it; false when it did not run.
bool RunOn(CefThreadId thread, std::function<void()> function)
{
    // When already on that thread the function runs inline, since waiting on a task posted to
    // one's own queue would never finish.
    if (CefCurrentlyOn(thread)) {
        function();
        return true;
    }
    // The promise is shared so that it outlives this frame when the task runs late or is destroyed
    // unrun.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    if (!CefPostTask(thread, CefCreateClosureTask([done, function] {
                         function();
                         done->set_value();
                     })))
        return false;
    try {
        finished.get();  // a task dropped unrun breaks the promise
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

}  // namespace

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>)
{
    CefCommandLine::ResetGlobalFromProcess();
    // A "type" switch marks a child process, which returns 0; the browser process gets -1.
    return CefCommandLine::GetGlobalCommandLine()->HasSwitch("type") ? 0 : -1;
}

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> app)
{
    {
        std::lock_guard<std::mutex> lock(detail::Runtime().mutex);
        // A second initialize while running is refused and leaves the stored app and settings
        // untouched.
        if (detail::Runtime().running)
            return false;
        detail::Runtime().running = true;
        detail::Runtime().app = app;
        detail::Runtime().settings = settings;
    }
    CefCommandLine::ResetGlobalFromProcess();
    detail::SetLogFile(settings.log_file.ToString());
    detail::Log(std::string("settings: multi_threaded_message_loop=") +
                (settings.multi_threaded_message_loop ? "1" : "0") + " cache_path=\"" +
                settings.cache_path.ToString() + "\" log_file=\"" + settings.log_file.ToString() + "\"");
    if (app) {
        app->OnBeforeCommandLineProcessing(CefString(), CefCommandLine::GetGlobalCommandLine()->Copy());
        app->OnRegisterCustomSchemes(new CefSchemeRegistrar);
    }
    detail::ResetBrowserIds();
    detail::RegisterBrowserWindowClass();

    detail::CefThread* ui = detail::ThreadFor(TID_UI);
    detail::CefThread* renderer = detail::ThreadFor(TID_RENDERER);
    bool started = true;
    // With the multi-threaded loop the UI thread gets a thread of its own; otherwise the caller
    // becomes the UI thread and must later run CefRunMessageLoop.
    if (settings.multi_threaded_message_loop)
        started = ui->StartOwnThread();
    else
        ui->AttachToCurrentThread();
    // If either thread fails, both are stopped and running is cleared, so a later call can try
    // again.
    if (!started || !renderer->StartOwnThread()) {
        detail::Log("initialize: the library's threads cannot start");
        ui->Stop();
        renderer->Stop();
        std::lock_guard<std::mutex> lock(detail::Runtime().mutex);
        detail::Runtime().running = false;
        return false;
    }

    // Posted rather than run inline, so each handler is told on its own thread once both threads
    // have started; the child command line gets type=renderer.
    CefPostTask(TID_UI, CefCreateClosureTask([] {
                    if (CefRefPtr<CefBrowserProcessHandler> handler = detail::BrowserHandler()) {
                        handler->OnContextInitialized();
                        CefRefPtr<CefCommandLine> child = CefCommandLine::GetGlobalCommandLine()->Copy();
                        child->AppendSwitchWithValue("type", "renderer");
                        handler->OnBeforeChildProcessLaunch(child);
                    }
                }));
    CefPostTask(TID_RENDERER, CefCreateClosureTask([] {
                    if (CefRefPtr<CefRenderProcessHandler> handler = detail::RenderHandler()) {
                        handler->OnRenderThreadCreated();
                        handler->OnWebKitInitialized();
                    }
                }));
    return true;
}

void CefRunMessageLoop()
{
    // Off the UI thread this returns at once and runs nothing.
    if (CefCurrentlyOn(TID_UI))
        detail::RunLoop(detail::ThreadFor(TID_UI));
}

void CefQuitMessageLoop()
{
    // Posts WM_QUIT to the UI thread's queue, so it can be called from any thread; the loop ends
    // when it reaches that message.
    win32::PostThreadMessageW(detail::ThreadFor(TID_UI)->Win32Id(), win32::WM_QUIT, 0, 0);
}

void CefShutdown()
{
    {
        std::lock_guard<std::mutex> lock(detail::Runtime().mutex);
        if (!detail::Runtime().running)
            return;
    }
    // Open browsers close first, while the handlers still run, so that nothing that
    // refers to them is left behind.
    RunOn(TID_UI, detail::UiCloseAll);
    RunOn(TID_RENDERER, detail::RendererCloseAll);
    detail::ThreadFor(TID_RENDERER)->Stop();
    detail::ThreadFor(TID_UI)->Stop();
    detail::UiCloseAll();  // in case a thread had stopped taking tasks
    detail::RendererCloseAll();
    detail::ForgetExtensions();
    detail::Log("shutdown");
    detail::SetLogFile(std::string());

    // The app's reference is moved out under the lock and released when app leaves scope, so the
    // app is never destroyed while the mutex is held.
    CefRefPtr<CefApp> app;
    {
        std::lock_guard<std::mutex> lock(detail::Runtime().mutex);
        detail::Runtime().running = false;
        app = std::move(detail::Runtime().app);
        detail::Runtime().app = nullptr;
    }
}

}  // namespace cef
