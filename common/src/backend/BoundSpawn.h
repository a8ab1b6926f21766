#pragma once
// Starts a program that cannot outlive this process: the kernel kills it (SIGKILL) as
// soon as this process ends, also when this process is killed outright. The kernel
// ties that signal to the thread that forks, so every such child is forked by one
// thread that lives as long as the process.

#include <sys/types.h>

#include <string>
#include <vector>

// `input` and `output` (both above the standard descriptors, so that placing one
// cannot clobber the other) become the child's standard input and output; its standard
// error is ours; no other descriptor reaches it. It starts with no signal blocked and
// SIGPIPE and SIGXFSZ at their default. `argv[0]` without a "/" is looked up in PATH.
// 0 with `child` set, or the errno of the step that failed.
int SpawnBoundToProcess(const std::vector<std::string>& argv, int input, int output, pid_t& child);
