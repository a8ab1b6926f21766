#pragma once
// Programs run as `ulimit -u N` runs them for a user other than root: at most N
// processes and threads of that user, the program's own first thread among them.
// Needs LIMITED_RUN_PROGRAM (CMake: morvel_use_limited_run).

#include <string>
#include <vector>

// The arguments that run `args` so (tests/support/threadlimit/LimitedRun.cpp).
inline std::vector<std::string> UnderProcessLimit(unsigned limit, std::vector<std::string> args)
{
    args.insert(args.begin(), {LIMITED_RUN_PROGRAM, std::to_string(limit)});
    return args;
}
