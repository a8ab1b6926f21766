#pragma once
// Starting and stopping the library. One process plays both parts here: the browser
// side runs on the UI thread and the renderer side on a thread of its own, each with
// its own objects.

#include "CefApp.h"
#include "CefSettings.h"

namespace cef {

// A process started with a "type" switch is a sub-process of the library: it has
// nothing to do here and its status is 0. Otherwise -1: the caller is the browser.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> app);
// Starts the UI thread (the calling thread, or one of its own with the multi-threaded
// message loop) and the renderer thread. False when it already runs.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app);
// Runs the UI thread's loop (tasks and window messages) on the calling thread, which
// must be the UI thread, until the quit message.
void CefRunMessageLoop();
void CefQuitMessageLoop();
// Ends both threads; pending tasks are dropped and later posts refused. Browsers still
// open are closed first, their handlers told.
void CefShutdown();

}  // namespace cef
