#pragma once
// The shell's "open" of the main program: started with its own path as its only
// argument, in our working folder with our environment, with the signals as if started
// by hand (TerminationSignals.h), and not waited for.

#include <string>

namespace winmorvel {

// 0, or the system's error number when it could not start (a program that cannot be
// executed included).
int StartProgram(const std::wstring& program);

}  // namespace winmorvel
