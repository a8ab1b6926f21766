/*
 * Hands out the application and its handlers only while the state says running; otherwise, or when
 * the application gives no such handler, callers get null.
 */
#include "RuntimeState.h"

namespace cef::detail {

RuntimeState& Runtime()
{
    static auto* state = new RuntimeState;  // tasks may ask after exit has begun
    return *state;
}

CefRefPtr<CefApp> RunningApp()
{
    std::lock_guard<std::mutex> lock(Runtime().mutex);
    return Runtime().running ? Runtime().app : nullptr;
}

CefRefPtr<CefRenderProcessHandler> RenderHandler()
{
    CefRefPtr<CefApp> app = RunningApp();
    return app ? app->GetRenderProcessHandler() : nullptr;
}

CefRefPtr<CefBrowserProcessHandler> BrowserHandler()
{
    CefRefPtr<CefApp> app = RunningApp();
    return app ? app->GetBrowserProcessHandler() : nullptr;
}

}  // namespace cef::detail
