#include "PageDriverScript.h"

#include <chrono>
#include <string>
#include <thread>

namespace pagedriver {

void PlayScript(std::istream& in, PageDriverOutput& out, const std::function<void(const Line&)>& act,
                ScriptOutcome& outcome)
{
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (IsBlankLine(text))
            continue;
        Line line;
        std::string error;
        if (!ParseLine(text, line, error)) {
            out.Error("line " + std::to_string(number) + ": " + error);
            outcome.badLines = true;
            continue;
        }
        if (const auto* wait = std::get_if<WaitForLine>(&line)) {
            const auto timeout = std::chrono::milliseconds(static_cast<long long>(wait->timeoutSeconds * 1000.0));
            if (!out.WaitFor(wait->name, wait->count, timeout, wait->where)) {
                out.Error("line " + std::to_string(number) + ": timed out waiting for " + wait->name + " (" +
                          std::to_string(out.Count(wait->name, wait->where)) + " of " +
                          std::to_string(wait->count) + ")");
                outcome.timedOut = true;
                outcome.ended = true;
                return;
            }
        } else if (const auto* sleep = std::get_if<SleepLine>(&line)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep->milliseconds));
        } else {
            act(line);
        }
    }
    outcome.ended = true;
}

}  // namespace pagedriver
