/*
 * Runs the launcher: converts the arguments to wide text, plans the launch from its own module
 * path and the file attributes, and starts the planned program. A start that fails is re-planned
 * into an error. Every path that starts nothing ends in a single message box and the plan's exit
 * code.
 */
#include "LauncherCommand.h"

#include "FileAttributes.h"
#include "LauncherStrings.h"
#include "MessageBox.h"
#include "PlanLaunch.h"
#include "ProcessInfo.h"
#include "ProgramStart.h"
#include "WideText.h"

namespace winmorvel {

int RunLauncher(int argc, char** argv)
{
    RegisterLauncherStrings();
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(win32::Utf8ToWide(argv[i]));
    const auto attributes = [](const std::wstring& path) { return win32::GetFileAttributesW(path.c_str()); };

    LaunchPlan plan = PlanLaunch(win32::ModuleFileName(), arguments, attributes, LoadLauncherString);
    if (plan.Starts()) {
        const int error = StartProgram(plan.program);
        if (error == 0)
            return kExitStarted;
        plan = PlanStartFailure(plan, error, LoadLauncherString);
    }
    win32::MessageBoxW(nullptr, plan.text.c_str(), plan.caption ? plan.caption->c_str() : nullptr, win32::MB_OK);
    return plan.exitCode;
}

}  // namespace winmorvel
