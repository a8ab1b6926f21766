#pragma once
// The thread a headless shell plays its page script on, beside the main loop.

#include <functional>
#include <string>

// Starts play() on a thread of its own, left to run as long as the process does. False,
// with `error` the system's reason, when no thread can be started (a limit on
// processes): nothing can drive the program then, and it must end.
bool StartScriptThread(std::function<void()> play, std::string& error);
