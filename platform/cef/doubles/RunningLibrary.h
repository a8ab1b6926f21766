#pragma once
// The library started for a test, with the UI thread on a thread of its own, and shut
// down when the object goes.

#include "CefRuntime.h"

namespace cef::doubles {

class RunningLibrary {
public:
    explicit RunningLibrary(CefRefPtr<CefApp> app)
    {
        CefSettings settings;
        settings.multi_threaded_message_loop = true;
        m_started = CefInitialize(CefMainArgs(), settings, app);
    }
    ~RunningLibrary() { CefShutdown(); }
    RunningLibrary(const RunningLibrary&) = delete;
    RunningLibrary& operator=(const RunningLibrary&) = delete;

    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

}  // namespace cef::doubles
