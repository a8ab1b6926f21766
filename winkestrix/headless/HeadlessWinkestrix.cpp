#include "HeadlessWinkestrix.h"

#include "DemoResources.h"
#include "HeadlessDriver.h"
#include "HeadlessScreen.h"
#include "InterruptWatcher.h"
#include "PlainOutputCapture.h"
#include "ProgramResources.h"
#include "DetachedThread.h"
#include "ServiceTokens.h"
#include "SwitchCheck.h"
#include "Windows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace winkestrix {
namespace {

// A thread the program cannot do without could not start (a limit on processes).
constexpr int kExitNoThread = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitUnreadableScript = 64;
constexpr int kExitBadSwitch = 64;
constexpr int kExitBadWindowsVersion = 64;

constexpr const char* kPageScriptSwitch = "page-script";
constexpr const char* kScriptEndWaitSwitch = "script-end-wait";

// Refuses a switch value the program would misread; names a switch it does not read.
bool SwitchesTaken(const CefCommandLine& switches)
{
    using settings::SettingKind;
    const SwitchCheck check = CheckSwitches(switches, {{kPageScriptSwitch, SettingKind::Text},
                                                       {kScriptEndWaitSwitch, SettingKind::WaitSeconds},
                                                       {"url", SettingKind::Text}});
    for (const std::string& name : check.unknown)
        std::fprintf(stderr, "winkestrix: unknown switch %s, passed on to the browser library\n", name.c_str());
    if (check.refusal.empty())
        return true;
    std::fprintf(stderr, "winkestrix: %s\n", check.refusal.c_str());
    return false;
}

// Ends the process once everything written so far is out; the driver may still be
// blocked on its input, so no destructors run.
[[noreturn]] void EndProcess(PlainOutputCapture& capture, int status)
{
    capture.Finish();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int RunHeadlessWinkestrix(int argc, char** argv)
{
    // The stand-in for the system's version: a value it would misread is refused.
    if (const std::string problem = WindowsVersionProblem(); !problem.empty()) {
        std::fprintf(stderr, "winkestrix: %s\n", problem.c_str());
        return kExitBadWindowsVersion;
    }
    SetProcessArguments(std::vector<std::string>(argv, argv + argc));
    RegisterProgramResources();
    RegisterDemoResources();
    CefRefPtr<CefCommandLine> switches = CefCommandLine::CreateCommandLine();
    switches->InitFromArgv(argc, argv);
    LPWSTR commandLine = const_cast<LPWSTR>(GetCommandLineW());
    if (switches->HasSwitch("type"))  // a sub-process of the library: nothing to show
        return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);

    // Before any thread starts, so that every thread leaves the signals to the watcher:
    // SIGTERM, Ctrl-C, a hang-up and Ctrl-\ end the program without a half-written picture
    // beside the scans.
    const CInterruptWatcher interrupts(STDERR_FILENO, "winkestrix");

    if (!SwitchesTaken(*switches))
        return kExitBadSwitch;

    std::unique_ptr<std::istream> scriptFile;
    if (switches->HasSwitch(kPageScriptSwitch)) {
        const std::string path = switches->GetSwitchValue(kPageScriptSwitch).ToString();
        std::string why;
        if (!(scriptFile = pagedriver::OpenScriptFile(path, why))) {
            std::fprintf(stderr, "winkestrix: cannot read the page script %s: %s\n", path.c_str(), why.c_str());
            return kExitUnreadableScript;
        }
    }
    std::istream& script = scriptFile ? *scriptFile : std::cin;

    PlainOutputCapture capture;
    std::string error;
    std::FILE* json = capture.MoveAside(error);
    if (json == nullptr) {
        std::fprintf(stderr, "winkestrix: %s\n", error.c_str());
        return kExitUnreadableScript;
    }
    pagedriver::PageDriverOutput out(json);
    out.SetLineMask(WithoutServiceTokens);
    if (!capture.Capture([&out](const std::string& line) { out.Stdout(line); }, error))
        std::fprintf(stderr, "winkestrix: plain output is not caught: %s\n", error.c_str());
    SetProcessExitHook([&capture](UINT) { capture.Finish(); });

    HeadlessScreen screen(out);
    HeadlessDriver driver(out, screen);
    driver.SetMainThread(GetCurrentThreadId());
    driver.SetScriptEndWait(pagedriver::ScriptEndWait(switches->GetSwitchValue(kScriptEndWaitSwitch).ToString()));
    if (!StartDetachedThread([&] { driver.Play(script); }, error)) {
        std::fprintf(stderr, "winkestrix: cannot start the thread that plays the page script: %s\n", error.c_str());
        EndProcess(capture, kExitNoThread);
    }

    const int status = wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    EndProcess(capture, status == 0 && driver.ScriptFailed() ? kExitScriptError : status);
}

}  // namespace winkestrix
