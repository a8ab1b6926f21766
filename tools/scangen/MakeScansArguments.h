#pragma once
// The command line of makescans, read into the options of a scan set.

#include <string>

#include "ScanSetOptions.h"

namespace scangen {

struct MakeScansRequest {
    bool help = false;
    std::string folder;
    ScanSetOptions options;
};

// False with `error` set when the arguments do not make a request.
bool ParseMakeScansArguments(int argc, const char* const* argv, MakeScansRequest& request, std::string& error);

const char* MakeScansUsage();

}  // namespace scangen
