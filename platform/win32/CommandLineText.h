#pragma once
// Windows command-line text: arguments quoted so that the splitting rules of Windows
// programs give them back unchanged (blanks, quotes and backslashes included).

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// One argument after the program name, quoted only when it needs to be.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);
// The program name (quoted when it holds a blank, without escapes) and the arguments.
std::wstring JoinCommandLine(const std::vector<std::wstring>& argv);
// The inverse: the program name up to the first blank or between quotes, then the
// arguments by the rules of backslashes before quotes.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

}  // namespace win32
