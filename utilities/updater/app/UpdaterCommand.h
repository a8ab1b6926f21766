#pragma once
// The updater as a terminal program: the launch of the application, its alert
// written to the terminal.

namespace updater {

// The exit status of UpdaterReport.h.
int RunUpdaterCommand(int argc, char** argv);

}  // namespace updater
