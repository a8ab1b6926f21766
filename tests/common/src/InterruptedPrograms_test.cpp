// Every program that writes a picture, and both desktop shells with their backend,
// stopped by a signal while they work: nothing of theirs is left behind.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "MacMorvel/headless/HeadlessRun.h"
#include "ProcessCheck.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchingPrograms.h"
#include "TempFolder.h"
#include "winkestrix/headless/PageCommandsRun.h"

namespace {

namespace fs = std::filesystem;

// A page that sends the line and then waits far longer than any test runs.
std::string PageThatWaits(const std::string& line)
{
    return line + R"({"waitFor":"never","count":1,"timeout":600})" + "\n";
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every signal that asks a program to end, as a terminal, a logout or kill sends it.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How a program ended: its exit status, and whether the signal's own action ended it.
struct Ending {
    int exitCode = -1;
    bool bySignal = false;
};

template <class Run>
Ending EndingOf(const Run& run)
{
    return {run.exitCode, run.endedBySignal};
}

// Stitches the scans with the program, which gets the signal once it has begun to
// write the picture.
Ending StitchAndSignal(Program program, const std::vector<std::string>& scans, SignalOnCue& signal)
{
    switch (program) {
    case Program::MorvStitch:
    case Program::Panorell: {
        std::vector<std::string> args{program == Program::MorvStitch ? MORVSTITCH_PROGRAM : PANORELL_PROGRAM};
        args.insert(args.end(), scans.begin(), scans.end());
        CTempFolder output;
        return EndingOf(RunProgram(args, output.path().string(), "/dev/null", "", &signal));
    }
    case Program::MacMorvel: {
        const MacMorvelBundle bundle;
        return EndingOf(bundle.Play(PageThatWaits(Send("morvstitch", MacPagePaths(scans))), {}, &signal));
    }
    case Program::Winkestrix: {
        WinkestrixFolder folder;
        return EndingOf(folder.Play(PageThatWaits(Send("morvstitch", Strings(scans))), {}, &signal));
    }
    }
    return {};
}

struct SignalledStitch {
    Ending ending;
    bool sent = false;  // the signal went out before the program ended
    std::set<std::string> namesBefore, namesAfter;  // of the scans' folder
};

// A stitch of three scans, sent `number` as it starts writing its picture into the
// scans' folder.
SignalledStitch StitchSignalledAsItWrites(Program program, int number)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    SignalledStitch stitch;
    stitch.namesBefore = Names(folder.path());
    SignalOnCue signal{[&] { return WritesPictureInto(signal.pid, folder.path().string()); }, number};
    stitch.ending = StitchAndSignal(program, set.PiecePaths(), signal);
    stitch.sent = signal.sent;
    stitch.namesAfter = Names(folder.path());
    return stitch;
}

// The terminal stitchers take the first signal as a cancel; the shells end at once,
// as a shell reports death by that signal.
int ExitCodeAfter(Program program, int signal)
{
    constexpr int kCanceled = 3;
    return program == Program::MorvStitch || program == Program::Panorell ? kCanceled : 128 + signal;
}

// A signal in the middle of a stitch: the half-written picture goes with the program,
// and the folder of the scans is as it was. The program ends by itself, never by the
// signal's own action (which, for SIGQUIT, would leave a core).
TEST(InterruptedPrograms, NoProgramLeavesAHalfWrittenPictureBehind)
{
    for (const Program program : {Program::MorvStitch, Program::Panorell, Program::MacMorvel, Program::Winkestrix}) {
        for (const int number : kEndingSignals) {
            SCOPED_TRACE(std::string(NameOf(program)) + " " + strsignal(number));
            const SignalledStitch stitch = StitchSignalledAsItWrites(program, number);
            ASSERT_TRUE(stitch.sent) << "the program ended, with " << stitch.ending.exitCode << ", before it wrote anything";
            EXPECT_EQ(stitch.ending.exitCode, ExitCodeAfter(program, number));
            EXPECT_FALSE(stitch.ending.bySignal);
            EXPECT_EQ(stitch.namesAfter, stitch.namesBefore);
        }
    }
}

// A signal no program takes, which ends a process at once by default (SIGKILL above
// all, which none could take): the picture under way ends with the program, as it
// has no name yet.
TEST(InterruptedPrograms, ASignalNoProgramTakesLeavesNothingOfThePicture)
{
    for (const Program program : {Program::MorvStitch, Program::Panorell, Program::MacMorvel, Program::Winkestrix}) {
        for (const int number : {SIGKILL, SIGUSR1, SIGALRM, SIGPROF}) {
            SCOPED_TRACE(std::string(NameOf(program)) + " " + strsignal(number));
            const SignalledStitch stitch = StitchSignalledAsItWrites(program, number);
            ASSERT_TRUE(stitch.sent) << "the program ended, with " << stitch.ending.exitCode << ", before it wrote anything";
            EXPECT_EQ(stitch.ending.exitCode, 128 + number);
            EXPECT_TRUE(stitch.ending.bySignal);
            EXPECT_EQ(stitch.namesAfter, stitch.namesBefore);
        }
    }
}

// The shells stopped while the backend works on a request, however they are stopped:
// the backend ends with them, also one that ignores every request and gentler signal.
TEST(InterruptedPrograms, TheBackendEndsWithTheShell)
{
    for (const Program program : {Program::MacMorvel, Program::Winkestrix}) {
        std::vector<int> numbers(std::begin(kEndingSignals), std::end(kEndingSignals));
        numbers.push_back(SIGKILL);
        for (const int number : numbers) {
            SCOPED_TRACE(std::string(NameOf(program)) + " " + strsignal(number));
            const MacMorvelBundle bundle;
            WinkestrixFolder folder;
            const bool mac = program == Program::MacMorvel;
            const std::string resources = mac ? bundle.Resources() : folder.backend.resource_folder();
            const std::string modes = "silent ignore-exit ignore-sigterm";
            if (mac)
                bundle.SetModes(modes);
            else
                folder.backend.set_modes(modes);
            SignalOnCue signal{
                [&] { return ReadWhole(resources + "/fake-requests.txt").find("echo") != std::string::npos; },
                number};
            Json::Value commandLine;
            commandLine["call"] = "commandLine";
            commandLine["args"].append(Strings({"echo", "x"}));
            commandLine["args"].append("answer");
            const Ending ending =
                mac ? EndingOf(bundle.Play(PageThatWaits(CompactJson(commandLine) + "\n"), {}, &signal))
                    : EndingOf(folder.Play(PageThatWaits(Send("morvcmd", Strings({"answer", "echo", "x"}))), {},
                                           &signal));
            ASSERT_TRUE(signal.sent) << "the program ended, with " << ending.exitCode
                                     << ", before the backend was asked";
            EXPECT_EQ(ending.exitCode, 128 + number);
            EXPECT_EQ(ending.bySignal, number == SIGKILL);
            const pid_t backend = std::atoi(ReadWhole(resources + "/fake-pid.txt").c_str());
            ASSERT_GT(backend, 0);
            EXPECT_TRUE(WaitUntilEnded(backend)) << "the backend " << backend << " runs on";
            if (!WaitUntilEnded(backend, std::chrono::seconds(0)))
                kill(backend, SIGKILL);
        }
    }
}

}  // namespace
