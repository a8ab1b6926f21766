#pragma once
// The launcher as a program: plan, start, and the one message box of a failure.

namespace winmorvel {

// The exit status of PlanLaunch.h.
int RunLauncher(int argc, char** argv);

}  // namespace winmorvel
