#pragma once
// Tasks posted to the library's named threads. Two run here: TID_UI (the main thread
// inside CefRunMessageLoop, or a thread of its own with the multi-threaded message loop)
// and TID_RENDERER (the renderer side). Posts are refused before the library starts
// and after it shuts down.

#include "CefBase.h"

#include <functional>

namespace cef {

enum CefThreadId {
    TID_UI,
    TID_DB,
    TID_FILE,
    TID_FILE_USER_BLOCKING,
    TID_PROCESS_LAUNCHER,
    TID_CACHE,
    TID_IO,
    TID_RENDERER,
};

class CefTask : public virtual CefBase {
public:
    virtual void Execute() = 0;
};

// False when the thread does not run (not started, shut down, or not one of the two).
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefCurrentlyOn(CefThreadId threadId);

// A task that runs a function.
CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> function);

}  // namespace cef
