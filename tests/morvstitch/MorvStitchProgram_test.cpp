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
#include "StitchedFiles.h"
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
    scangen::ScanSetOptions options;
};

void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }

// A set of `pieces` pieces of rows x cols; plain: placement and compression only.
scangen::ScanSetOptions Scans(int pieces, int rows, int cols, scangen::Layout layout, scangen::SceneKind scene,
                              double maxRotation, bool plain, unsigned seed)
{
    scangen::ScanSetOptions o;
    o.pieces = pieces;
    o.pieceRows = rows;
    o.pieceCols = cols;
    o.layout = layout;
    o.scene = scene;
    o.maxRotation = maxRotation;
    o.seed = seed;
    if (plain)
        o.MakePlain();
    return o;
}

scangen::ScanSetOptions Turned(scangen::ScanSetOptions o, std::vector<int> turns)
{
    o.pieceTurns = std::move(turns);
    return o;
}

scangen::ScanSetOptions Drifting(scangen::ScanSetOptions o, double drift)
{
    o.maxScaleChange = 0.0;
    o.scaleDrift = drift;
    return o;
}

scangen::ScanSetOptions GridOf(scangen::ScanSetOptions o, int columns, double overlap)
{
    o.gridColumns = columns;
    o.overlap = overlap;
    return o;
}



bool IsPlain(const scangen::ScanSetOptions& o) { return o.noise == 0 && o.maxBrightness == 0 && o.maxContrast == 0; }

class StitchQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(StitchQuality, AgreesWithTheSourceWithoutSeams)
{
    const QualityCase& c = GetParam();
    CTempFolder folder;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), c.options);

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
    if (IsPlain(c.options)) {
        EXPECT_GE(q.stitchedPsnr, 30.0);
    }
    EXPECT_GE(q.stitchedPsnr, q.ceilingPsnr - 0.5);
    std::printf("%s: %zu matches, rms %.3f px, seams %.3f px (at most %.3f), PSNR %.2f dB (true placement %.2f dB)\n",
                c.name, alignment.inliers.size(), alignment.rms, seam.rms, seam.largest, q.stitchedPsnr, q.ceilingPsnr);
}

using scangen::Layout;
using scangen::SceneKind;

INSTANTIATE_TEST_SUITE_P(
    GeneratedScans, StitchQuality,
    ::testing::Values(
        QualityCase{"TwoPlain", Scans(2, 300, 400, Layout::Row, SceneKind::Landscape, 3.0, true, 11)},
        QualityCase{"ThreePlain", Scans(3, 300, 400, Layout::Row, SceneKind::Landscape, 3.0, true, 12)},
        QualityCase{"FourGridPlain", Scans(4, 300, 400, Layout::Grid, SceneKind::Landscape, 3.0, true, 16)},
        QualityCase{"ThreeHandHeld", Scans(3, 300, 400, Layout::Row, SceneKind::Landscape, 3.0, false, 13)},
        QualityCase{"FourGridHandHeld", Scans(4, 300, 400, Layout::Grid, SceneKind::Landscape, 3.0, false, 14)},
        // A printed page, swept down the page and turned further than a steady hand;
        // its text needs pieces large enough to be legible.
        QualityCase{"ThreeColumnTurnedPage", Scans(3, 600, 800, Layout::Column, SceneKind::Page, 10.0, false, 15)},
        // Strips swept both ways: the middle one bottom to top.
        QualityCase{"MiddleStripSweptBack",
                    Turned(Scans(3, 800, 300, Layout::Row, SceneKind::Landscape, 3.0, false, 31), {0, 180, 0})},
        // The scanner turned a quarter for one scan, in a row, a column and a grid.
        QualityCase{"RowWithAQuarterTurn",
                    Turned(Scans(3, 300, 400, Layout::Row, SceneKind::Landscape, 3.0, false, 32), {0, 90, 0})},
        QualityCase{"RowWithAThreeQuarterTurn",
                    Turned(Scans(3, 300, 400, Layout::Row, SceneKind::Landscape, 3.0, false, 39), {0, 0, 270})},
        QualityCase{"ColumnSweptBackInTheMiddle",
                    Turned(Scans(3, 300, 400, Layout::Column, SceneKind::Landscape, 3.0, false, 40), {0, 180, 0})},
        QualityCase{"ColumnWithAQuarterTurn",
                    Turned(Scans(3, 300, 400, Layout::Column, SceneKind::Landscape, 3.0, false, 41), {90, 0, 0})},
        QualityCase{"ColumnWithAThreeQuarterTurn",
                    Turned(Scans(3, 300, 400, Layout::Column, SceneKind::Landscape, 3.0, false, 33), {0, 0, 270})},
        QualityCase{"GridTurnedEveryWay",
                    Turned(Scans(4, 300, 400, Layout::Grid, SceneKind::Landscape, 3.0, false, 34), {0, 90, 180, 270})},
        // Small tiles and little texture give pairs of few matches, nearly all of
        // them consistent: each pair must join all the same.
        QualityCase{"GridOfNine", Scans(9, 300, 400, Layout::Grid, SceneKind::Landscape, 3.0, false, 35)},
        QualityCase{"PageInThreeRowsOfTwo",
                    GridOf(Scans(6, 450, 600, Layout::Grid, SceneKind::Page, 3.0, false, 37), 2, 0.25)},
        QualityCase{"StarField", Scans(3, 600, 800, Layout::Row, SceneKind::StarField, 3.0, false, 36)},
        // Strips that grow steadily, the last three percent larger than the first.
        QualityCase{"ScaleDriftingStrips",
                    Drifting(Scans(4, 900, 300, Layout::Row, SceneKind::Landscape, 3.0, false, 38), 0.03)},
        // Tall strips side by side across a wide picture, a quarter of each shared.
        QualityCase{"TallStripsSideBySide",
                    GridOf(Scans(6, 1400, 500, Layout::Row, SceneKind::Landscape, 3.0, false, 39), 0, 0.25)}),
    [](const ::testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.name); });

// Long strips of a snowy slope: a few dozen matches a pair, nearly all consistent.
// Every strip must join; the judge's own feature matching finds too little on snow
// to tie the picture to its source, so the picture's extent shows what was joined.
TEST(MorvStitchProgram, LowTextureStripsAreAllJoined)
{
    CTempFolder folder;
    scangen::ScanSetOptions options = Scans(3, 2000, 600, Layout::Row, SceneKind::Snowfield, 3.0, false, 50);
    options.overlap = 0.25;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths()), folder.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("insufficient_overlap"), std::string::npos) << run.err;
    ZMR::CImage<float> stitched;
    ReadJPEG(stitched, Trimmed(run.out));
    // Two strips of three would cover no more than 1050 columns.
    EXPECT_NEAR(stitched.nCols(), set.sourceCols, 0.04 * set.sourceCols);
    EXPECT_NEAR(stitched.nRows(), set.sourceRows, 0.04 * set.sourceRows);
}

struct StrangerCase {
    const char* name;
    SceneKind scene;
    bool alike;  // the stranger is of the scan's own kind
    int rows, cols;
};

void PrintTo(const StrangerCase& c, std::ostream* os) { *os << c.name; }

class Strangers : public ::testing::TestWithParam<StrangerCase> {};

TEST_P(Strangers, DoNotOverlap)
{
    const StrangerCase& c = GetParam();
    CTempFolder folder;
    scangen::ScanSetOptions options;
    options.pieces = 1;
    options.unrelated = 1;
    options.scene = c.scene;
    options.unrelatedAlike = c.alike;
    options.pieceRows = c.rows;
    options.pieceCols = c.cols;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), options);
    std::vector<std::string> scans = set.PiecePaths();
    scans.push_back(set.UnrelatedPaths().front());

    const ProgramRun run = RunProgram(Command(scans), folder.path().string());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("no_overlap"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(StitchedFiles(folder.path().string()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Strangers,
    ::testing::Values(StrangerCase{"PhotoAndPage", SceneKind::Landscape, false, 300, 400},
                      StrangerCase{"TwoPhotos", SceneKind::Landscape, true, 300, 400},
                      StrangerCase{"TwoPagesInOneType", SceneKind::Page, true, 600, 800},
                      StrangerCase{"TwoPrintsOfOnePattern", SceneKind::Pattern, true, 300, 400},
                      StrangerCase{"TwoStarFields", SceneKind::StarField, true, 300, 400}),
    [](const ::testing::TestParamInfo<StrangerCase>& info) { return std::string(info.param.name); });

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

// With "writeToFile" on, a run leaves its finished cameras in the results folder,
// which every run shares. A later set of as many scans of the same size must get
// cameras of its own, not the earlier set's.
TEST(MorvStitchProgram, AnEarlierSetsCamerasAreNotTakenForANewSet)
{
    CTempFolder app, first, second;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kProgram, program);
    const std::string shipped = ReadWhole((fs::path(kProgram).parent_path() / "params.txt").string());
    std::ofstream(app.Path("params.txt")) << shipped << "\nlogType 1\nwriteToFile 1\nresultsDir " << app.Path("out")
                                          << "\n";
    const std::string results = app.Path("out") + "\\results\\";
    scangen::ScanSetOptions options;
    options.seed = 61;
    const scangen::ScanSet earlier = scangen::MakeScanSet(first.path().string(), options);
    options.seed = 62;
    const scangen::ScanSet set = scangen::MakeScanSet(second.path().string(), options);
    ASSERT_EQ(RunProgram(Command(earlier.PiecePaths(), program), first.path().string()).exitCode, 0);
    ASSERT_TRUE(fs::exists(results + "bundle\\cameras\\cameras.txt"));

    const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), second.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadWhole(results + "log.txt");
    EXPECT_NE(log.find("cameras.txt does not fit the images of this run; ignored"), std::string::npos) << log;
    const std::string picture = Trimmed(run.out);
    const stitchcheck::Alignment alignment =
        stitchcheck::Align(stitchcheck::MatchToSource(picture, set.PathOf(set.sourceFile)));
    ASSERT_GE(alignment.inliers.size(), 50u);
    const std::vector<stitchcheck::Alignment> pieces = stitchcheck::PieceFits(alignment, set);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        ASSERT_GE(pieces[i].inliers.size(), 20u) << "piece " << i;
    EXPECT_LT(stitchcheck::MeasureSeams(pieces, set).rms, 1.0);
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
    EXPECT_EQ(shown.front(), 7);  // the first of two scans' features: half of one stage of seven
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

// A params.txt value that a number is read from although it says more is named to
// the person, once, and read as it always was: the run goes on, and its picture is
// the one the plain numbers give.
TEST(MorvStitchProgram, ParamsValuesThatAreNotPlainNumbersAreNamedAndReadAsBefore)
{
    CTempFolder scans, logs;
    scangen::ScanSetOptions options;
    options.pieces = 2;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);
    const struct {
        const char* params;
        std::vector<std::string> named;
    } runs[] = {
        {"maxMemory 160MB\nthreads 2ms // two\nrender_renderEachImage no\n",
         {"morvstitch: params.txt: maxMemory \"160MB\" is not a plain number; it is read as 160\n",
          "morvstitch: params.txt: threads \"2ms\" is not a plain number; it is read as 2\n",
          "morvstitch: params.txt: render_renderEachImage \"no\" is not a plain number; it is read as 0 (off)\n"}},
        {"maxMemory 160\nthreads 2\nrender_renderEachImage 0\n", {}},
    };
    std::vector<std::string> pictures;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.params);
        CTempFolder app;
        const std::string program = app.Path("morvstitch");
        fs::copy_file(kProgram, program);
        std::ofstream(app.Path("params.txt")) << r.params;
        const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), logs.path().string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const std::string& line : r.named) {
            const std::string::size_type at = run.err.find(line);
            EXPECT_NE(at, std::string::npos) << run.err;
            EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "named twice: " << run.err;
        }
        EXPECT_EQ(run.err.find("not a plain number") != std::string::npos, !r.named.empty()) << run.err;
        pictures.push_back(ReadWhole(Trimmed(run.out)));
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the two runs read different numbers";
}

// The debug renders draw every cameras file the adjustment leaves: after each placed
// scan and at each iteration, each a picture of the scans placed so far.
TEST(MorvStitchProgram, DebugRendersDrawEveryCamerasFile)
{
    CTempFolder app, scans;
    const std::string program = app.Path("morvstitch");
    fs::copy_file(kProgram, program);
    const std::string results = app.Path("out") + "\\results\\";
    std::ofstream(app.Path("params.txt")) << "logType 1\nresultsDir " << app.Path("out")
                                          << "\nwriteToFile 1\nrender_renderEachImage 1\nrender_renderEachIteration 1\n";
    scangen::ScanSetOptions options;
    options.pieces = 3;
    const scangen::ScanSet set = scangen::MakeScanSet(scans.path().string(), options);

    const ProgramRun run = RunProgram(Command(set.PiecePaths(), program), scans.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadWhole(results + "log.txt");
    EXPECT_EQ(log.find("Skipping"), std::string::npos) << log;
    ZMR::CImage<float> two, three, iteration;
    ReadJPEG(two, results + "bundle\\cameras\\cameras002.jpg");
    ReadJPEG(three, results + "bundle\\cameras\\cameras003.jpg");
    ReadJPEG(iteration, results + "bundle\\iteration\\002_00.jpg");
    ASSERT_GT(two.nCols(), 0);
    ASSERT_GT(iteration.nCols(), 0);
    // A row of scans: the third placed makes the picture wider, not taller.
    EXPECT_GT(three.nCols(), two.nCols() + set.pieces[0].cols / 4);
    EXPECT_NEAR(three.nRows(), two.nRows(), 0.1 * two.nRows());
    ZMR::CImage<float> stitched;
    ReadJPEG(stitched, Trimmed(run.out));
    // The picture's scans are those three, moved by the last judgement of the layout
    // by a fraction of a pixel at most.
    EXPECT_NEAR(three.nCols(), stitched.nCols(), 3);
    EXPECT_NEAR(three.nRows(), stitched.nRows(), 3);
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
