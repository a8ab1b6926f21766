#pragma once
// The Windows main program run headless here:
//   winkestrix [--switch[=value]...]
// Page actions come from the file of the switch "page-script", else from standard
// input; standard output holds only JSON lines. Exit status: the program's own (0, 1
// for an old Windows, 3 without its strings, 4 without a main window), 2 after a bad
// script line or a wait not met, 64 when the script cannot be read.

namespace winkestrix {

int RunHeadlessWinkestrix(int argc, char** argv);

}  // namespace winkestrix
