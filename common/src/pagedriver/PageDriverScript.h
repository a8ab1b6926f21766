#pragma once
// Plays a page-driver script: reads it line by line, reports bad lines and goes on,
// waits and pauses itself, and hands calls and events to the program, one at a time.

#include <functional>
#include <istream>

#include "PageDriverLine.h"
#include "PageDriverOutput.h"

namespace pagedriver {

struct ScriptOutcome {
    bool badLines = false;  // at least one line was reported and skipped
    bool timedOut = false;  // a wait was not met; the script stopped there
};

// act gets each call and event and returns once it has been acted on.
ScriptOutcome PlayScript(std::istream& in, PageDriverOutput& out, const std::function<void(const Line&)>& act);

}  // namespace pagedriver
