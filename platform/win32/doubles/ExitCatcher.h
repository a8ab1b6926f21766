#pragma once
// While it lives, ExitProcess throws ProcessExited instead of ending the process.

#include "ProcessExit.h"

namespace win32::doubles {

struct ProcessExited {
    UINT code;
};

class ExitCatcher {
public:
    ExitCatcher()
    {
        m_previous = SetProcessExitHook([](UINT code) { throw ProcessExited{code}; });
    }
    ~ExitCatcher() { SetProcessExitHook(m_previous); }
    ExitCatcher(const ExitCatcher&) = delete;
    ExitCatcher& operator=(const ExitCatcher&) = delete;

private:
    ProcessExitHook m_previous;
};

}  // namespace win32::doubles
