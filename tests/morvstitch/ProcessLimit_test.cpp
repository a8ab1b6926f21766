// morvstitch under a limit on processes and threads (`ulimit -u N`, a user other than
// root): the stitch goes on with the threads it can start, the calling one at least.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessLimit.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchedFiles.h"
#include "TempFolder.h"

namespace {

const std::string kProgram = MORVSTITCH_PROGRAM;
const std::string kPicture = "Stitchscan_01-scan_03.jpg";

std::vector<std::string> Command(const std::vector<std::string>& scans)
{
    std::vector<std::string> args = {kProgram, "--threads", "4"};
    args.insert(args.end(), scans.begin(), scans.end());
    return args;
}

TEST(MorvStitchProcessLimit, WritesTheSamePictureWithTheThreadsItCanStart)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    const std::string picture = folder.Path(kPicture);
    const ProgramRun free = RunProgram(Command(set.PiecePaths()), folder.path().string());
    ASSERT_EQ(free.exitCode, 0) << free.err;
    const std::string expected = ReadWhole(picture);
    // 1: no thread at all beside the first; 3: some of the engine's, not all it asks for.
    for (const unsigned limit : {1u, 3u}) {
        SCOPED_TRACE(limit);
        std::filesystem::remove(picture);
        const ProgramRun run = RunProgram(UnderProcessLimit(limit, Command(set.PiecePaths())), folder.path().string());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Trimmed(run.out), picture);
        EXPECT_TRUE(ReadWhole(picture) == expected) << "the picture differs";
        EXPECT_EQ(StitchedFiles(folder.path().string()), std::vector<std::string>{kPicture});
    }
}

// With no thread to watch for it, a signal ends the run at once, as a second one would
// with a thread: the status a shell reports for it, no core, no picture.
TEST(MorvStitchProcessLimit, ASignalWithoutAWatchingThreadEndsTheRunLeavingNothing)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    for (const int signal : {SIGTERM, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const ProgramRun run =
            RunProgramAndSignalOnCue(UnderProcessLimit(1, Command(set.PiecePaths())), "progress", signal);
        EXPECT_EQ(run.exitCode, 128 + signal) << run.err;
        EXPECT_FALSE(run.endedBySignal) << "ended by the signal's own action";
        EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
    }
}

}  // namespace
