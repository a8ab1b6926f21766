#include "ProcessExit.h"

#include "Guarded.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win32 {
namespace {

Guarded<ProcessExitHook> g_hook;

}  // namespace

ProcessExitHook SetProcessExitHook(ProcessExitHook hook) { return g_hook.exchange(std::move(hook)); }

void ExitProcess(UINT exitCode)
{
    const ProcessExitHook hook = g_hook.load();
    if (hook)
        hook(exitCode);
    // Other threads may still run: skip static destructors, as Windows ends them first.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}

}  // namespace win32
