#pragma once
// The backend channel the main window's handler owns while its browser lives, shared
// with the command code. Whoever holds it may keep using it after the browser closes:
// it is closed then (every request fails with the channel's error text), never freed
// under its users.

#include "Guarded.h"
#include "WinProcessPipe.h"

#include <memory>

namespace winkestrix {

// Null until the main browser exists and again after it closed. Any thread.
extern win32::Guarded<std::shared_ptr<WinProcessPipe>> g_backend;

}  // namespace winkestrix
