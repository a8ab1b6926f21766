// Every program that stitches, when the picture cannot be written as it should: an
// output whose reader went away, a file-size limit below the picture's size, the
// scans' folder moved during the stitch. None is ended by a signal, each says what
// failed, and nothing of the picture is left behind unless it was written whole.

#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ProcessCheck.h"
#include "ScanSet.h"
#include "StitchedFiles.h"
#include "StitchingRun.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

const Program kAllPrograms[] = {Program::MorvStitch, Program::Panorell, Program::MacMorvel, Program::Winkestrix};

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> ThreeScans(const std::string& folder)
{
    scangen::ScanSetOptions options;
    options.pieces = 3;
    return scangen::MakeScanSet(folder, options).PiecePaths();
}

const std::string kPicture = "Stitchscan_01-scan_03.jpg";

// A terminal program's failure: status 1 and its own line naming the cause; a
// shell's: one final answer, finished, with an error and no picture.
void ExpectOneFailure(Program program, const StitchRun& run, const std::string& cause)
{
    EXPECT_FALSE(run.endedBySignal) << run.exitCode;
    switch (program) {
    case Program::MorvStitch:
    case Program::Panorell:
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(std::string(NameOf(program)) + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        break;
    case Program::MacMorvel:
    case Program::Winkestrix:
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.finalAnswers, 1);
        ASSERT_EQ(run.answer.size(), 6u) << run.answer;
        EXPECT_TRUE(run.answer[1].asBool()) << run.answer;
        EXPECT_EQ(run.answer[2].asString(), "") << "no picture";
        EXPECT_NE(run.answer[4].asString(), "") << run.answer;
        break;
    }
}

// A progress line or the picture's path that nobody reads is dropped: the stitch
// goes on and writes its picture, as `morvstitch ... | head` expects.
TEST(PictureWriteFailures, AnOutputWhoseReaderWentAwayStillGetsThePictureWritten)
{
    for (const Program program : {Program::MorvStitch, Program::Panorell}) {
        for (const int closed : {STDOUT_FILENO, STDERR_FILENO}) {
            SCOPED_TRACE(std::string(NameOf(program)) + (closed == STDOUT_FILENO ? ", stdout" : ", stderr"));
            CTempFolder folder, output;
            const std::vector<std::string> scans = ThreeScans(folder.Path("scans"));
            std::vector<std::string> args{program == Program::MorvStitch ? MORVSTITCH_PROGRAM : PANORELL_PROGRAM};
            args.insert(args.end(), scans.begin(), scans.end());

            const ProgramRun run = RunProgramWithClosedReader(args, output.path().string(), closed);

            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_FALSE(run.endedBySignal);
            EXPECT_EQ(StitchedFiles(folder.Path("scans")), std::vector<std::string>{kPicture});
            if (closed == STDERR_FILENO) {
                EXPECT_EQ(Trimmed(run.out), folder.Path("scans/" + kPicture));
            } else {
                EXPECT_NE(run.err.find("the picture is written, but its path could not be printed: Broken pipe"),
                          std::string::npos)
                    << run.err;
            }
        }
    }
}

// `ulimit -f` below the picture's size: the write fails as on a full disk, the
// program is not ended by SIGXFSZ, and no part of the picture stays.
TEST(PictureWriteFailures, AFileSizeLimitBelowThePictureFailsTheRunCleanly)
{
    constexpr rlim_t kLimit = 16 * 1024;
    for (const Program program : kAllPrograms) {
        SCOPED_TRACE(NameOf(program));
        CTempFolder folder;
        const std::vector<std::string> scans = ThreeScans(folder.Path("scans"));
        const std::set<std::string> before = Names(folder.Path("scans"));

        StitchRun run;
        {
            const CFileSizeLimit limit(kLimit);
            run = Stitch(program, scans, "");
        }

        ExpectOneFailure(program, run, "File too large");
        EXPECT_EQ(Names(folder.Path("scans")), before);
    }
    // The limit is below the picture's size: without it the picture is written.
    CTempFolder folder;
    const StitchRun run = Stitch(Program::MorvStitch, ThreeScans(folder.Path("scans")), "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(fs::file_size(folder.Path("scans/" + kPicture)), kLimit);
}

// The scans' folder renamed while the picture is being written into it: the run
// fails, and the folder, wherever it went, holds nothing of the picture.
TEST(PictureWriteFailures, AFolderMovedDuringTheStitchIsLeftWithNothingOfIt)
{
    for (const Program program : kAllPrograms) {
        SCOPED_TRACE(NameOf(program));
        CTempFolder folder;
        const std::string scansFolder = folder.Path("scans"), moved = folder.Path("moved");
        const std::vector<std::string> scans = ThreeScans(scansFolder);
        const std::set<std::string> before = Names(scansFolder);

        SignalOnCue signal;
        signal.cue = [&] { return WritesPictureInto(signal.pid, scansFolder); };
        signal.whileStopped = [&] { fs::rename(scansFolder, moved); };
        const StitchRun run = Stitch(program, scans, "", &signal);

        ASSERT_TRUE(signal.sent) << "the program ended, with " << run.exitCode << ", before it began the picture";
        ExpectOneFailure(program, run, "");
        EXPECT_EQ(Names(moved), before);
        EXPECT_FALSE(fs::exists(scansFolder));
    }
}

}  // namespace
