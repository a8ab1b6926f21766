#pragma once
// A thread started beside the main loop and left to run as long as the process does
// (the page script's player, a reader of the terminal).

#include <functional>
#include <string>

// False, with `error` the system's reason, when no thread can be started (a limit on
// processes): the caller must then do without what it would do.
bool StartDetachedThread(std::function<void()> work, std::string& error);
