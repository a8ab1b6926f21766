#pragma once
// Plays a page-driver script: reads it line by line, reports bad lines and goes on,
// waits and pauses itself, and hands calls and events to the program, one at a time.

#include <atomic>
#include <functional>
#include <istream>

#include "PageDriverLine.h"
#include "PageDriverOutput.h"

namespace pagedriver {

// Kept up to date while the script plays, so another thread may look at any time.
struct ScriptOutcome {
    std::atomic<bool> badLines{false};  // at least one line was reported and skipped
    std::atomic<bool> timedOut{false};  // a wait was not met; the script stopped there
    std::atomic<bool> ended{false};     // the script has ended (at its end or a time-out)
};

// act gets each call and event and returns once it has been acted on.
void PlayScript(std::istream& in, PageDriverOutput& out, const std::function<void(const Line&)>& act,
                ScriptOutcome& outcome);

}  // namespace pagedriver
