#pragma once
// What the process knows about itself: its own file, its working directory and its
// command line.

#include "Win32Types.h"

#include <string>
#include <vector>

namespace win32 {

// Copies the program's full path into the buffer. When it does not fit, the buffer
// holds as much as fits (terminated), the result is the buffer size and the last error
// is ERROR_INSUFFICIENT_BUFFER, as on Windows.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The same path whole.
std::wstring ModuleFileName();
// Reports another path as the program's own file (empty: the real one again). Tests and
// programs laid out elsewhere than their build folder use it.
void SetModuleFileName(std::wstring path);

// Returns the characters copied, or the size needed (with the terminator) when the
// buffer is too small; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);

// The process's arguments quoted by the Windows rules into one line. They come from the
// program's main (SetProcessArguments), else from /proc/self/cmdline.
LPCWSTR GetCommandLineW();
void SetProcessArguments(const std::vector<std::string>& argv);

}  // namespace win32
