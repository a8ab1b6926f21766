#pragma once
// Plays a page-driver script: reads it line by line, reports bad lines and goes on,
// waits and pauses itself, and hands calls and events to the program, one at a time.

#include <atomic>
#include <chrono>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "PageDriverLine.h"
#include "PageDriverOutput.h"
#include "ScriptLineReader.h"

namespace pagedriver {

// Kept up to date while the script plays, so another thread may look at any time.
struct ScriptOutcome {
    std::atomic<bool> badLines{false};  // at least one line was reported and skipped
    std::atomic<bool> timedOut{false};  // a wait was not met; the script stopped there
    std::atomic<bool> ended{false};     // the script has ended (at its end or a time-out)
};

// What became of a call or an event the program was handed.
struct ActOutcome {
    enum class Kind {
        Acted,
        Refused,  // the line is fine, the program would not (`app` is undefined there)
        BadLine,  // an unknown event, a member of the wrong kind
    };
    Kind kind = Kind::Acted;
    std::string text;

    static ActOutcome Acted() { return {}; }
    static ActOutcome Refused(std::string why) { return {Kind::Refused, std::move(why)}; }
    static ActOutcome BadLine(std::string why) { return {Kind::BadLine, std::move(why)}; }
};

// act gets each call and event, to keep or take apart, and returns once it has been
// acted on. What it refuses is reported with the line's number; a bad line also
// counts as one, and so does a line longer than the cap (kMaxScriptLineBytes), which
// is passed over unread. A line's text is let go once its values are read, so that a
// long line is held once, not as text and values both.
using LineAction = std::function<ActOutcome(Line&&)>;
void PlayScript(std::istream& in, PageDriverOutput& out, const LineAction& act, ScriptOutcome& outcome);

// Opens the script named on the command line, so that no program the shell starts
// inherits it; null with the reason for one that cannot be read as a script (a
// folder, say).
std::unique_ptr<std::istream> OpenScriptFile(const std::string& path, std::string& error);

// The end of a script: running commands finish before the window closes. Waits
// until running() names none or `limit` has passed; then an error line names what
// still runs and the result is false.
bool WaitForRunningCommands(PageDriverOutput& out, const std::function<std::vector<std::string>()>& running,
                            std::chrono::milliseconds limit);

// How long the end of a script waits for running commands: `seconds` as given on the
// command line, the default when it is empty or no number of seconds up to a day.
constexpr std::chrono::seconds kDefaultScriptEndWait{600};
std::chrono::milliseconds ScriptEndWait(const std::string& seconds);

}  // namespace pagedriver
