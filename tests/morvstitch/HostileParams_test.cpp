// morvstitch beside a params.txt that is hostile: settings out of their range, or a
// file that is no settings file at all. A clear error, and nothing written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HostileRun.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// How params.txt is put beside the program: as text, as a named pipe, as a link to /dev/zero, or
// as a file too large to be read.
enum class ParamsKind { Text, Fifo, LinkToZero, Oversized };

struct ParamsCase {
    const char* what;
    ParamsKind kind;
    const char* text;
    // A "{params}" in this text is replaced by the path of the params.txt beside the program
    // before the run's errors are searched for it.
    const char* message;  // after "morvstitch: "
};

// Writes the case's params.txt at path; the program reads the file beside it, so this is the only
// thing that differs from case to case.
void PlaceParams(const ParamsCase& c, const std::string& path)
{
    switch (c.kind) {
    case ParamsKind::Text:
        std::ofstream(path) << c.text;
        break;
    case ParamsKind::Fifo:
        // A named pipe with no writer: a reader that opened it as an ordinary file would wait, so
        // the run must refuse it as not a regular file.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case ParamsKind::LinkToZero:
        // The link leads to a device that never ends; the run must refuse it instead of reading
        // on.
        fs::create_symlink("/dev/zero", path);
        break;
    case ParamsKind::Oversized:
        // 2 << 20 is 2097152 characters, over the 1 MB the message names, followed by a valid
        // setting line, so the size is the only fault.
        std::ofstream(path) << std::string(2 << 20, '#') << "\nrender_scale 1\n";
        break;
    }
}

class HostileParams : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(HostileParams, AreAnErrorNamingTheSettingOrFileAndWriteNothing)
{
    const ParamsCase& c = GetParam();
    CTempFolder app, scans, logs;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kMorvStitch, program);
    PlaceParams(c, app.Path("params.txt"));
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    // Both folders are captured before the run, so a file written beside the scans or beside the
    // program fails the test.
    const FolderState scansBefore = FolderState::Of(scans.path().string());
    const FolderState appBefore = FolderState::Of(app.path().string());

    const ProgramRun run = RunProgram({program, set.PiecePaths()[0], set.PiecePaths()[1]}, logs.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    std::string message = c.message;
    // "{params}" is 8 characters long, which is the length replaced below.
    const std::string::size_type token = message.find("{params}");
    if (token != std::string::npos)
        message.replace(token, 8, app.Path("params.txt"));
    EXPECT_NE(run.err.find("morvstitch: " + message), std::string::npos) << run.err;
    // A failed run prints no picture path on standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderState::Of(scans.path().string()), scansBefore);
    EXPECT_EQ(FolderState::Of(app.path().string()), appBefore);
}

// Each number case lies outside the range its message names, such as sift_skipLevels -1 against 0
// to 8, or is nan or inf, which no range holds.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileParams,
    ::testing::Values(
        ParamsCase{"SkipLevelsBelowThePyramid", ParamsKind::Text, "sift_skipLevels -1\n",
                   "the setting sift_skipLevels is \"-1\"; it must be a number from 0 to 8"},
        ParamsCase{"EndlessSampling", ParamsKind::Text, "ransac_maxIterations 2147483647\n",
                   "the setting ransac_maxIterations is \"2147483647\"; it must be a number from 1 to 1000000"},
        ParamsCase{"DampingNotANumber", ParamsKind::Text, "bundle_lambda0 nan\n",
                   "the setting bundle_lambda0 is \"nan\"; it must be a number from 0 to 1e+30"},
        ParamsCase{"OnePixelBlocks", ParamsKind::Text, "render_blending multiband\nrender_blockSize 1\n",
                   "the setting render_blockSize is \"1\"; it must be a number from 64 to 65536"},
        ParamsCase{"InfiniteScale", ParamsKind::Text, "render_scale inf\n",
                   "the setting render_scale is \"inf\"; it must be a number from 0.001 to 100"},
        // {params} stands for the file beside the program.
        ParamsCase{"Fifo", ParamsKind::Fifo, "", "CParameter::ReadParamFile -- {params} is not a regular file"},
        ParamsCase{"LinkToDevZero", ParamsKind::LinkToZero, "",
                   "CParameter::ReadParamFile -- {params} is not a regular file"},
        ParamsCase{"TwoMegabytes", ParamsKind::Oversized, "",
                   "CParameter::ReadParamFile -- {params} holds more than 1 MB"}),
    [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.what); });

}  // namespace
