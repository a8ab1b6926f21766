/*
 * Runs work on a detached thread, reporting the system's message instead when the thread cannot be
 * created.
 */
#include "DetachedThread.h"

#include <system_error>
#include <thread>

bool StartDetachedThread(std::function<void()> work, std::string& error)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error& failed) {
        error = failed.code().message();
        return false;
    }
}
