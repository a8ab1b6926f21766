#pragma once
// NSTask: a program started from its argument list, never through a shell, and
// waited for. Its standard input is /dev/null and its standard output goes onto our
// standard error, since ours may carry a report; its environment is ours. It runs in
// a process group of its own, out of reach of the signals a terminal sends ours.

#include <chrono>
#include <string>
#include <vector>

namespace cocoa {

struct TaskResult {
    enum class End { Exited, Signalled, NotStarted, TimedOut };
    End end = End::NotStarted;
    int status = 0;  // the exit status, the signal, or errno of the failed start

    bool Succeeded() const { return end == End::Exited && status == 0; }
    // "exited with status 1", "ended by signal 9", "could not start: " and the reason...
    std::string Describe() const;
};

// The path of the program `name` in the first of `folders` (colon-separated, empty
// entries skipped) that holds an executable file of that name; empty when none does.
std::string FindProgramInFolders(const std::string& name, const std::string& folders);

// argv[0] is the program: a path, or a name looked up in PATH. A program still running
// after `limit` is killed.
TaskResult RunTask(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

}  // namespace cocoa
