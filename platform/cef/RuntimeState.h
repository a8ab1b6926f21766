#pragma once
// What the running library holds, shared by its browser and renderer sides.

#include "CefApp.h"
#include "CefSettings.h"

#include <mutex>

namespace cef::detail {

struct RuntimeState {
    std::mutex mutex;
    bool running = false;
    CefRefPtr<CefApp> app;
    CefSettings settings;
};

RuntimeState& Runtime();
CefRefPtr<CefApp> RunningApp();
CefRefPtr<CefRenderProcessHandler> RenderHandler();
CefRefPtr<CefBrowserProcessHandler> BrowserHandler();

}  // namespace cef::detail
