// morvstitch end to end: generated scan sets in, a picture (or a clear refusal) out.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "JpegFile.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchCheck.h"
#include "StitchedPictureHeader.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = MORVSTITCH_PROGRAM;

std::vector<std::string> Command(const std::vector<std::string>& scans, const std::string& program = kProgram)
{
    std::vector<std::string> args = {program};
    args.insert(args.end(), scans.begin(), scans.end());
    return args;
}

// Files whose name starts with "Stitch", and leftovers of a write, in the folder.
std::vector<std::string> StitchedFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Stitch", 0) == 0 || name.rfind(".Stitch", 0) == 0)
            found.push_back(name);
    }
    return found;
}

struct Density {
    int unit = -1, x = -1, y = -1;
};

Density JfifDensityOf(const std::string& path)
{
    Density d;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return d;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.saw_JFIF_marker)
        d = {cinfo.density_unit, cinfo.X_density, cinfo.Y_density};
    else
        d = {1, 300, 300};
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return d;
}

struct QualityCase {
    const char* name;
    int pieces;
    int rows, cols;
    scangen::Layout layout;
    scangen::SceneKind scene;
    double maxRotation;
    bool plain;  // placement and compression only
    unsigned seed;
};

class StitchQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(StitchQuality, AgreesWithTheSourceWithoutSeams)
{
    const QualityCase& c = GetParam();
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = c.pieces;
    options.pieceRows = c.rows;
    options.pieceCols = c.cols;
    options.layout = c.layout;
    options.scene = c.scene;
    options.maxRotation = c.maxRotation;
    options.seed = c.seed;
    if (c.plain)
        options.MakePlain();
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths()), folder.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string picture = Trimmed(run.out);
    const std::vector<std::string> sorted = set.PiecePaths();
    EXPECT_EQ(picture, folder.Path("Stitchscan_01-" + fs::path(sorted.back()).filename().string()));
    EXPECT_EQ(run.err.find("insufficient_overlap"), std::string::npos) << run.err;

    // The header the program writes, with the first scan's density (the scale is 1).
    const StitchedPictureHeader header = ReadStitchedPictureHeader(picture);
    ASSERT_TRUE(header.wellFormed) << header.problem;
    const Density first = JfifDensityOf(sorted.front());
    EXPECT_EQ(header.densityUnit, first.unit);
    EXPECT_EQ(header.xDensity, first.x);
    EXPECT_EQ(header.yDensity, first.y);
    ZMR::CImage<float> stitched;
    ReadJPEG(stitched, picture);
    EXPECT_EQ(header.pixelWidth, stitched.nCols());
    EXPECT_EQ(header.pixelHeight, stitched.nRows());

    const stitchcheck::Alignment alignment =
        stitchcheck::Align(stitchcheck::MatchToSource(picture, set.PathOf(set.sourceFile)));
    ASSERT_GE(alignment.inliers.size(), 50u) << "too few features tie the picture to its source";
    EXPECT_LT(alignment.rms, 1.0);
    const std::vector<stitchcheck::Alignment> pieces = stitchcheck::PieceFits(alignment, set);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        ASSERT_GE(pieces[i].inliers.size(), 20u) << "piece " << i << " has too few features of its own to judge";
    const stitchcheck::SeamOffset seam = stitchcheck::MeasureSeams(pieces, set);
    EXPECT_LT(seam.rms, 1.0);

    const stitchcheck::Quality q = stitchcheck::MeasureQuality(set, stitched, alignment.sourceToStitched);
    EXPECT_GT(q.pixels, stitched.nRows() * stitched.nCols() / 2);
    if (c.plain) {
        EXPECT_GE(q.stitchedPsnr, 30.0);
    }
    EXPECT_GE(q.stitchedPsnr, q.ceilingPsnr - 1.5);
    std::printf("%s: %zu matches, rms %.3f px, seams %.3f px (at most %.3f), PSNR %.2f dB (true placement %.2f dB)\n",
                c.name, alignment.inliers.size(), alignment.rms, seam.rms, seam.largest, q.stitchedPsnr, q.ceilingPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    GeneratedScans, StitchQuality,
    ::testing::Values(
        QualityCase{"TwoPlain", 2, 300, 400, scangen::Layout::Row, scangen::SceneKind::Landscape, 3.0, true, 11},
        QualityCase{"ThreePlain", 3, 300, 400, scangen::Layout::Row, scangen::SceneKind::Landscape, 3.0, true, 12},
        QualityCase{"FourGridPlain", 4, 300, 400, scangen::Layout::Grid, scangen::SceneKind::Landscape, 3.0, true, 16},
        QualityCase{"ThreeHandHeld", 3, 300, 400, scangen::Layout::Row, scangen::SceneKind::Landscape, 3.0, false, 13},
        QualityCase{"FourGridHandHeld", 4, 300, 400, scangen::Layout::Grid, scangen::SceneKind::Landscape, 3.0, false, 14},
        // A printed page, swept down the page and turned further than a steady hand;
        // its text needs pieces large enough to be legible.
        QualityCase{"ThreeColumnTurnedPage", 3, 600, 800, scangen::Layout::Column, scangen::SceneKind::Page, 10.0, false, 15}),
    [](const ::testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.name); });

TEST(MorvStitchProgram, UnrelatedPicturesDoNotOverlap)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 1;
    options.unrelated = 1;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    std::vector<std::string> scans = set.PiecePaths();
    scans.push_back(set.UnrelatedPaths().front());

    const ProgramRun run = RunProgram(Command(scans), folder.path().string());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("no_overlap"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
}

TEST(MorvStitchProgram, AScanThatOverlapsNothingIsLeftOutWithAWarning)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    options.unrelated = 1;
    options.seed = 21;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    std::vector<std::string> scans = set.PiecePaths();
    scans.push_back(set.UnrelatedPaths().front());

    const ProgramRun run = RunProgram(Command(scans), folder.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("insufficient_overlap"), std::string::npos) << run.err;
    const std::string picture = Trimmed(run.out);
    EXPECT_EQ(picture, folder.Path("Stitchscan_01-unrelated_01.jpg"));
    // The three related scans are in the picture, each with features of its own.
    const stitchcheck::Alignment alignment =
        stitchcheck::Align(stitchcheck::MatchToSource(picture, set.PathOf(set.sourceFile)));
    ASSERT_GE(alignment.inliers.size(), 50u);
    const std::vector<stitchcheck::Alignment> pieces = stitchcheck::PieceFits(alignment, set);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        EXPECT_GE(pieces[i].inliers.size(), 20u) << "piece " << i;
    // And they lie as well as they do without the stranger: its matches shift the
    // verification's samples, which once left wrong matches a few pixels off in the
    // tracks and one scan turned by half a degree.
    const stitchcheck::SeamOffset seam = stitchcheck::MeasureSeams(pieces, set);
    EXPECT_LT(seam.rms, 1.0);
    ZMR::CImage<float> stitched;
    ReadJPEG(stitched, picture);
    const stitchcheck::Quality q = stitchcheck::MeasureQuality(set, stitched, alignment.sourceToStitched);
    EXPECT_GE(q.stitchedPsnr, q.ceilingPsnr - 1.5);
    std::printf("seams %.3f px (at most %.3f), PSNR %.2f dB (true placement %.2f dB)\n", seam.rms, seam.largest,
                q.stitchedPsnr, q.ceilingPsnr);
}

TEST(MorvStitchProgram, ACorruptScanIsNamedInAClearError)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    const std::string broken = set.PiecePaths()[1];
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << "this was never a picture";

    const ProgramRun run = RunProgram(Command(set.PiecePaths()), folder.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("morvstitch: " + broken), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
}

TEST(MorvStitchProgram, CtrlCCancelsAndLeavesAnEarlierPictureAlone)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 3;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    const std::string earlier = folder.Path("Stitchscan_01-scan_03.jpg");
    std::ofstream(earlier) << "earlier picture";

    const ProgramRun run = RunProgramAndSignalOnCue(Command(set.PiecePaths()), "progress", SIGINT);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("morvstitch: canceled"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWhole(earlier), "earlier picture");
    EXPECT_EQ(StitchedFiles(folder.path().string()), std::vector<std::string>{"Stitchscan_01-scan_03.jpg"});
}

TEST(MorvStitchProgram, ReportsProgressAsPlainLinesNeverAbove100)
{
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    const ProgramRun run = RunProgram(Command(set.PiecePaths()), folder.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<int> shown;
    std::istringstream lines(run.err);
    std::string line;
    while (std::getline(lines, line)) {
        int percent = -1;
        if (std::sscanf(line.c_str(), "progress %d%%", &percent) == 1)
            shown.push_back(percent);
    }
    ASSERT_GE(shown.size(), 3u) << run.err;
    EXPECT_EQ(shown.front(), 9);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Without --verbose the engine's own log stays out of the way.
    EXPECT_EQ(run.err.find("Starting Match"), std::string::npos) << run.err;
}

TEST(MorvStitchProgram, ReadsParamsTxtBesideTheProgram)
{
    CTempFolder app, scans;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kProgram, program);
    const std::string results = app.Path("out") + "\\results\\";
    std::ofstream(app.Path("params.txt")) << "logType 1\nresultsDir " << app.Path("out") << "\nrender_renderEachImage 1\n";
    // A cameras file of the per-image renders that holds no cameras.
    std::ofstream(results + "bundle\\cameras\\cameras002.txt") << "not cameras\n";
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), scans.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_directory(results));
    const std::string log = ReadWhole(results + "log.txt");
    EXPECT_NE(log.find("App directory = " + app.Path("")), std::string::npos) << log;
    EXPECT_NE(log.find("Image directory = " + scans.Path("")), std::string::npos) << log;
    EXPECT_NE(log.find("Skipping the render of " + results + "bundle\\cameras\\cameras002.jpg: the cameras file "
                       "cannot be read"),
              std::string::npos)
        << log;
    // The program's own words still reach the person, not the log.
    EXPECT_NE(run.err.find("progress 100%"), std::string::npos) << run.err;
    EXPECT_EQ(log.find("progress"), std::string::npos);
    EXPECT_TRUE(fs::exists(Trimmed(run.out)));
}

// One camera record whose projection is known but whose parameters and matrices are
// missing: it reads as text, but nothing can be rendered with it.
std::string IncompleteCamerasFile()
{
    std::string camera = "rectilinear\n0\n\n0\n\n0\n\n0\n\n0\n\n0\n0\n";
    for (int matrix = 0; matrix < 9; ++matrix)
        camera += "0\n\n\n";
    return "2\n" + camera + "\n" + camera + "\n\n1\n2 \n1 1 \n\n";
}

TEST(MorvStitchProgram, DamagedCamerasFilesOfTheDebugRendersAreSkipped)
{
    CTempFolder app, scans;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kProgram, program);
    const std::string results = app.Path("out") + "\\results\\";
    std::ofstream(app.Path("params.txt")) << "logType 1\nresultsDir " << app.Path("out")
                                          << "\nrender_renderEachImage 1\nrender_renderEachIteration 1\n";
    std::ofstream(results + "bundle\\cameras\\cameras002.txt") << IncompleteCamerasFile();
    std::ofstream(results + "bundle\\iteration\\cameras002_it00.txt") << IncompleteCamerasFile();
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), scans.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Trimmed(run.out)));
    const std::string log = ReadWhole(results + "log.txt");
    for (const char* picture : {"bundle\\cameras\\cameras002.jpg", "bundle\\iteration\\002_00.jpg"})
        EXPECT_NE(log.find("Skipping the render of " + results + picture + ": the cameras file cannot be read"),
                  std::string::npos)
            << log;
}

TEST(MorvStitchProgram, ARunThatRendersNoPictureIsAnErrorAndWritesNothing)
{
    CTempFolder app, scans;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kProgram, program);
    std::ofstream(app.Path("params.txt")) << "render_blending nonsense\n";
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), app.path().string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("morvstitch: the stitch rendered no picture"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(scans.path().string()).empty());
}

TEST(MorvStitchProgram, RefusesBadUsageWithStatus64)
{
    CTempFolder folder;
    const std::string scan = folder.Path("a.jpg");
    std::ofstream(scan) << "x";
    for (const std::vector<std::string>& scans :
         {std::vector<std::string>{}, {scan}, {scan, folder.Path("missing.jpg")}, {scan, scan, "--bogus"}}) {
        const ProgramRun run = RunProgram(Command(scans), folder.path().string());
        EXPECT_EQ(run.exitCode, 64) << run.err;
        EXPECT_NE(run.err.find("Usage: morvstitch"), std::string::npos) << run.err;
    }
    const ProgramRun help = RunProgram(Command({"--help"}), folder.path().string());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: morvstitch", 0), 0u);
}

}  // namespace
