// Every program that writes a picture, and both desktop shells with their backend,
// stopped by a signal while they work: nothing of theirs is left behind.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

bool HoldsPartFile(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".part")
            return true;
    return false;
}

// Stitches the scans with the program, which gets the signal once it has begun to
// write the picture.
int StitchAndSignal(Program program, const std::vector<std::string>& scans, SignalOnCue& signal)
{
    switch (program) {
    case Program::MorvStitch:
    case Program::Panorell: {
        std::vector<std::string> args{program == Program::MorvStitch ? MORVSTITCH_PROGRAM : PANORELL_PROGRAM};
        args.insert(args.end(), scans.begin(), scans.end());
        CTempFolder output;
        return RunProgram(args, output.path().string(), "/dev/null", "", &signal).exitCode;
    }
    case Program::MacMorvel: {
        const MacMorvelBundle bundle;
        return bundle.Play(PageThatWaits(Send("morvstitch", MacPagePaths(scans))), {}, &signal).exitCode;
    }
    case Program::Winkestrix: {
        WinkestrixFolder folder;
        return folder.Play(PageThatWaits(Send("morvstitch", Strings(scans))), {}, &signal).exitCode;
    }
    }
    return -1;
}

// A signal in the middle of a stitch: the half-written picture goes with the program,
// and the folder of the scans is as it was.
TEST(InterruptedPrograms, NoProgramLeavesAHalfWrittenPictureBehind)
{
    const struct {
        Program program;
        int signal;
    } cases[] = {
        {Program::MorvStitch, SIGTERM}, {Program::Panorell, SIGTERM},  {Program::MacMorvel, SIGTERM},
        {Program::MacMorvel, SIGINT},   {Program::Winkestrix, SIGTERM}, {Program::Winkestrix, SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.program)) + " " + strsignal(c.signal));
        CTempFolder folder;
        scangen::ScanSetOptions options;
        options.pieces = 3;
        const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
        const std::set<std::string> before = Names(folder.path());

        SignalOnCue signal{[&] { return HoldsPartFile(folder.path()); }, c.signal};
        const int exitCode = StitchAndSignal(c.program, set.PiecePaths(), signal);

        ASSERT_TRUE(signal.sent) << "the program ended, with " << exitCode << ", before it wrote anything";
        EXPECT_NE(exitCode, 0);
        EXPECT_EQ(Names(folder.path()), before);
    }
}

// The shells stopped while the backend works on a request, however they are stopped:
// the backend ends with them, also one that ignores every request and gentler signal.
TEST(InterruptedPrograms, TheBackendEndsWithTheShell)
{
    for (const Program program : {Program::MacMorvel, Program::Winkestrix}) {
        for (const int number : {SIGTERM, SIGINT, SIGKILL}) {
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
            const int exitCode =
                mac ? bundle.Play(PageThatWaits(CompactJson(commandLine) + "\n"), {}, &signal).exitCode
                    : folder.Play(PageThatWaits(Send("morvcmd", Strings({"answer", "echo", "x"}))), {}, &signal)
                          .exitCode;
            ASSERT_TRUE(signal.sent) << "the program ended, with " << exitCode << ", before the backend was asked";
            EXPECT_EQ(exitCode, 128 + number);
            const pid_t backend = std::atoi(ReadWhole(resources + "/fake-pid.txt").c_str());
            ASSERT_GT(backend, 0);
            EXPECT_TRUE(WaitUntilEnded(backend)) << "the backend " << backend << " runs on";
            if (!WaitUntilEnded(backend, std::chrono::seconds(0)))
                kill(backend, SIGKILL);
        }
    }
}

}  // namespace
