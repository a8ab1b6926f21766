#pragma once
// Ending the process. The hook lets a test catch the exit instead of dying; without one
// the process ends at once with the code (other threads are not waited for).

#include "Win32Types.h"

#include <functional>

namespace win32 {

[[noreturn]] void ExitProcess(UINT exitCode);

// Called by ExitProcess before the process ends; a hook that throws takes the exit over.
// Returns the hook it replaces; an empty hook restores the default.
using ProcessExitHook = std::function<void(UINT exitCode)>;
ProcessExitHook SetProcessExitHook(ProcessExitHook hook);

}  // namespace win32
