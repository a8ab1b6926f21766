#pragma once
// Opening a file, folder or address with the shell. Here an executable file is started
// with the parameters (split by the Windows rules) and anything else is handed to
// xdg-open; neither goes through a shell. A runner put in place (tests, headless
// programs) receives the request instead.

#include "Win32Types.h"

#include <functional>
#include <string>

namespace win32 {

constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// Shell results; more than 32 is success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_BADFORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_STARTED = 42;

struct SHELLEXECUTEINFOW {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    LPCWSTR lpVerb = nullptr;
    LPCWSTR lpFile = nullptr;
    LPCWSTR lpParameters = nullptr;
    LPCWSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;  // the shell result
    HANDLE hProcess = nullptr;     // not given here
};

struct ShellRequest {
    std::wstring verb;  // empty when none was given
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show = 0;
};
using ShellRunner = std::function<int(const ShellRequest&)>;
// Returns the runner it replaces; an empty one restores the default.
ShellRunner SetShellRunner(ShellRunner runner);
// What the default does, whatever runner is in place: a runner may pass a request on.
int RunWithSystem(const ShellRequest& request);
// True when the request opens an executable regular file, that is, starts a program.
bool OpensProgram(const ShellRequest& request);

// True when the result is above 32; otherwise the last error tells why.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

}  // namespace win32
