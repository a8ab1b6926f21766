#pragma once
// The command line of morvstitch.

#include <string>
#include <vector>

struct MorvStitchRequest {
    bool help = false;
    bool verbose = false;  // the engine's log on standard error
    int threads = 0;       // 0: as params.txt says, else every core
    std::vector<std::string> scans;
};

// False with `error` set when the arguments ask for nothing sensible: fewer than two
// scans, an unknown option, a thread count that is no whole number from 1 to the
// most a run takes, a scan that is not a readable file.
bool ParseMorvStitchArguments(int argc, const char* const* argv, MorvStitchRequest& request, std::string& error);

const char* MorvStitchUsage();
