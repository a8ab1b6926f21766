#pragma once
// What the launcher does, decided from what it sees: the main program to start, or
// the message to show and the exit status to end with.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Win32Types.h"

namespace winmorvel {

enum LauncherExit {
    kExitStarted = 0,
    kExitMissing = 1,       // the main program or its resource folder
    kExitStartFailed = 2,
    kExitNoString = 3,      // a string resource could not be loaded
};

// The launcher's string resources.
constexpr win32::UINT IDS_ERROR_CAPTION = 104;
constexpr win32::UINT IDS_NO_PROGRAM = 105;
constexpr win32::UINT IDS_NO_RESOURCES = 106;
constexpr win32::UINT IDS_START_FAILED = 107;

// A path's file attributes, INVALID_FILE_ATTRIBUTES when they cannot be read.
using AttributesView = std::function<win32::DWORD(const std::wstring& path)>;
// A string resource; nothing when it cannot be loaded.
using StringLoader = std::function<std::optional<std::wstring>(win32::UINT id)>;

struct LaunchPlan {
    std::wstring program;                 // to start; empty when the launcher ends with the message
    std::optional<std::wstring> caption;  // nothing: the system's default caption
    std::wstring text;
    int exitCode = kExitStarted;

    bool Starts() const { return !program.empty(); }
};

// ownPath: the launcher's own file; arguments: those after the program's name.
LaunchPlan PlanLaunch(const std::wstring& ownPath, const std::vector<std::wstring>& arguments,
                      const AttributesView& attributes, const StringLoader& strings);

// When starting plan.program failed with the system's error number.
LaunchPlan PlanStartFailure(const LaunchPlan& plan, int error, const StringLoader& strings);

// Each "%s" or "%d" of the format in turn replaced by the next value, "%%" by "%".
std::wstring FillIn(const std::wstring& format, const std::vector<std::wstring>& values);

}  // namespace winmorvel
