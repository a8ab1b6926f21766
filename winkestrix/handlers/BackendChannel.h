#pragma once
// The backend channel the main window's handler owns while its browser lives, shared
// with the command code. Whoever holds it may keep using it after the browser closes:
// it is closed then (every request fails with the channel's error text), never freed
// under its users.

#include "WinProcessPipe.h"

#include <memory>
#include <mutex>

namespace winkestrix {

class SharedChannel {
public:
    // Null until the main browser exists and again after it closed. Any thread.
    std::shared_ptr<WinProcessPipe> load() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_channel;
    }
    void store(std::shared_ptr<WinProcessPipe> channel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channel = std::move(channel);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<WinProcessPipe> m_channel;
};

extern SharedChannel g_backend;

}  // namespace winkestrix
