/*
 * Starts the script's player on a detached thread, turning a failed thread creation into the
 * system's message.
 */
#include "ScriptThread.h"

#include <system_error>
#include <thread>

bool StartScriptThread(std::function<void()> play, std::string& error)
{
    try {
        std::thread(std::move(play)).detach();
        return true;
    } catch (const std::system_error& failed) {
        error = failed.code().message();
        return false;
    }
}
