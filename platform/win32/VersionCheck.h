#pragma once
// The Windows version test. The version that runs is a current one unless the
// environment variable MORVEL_WINDOWS_VERSION gives "major.minor.spmajor.spminor".

#include "Win32Types.h"

#include <optional>
#include <string>

namespace win32 {

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
    WORD wServicePackMajor = 0;
    WORD wServicePackMinor = 0;
    WORD wSuiteMask = 0;
    BYTE wProductType = 0;
    BYTE wReserved = 0;
};

constexpr DWORD VER_MINORVERSION = 0x01;
constexpr DWORD VER_MAJORVERSION = 0x02;
constexpr DWORD VER_BUILDNUMBER = 0x04;
constexpr DWORD VER_PLATFORMID = 0x08;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;

constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

// Major, minor and the service pack are compared in that order, as one version: the
// first that differs decides, under the condition given for the highest of them. The
// build number and platform are not compared. Failure sets ERROR_OLD_WIN_VERSION.
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* wanted, DWORD typeMask, DWORDLONG conditionMask);

// The running version: major, minor, service pack major, service pack minor.
struct WindowsVersion {
    DWORD major = 10;
    DWORD minor = 0;
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
};
// MORVEL_WINDOWS_VERSION when it is set and not empty and reads whole; else a current one.
WindowsVersion RunningWindowsVersion();

// One to four whole numbers joined by dots, each within its field ("5.1" is 5.1.0.0);
// nothing for any other text, which a reader stopping at a stray character took for
// a version older than it meant.
std::optional<WindowsVersion> ReadWindowsVersion(const std::string& text);

inline constexpr const char* kWindowsVersionVariable = "MORVEL_WINDOWS_VERSION";
// Empty when MORVEL_WINDOWS_VERSION is unset, empty or reads whole; else why it is
// refused, naming it and its value, for the program to refuse to start.
std::string WindowsVersionProblem();

}  // namespace win32
