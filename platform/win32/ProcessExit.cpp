#include "ProcessExit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win32 {
namespace {

std::mutex g_hookMutex;
ProcessExitHook g_hook;

}  // namespace

ProcessExitHook SetProcessExitHook(ProcessExitHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

void ExitProcess(UINT exitCode)
{
    ProcessExitHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        hook(exitCode);
    // Other threads may still run: skip static destructors, as Windows ends them first.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}

}  // namespace win32
