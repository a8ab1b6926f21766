#pragma once
// The whole backendcall program: arguments, the exchanges, what it prints, the exit status.

#include "BackendCallArguments.h"

#include <ostream>

constexpr int kBackendCallFailed = 3;
constexpr int kBackendCallUsage = 64;

// Open, one exchange a line (stopping at the first failure), close.
int RunBackendCall(const BackendCallRequest& request, std::ostream& out, std::ostream& err);

int RunBackendCallCommand(int argc, char** argv);
