// morvstitch writing its results beside scans in a folder others can write to: links
// planted where its results go are refused, never written through; nothing of the
// person's elsewhere is created, changed or widened.

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostileRun.h"
#include "JpegFile.h"
#include "PpmFile.h"
#include "ScanSet.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct LinkCase {
    const char* what;
    const char* settings;  // besides the log and the results beside the scans
    const char* planted;   // the link's name in the scans folder
    bool toFolder;         // the link leads to a folder, else to a file
    const char* note;      // after "morvstitch: <scans>/<planted>", or empty
};

class PlantedLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinks, AreRefusedAndNothingIsWrittenThroughThem)
{
    const LinkCase& c = GetParam();
    CTempFolder app, scans, elsewhere, logs;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kMorvStitch, program);
    std::ofstream(app.Path("params.txt")) << "logType 1\nresultsLoc 1\n" << c.settings;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    std::ofstream(elsewhere.Path("precious.txt")) << "precious";
    fs::create_directory(elsewhere.Path("private"));
    fs::permissions(elsewhere.Path("private"), fs::perms::owner_all);
    const std::string link = scans.Path(c.planted);
    fs::create_symlink(elsewhere.Path(c.toFolder ? "private" : "precious.txt"), link);
    const FolderState before = FolderState::Of(elsewhere.path().string());

    const ProgramRun run = RunProgram({program, set.PiecePaths()[0], set.PiecePaths()[1]}, logs.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Trimmed(run.out))) << run.out;
    EXPECT_EQ(FolderState::Of(elsewhere.path().string()), before);
    EXPECT_TRUE(fs::is_symlink(link));
    if (*c.note) {
        EXPECT_NE(run.err.find("morvstitch: " + link + c.note), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, PlantedLinks,
    ::testing::Values(
        LinkCase{"LogFile", "", "results\\log.txt", false, " is a link; nothing is written through it; the log is not written"},
        LinkCase{"ResultsFolder", "", "results\\", true, " is a link; nothing is written through it; the log is not written"},
        LinkCase{"Drawing", "mmatch_drawInterestPoints 1\n", "results\\000ip.jpg", false, ""},
        LinkCase{"DescriptorFolder", "sift_dumpDescriptors 1\n", "results\\sift", true, ""},
        LinkCase{"CamerasFile", "writeToFile 1\n", "results\\bundle\\cameras\\cameras002.txt", false, ""},
        LinkCase{"BandFile", "render_blending multiband\n", "results\\imfilen1", false, ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.what); });

// The blending's band files of a run that was killed are removed by the next run
// that blends there; one that a running process holds stays.
TEST(HostileFolders, LeftoverBandFilesAreRemovedUnlessARunningProcessHoldsThem)
{
    CTempFolder app, scans, logs;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kMorvStitch, program);
    std::ofstream(app.Path("params.txt")) << "resultsLoc 1\nrender_blending multiband\n";
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    const std::string leftover = scans.Path("results\\imfilen7"), held = scans.Path("results\\imfilen8"),
                      notOurNaming = scans.Path("results\\imfilen9x");
    for (const std::string& path : {leftover, held, notOurNaming})
        std::ofstream(path) << "band";
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const ProgramRun run = RunProgram({program, set.PiecePaths()[0], set.PiecePaths()[1]}, logs.path().string());
    ::close(holder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(notOurNaming));
}

// Two signals while the blending has its band files out (Ctrl-C twice; a hang-up, or
// Ctrl-\, and then SIGTERM): the second ends the run at once, with the status a shell
// reports for death by the first, and takes the run's temporary files with it.
TEST(HostileFolders, ASecondSignalLeavesNoTemporaryFilesBehind)
{
    const struct {
        int first, second;
    } cases[] = {{SIGINT, SIGTERM}, {SIGHUP, SIGTERM}, {SIGQUIT, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
        CTempFolder app, scans;
        const std::string program = app.Path("morvstitch");
        fs::copy_file(kMorvStitch, program);
        std::ofstream(app.Path("params.txt")) << "resultsLoc 1\nrender_blending multiband\nrender_blockSize 64\n";
        scangen::ScanSetOptions options;
        options.pieces = 2;
        const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
        const FolderState before = FolderState::Of(scans.path().string());

        const ProgramRun run = RunProgramAndSignalOnCue(
            {program, "--verbose", set.PiecePaths()[0], set.PiecePaths()[1]}, "[ Block 2 of", {c.first, c.second});
        EXPECT_EQ(run.exitCode, 128 + c.first) << run.err;
        EXPECT_FALSE(run.endedBySignal);
        EXPECT_NE(run.err.find("morvstitch: stopped"), std::string::npos) << run.err;
        EXPECT_EQ(FolderState::Of(scans.path().string()), before);
    }
}

// The picture of PPM scans is a JPEG and is named so; a name as long as a folder
// takes is no trouble for the temporary file it is written under first.
TEST(HostileFolders, PictureNamesFitThePicture)
{
    CTempFolder scans, logs;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    const std::string longStem(116, 'n');
    const std::string pairs[][2] = {{"a.ppm", "b.ppm"}, {longStem + "1.jpg", longStem + "2.jpg"}};
    for (const auto& names : pairs) {
        SCOPED_TRACE(names[0]);
        std::vector<std::string> paths;
        for (int k = 0; k < 2; ++k) {
            ZMR::CImage<unsigned char> pixels;
            ReadJPEG(pixels, set.PiecePaths()[k]);
            paths.push_back(scans.Path(names[k]));
            if (fs::path(names[k]).extension() == ".ppm")
                WritePPM(pixels, paths.back());
            else
                fs::copy_file(set.PiecePaths()[k], paths.back());
        }
        const ProgramRun run = RunProgram({kMorvStitch, paths[0], paths[1]}, logs.path().string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string picture = Trimmed(run.out);
        EXPECT_EQ(fs::path(picture).extension(), ".jpg");
        ZMR::CImage<unsigned char> read;
        ReadJPEG(read, picture);
        EXPECT_GT(read.nRows(), 0);
    }
}

// A folder where the picture should go fails the run before any work is done.
TEST(HostileFolders, AnOutputThatCannotBeWrittenFailsBeforeTheStitch)
{
    CTempFolder scans, logs;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    fs::create_directory(scans.Path("Stitchscan_01-scan_02.jpg"));
    const ProgramRun run = RunProgram({kMorvStitch, set.PiecePaths()[0], set.PiecePaths()[1]}, logs.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Stitchscan_01-scan_02.jpg is not a file; it is not replaced"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("progress"), std::string::npos) << run.err;
}

}  // namespace
