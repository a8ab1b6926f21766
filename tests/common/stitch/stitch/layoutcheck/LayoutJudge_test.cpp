// The judgement of a whole layout on made-up scans of one picture: a right layout stays
// whole and is fitted to where the scans truly lie; a scan laid tens of pixels off, or
// over scans whose pixels it does not share, is left out; and where the picture repeats
// over all of an overlap, so that a scan could as well sit a period away, it is left
// out wherever it sits. Each rule is tried on scans of one size side by side, on scans
// of differing sizes (one kept only at half size, as the matcher keeps a large scan),
// and with a scan fed in upside down.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EngineLog.h"
#include "EngineThreads.h"
#include "GrayPairSupport.h"
#include "LayoutJudge.h"
#include "LogTime.h"
#include "ScanPlacement.h"

namespace {

using namespace graypair;

constexpr int kRows = 240, kCols = 300;
constexpr float kPeriod = 48;
constexpr float kDegree = 3.14159265f / 180.0f;

// Soft spots of several sizes drawn once into a raster over the picture, read back
// between its pixels: the spots scene of the pairs' tests, fast enough for a picture
// of several scans.
class SpotRaster {
public:
    SpotRaster(unsigned seed, float top, float left, int rows, int cols)
        : m_top(top), m_left(left), m_rows(rows), m_cols(cols), m_values(static_cast<std::size_t>(rows) * cols, 128)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> row(0, rows), col(0, cols), size(2.5f, 6.0f), height(-90, 90);
        const int count = rows * cols / 256;
        for (int i = 0; i < count; ++i) {
            const float r = row(random), c = col(random), s = size(random), h = height(random);
            const int reach = static_cast<int>(4 * s) + 1;
            for (int y = std::max(0, static_cast<int>(r) - reach); y < std::min(rows, static_cast<int>(r) + reach); ++y)
                for (int x = std::max(0, static_cast<int>(c) - reach); x < std::min(cols, static_cast<int>(c) + reach);
                     ++x)
                    m_values[static_cast<std::size_t>(y) * cols + x] +=
                        h * std::exp(-((y - r) * (y - r) + (x - c) * (x - c)) / (2 * s * s));
        }
    }
    float operator()(float r, float c) const
    {
        const float y = std::min(std::max(r - m_top, 0.0f), m_rows - 1.001f);
        const float x = std::min(std::max(c - m_left, 0.0f), m_cols - 1.001f);
        const int y0 = static_cast<int>(y), x0 = static_cast<int>(x);
        const float fy = y - y0, fx = x - x0;
        const float* p = m_values.data() + static_cast<std::size_t>(y0) * m_cols + x0;
        return (1 - fy) * ((1 - fx) * p[0] + fx * p[1]) + fy * ((1 - fx) * p[m_cols] + fx * p[m_cols + 1]);
    }

private:
    float m_top, m_left;
    int m_rows, m_cols;
    std::vector<float> m_values;
};

// A motif of soft spots repeating every kPeriod both ways, each spot's nearest copies
// summed so that no cell has an edge: a scan resampling a cut spot would read edges a
// fraction of a pixel off.
Scene SmoothLattice()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0, kPeriod), size(2.5f, 5.0f), height(-90, 90);
    std::vector<std::array<float, 4>> motif;
    for (int i = 0; i < 12; ++i)
        motif.push_back({place(random), place(random), size(random), height(random)});
    return [motif](float r, float c) {
        float v = 128;
        for (const auto& m : motif) {
            const float dr = std::remainder(r - m[0], kPeriod), dc = std::remainder(c - m[1], kPeriod);
            v += m[3] * std::exp(-(dr * dr + dc * dc) / (2 * m[2] * m[2]));
        }
        return v;
    };
}

enum class Picture {
    Spots,              // nothing repeats
    RepeatingAbove,     // a pattern repeating every kPeriod over the top rows, spots below
    RepeatingRightPart,  // the pattern over the right part, spots on the left
    RepeatingLeftPart    // the pattern over the left part, spots on the right
};

// 0 up to `at`, 1 from 8 pixels past it: one picture blended into another.
float Blend(float at, float x)
{
    return std::min(std::max((x - at) / 8, 0.0f), 1.0f);
}

// The picture over `rows` rows and three scans' width, and some to spare round it.
Scene PictureOf(Picture picture, unsigned seed, int rows = kRows)
{
    const auto spots = std::make_shared<SpotRaster>(seed, -60, -60, rows + 120, 3 * kCols + 120);
    const Scene lattice = SmoothLattice();
    switch (picture) {
    case Picture::Spots:
        return [spots](float r, float c) { return (*spots)(r, c); };
    case Picture::RepeatingAbove:
        return [=](float r, float c) {
            const float w = Blend(142, r);
            return (1 - w) * lattice(r, c) + w * (*spots)(r, c);
        };
    case Picture::RepeatingRightPart:
        return [=](float r, float c) {
            const float w = Blend(392, c);
            return w * lattice(r, c) + (1 - w) * (*spots)(r, c);
        };
    case Picture::RepeatingLeftPart:
        return [=](float r, float c) {
            const float w = Blend(230, c);
            return (1 - w) * lattice(r, c) + w * (*spots)(r, c);
        };
    }
    return {};
}

ScanPlacement Turned(float degrees, float row, float col)
{
    return {std::cos(degrees * kDegree), std::sin(degrees * kDegree), row, col};
}

// One scan of a layout: its size, where it truly lies on the picture, and the
// block of full-size pixels its finest kept level averages.
struct ScanView {
    int rows, cols;
    ScanPlacement truth;
    int block = 1;
};

// A row of three, each over the next by 90 pixels.
const std::vector<ScanView> kRowOfThree{
    {kRows, kCols, Turned(0, 0, 0)}, {kRows, kCols, Turned(1, 6, 210)}, {kRows, kCols, Turned(-1.5f, -4, 420)}};
// A wide scan kept at half size over 85 of the first's 300 columns, and a narrow one
// turned 3 degrees over 75 of its own 220: a third of each overlap's smaller scan.
const std::vector<ScanView> kDifferingSizes{
    {kRows, kCols, Turned(0, 0, 0)}, {200, 420, Turned(1, 20, 215), 2}, {280, 220, Turned(-3, -20, 560)}};
// The middle scan fed in turned round.
const std::vector<ScanView> kUpsideDown{
    {kRows, kCols, Turned(0, 0, 0)}, {kRows, kCols, Turned(181, 249, 507)}, {kRows, kCols, Turned(-1.5f, -4, 420)}};
// A small scan wholly over the first, half of it where the picture repeats; only the
// first holds it.
const std::vector<ScanView> kStacked{
    {kRows, kCols, Turned(0, 0, 0)}, {180, 170, Turned(2, 40, 50)}, {kRows, kCols, Turned(-1.5f, -4, 240)}};

// The scene seen by a scan laid at `truth`, its finest level averaging blocks of `block`.
GrayPyramid ScanOf(const ScanView& view, const Scene& scene)
{
    GrayPyramid pyramid = Scan(view.rows, view.cols, scene, [&](float& r, float& c) {
        const float r0 = r, c0 = c;
        view.truth.Map(r0, c0, r, c);
    });
    for (int block = view.block; block > 1; block /= 2) {
        pyramid.erase(pyramid.begin());
        BuildGrayPyramid(pyramid);
    }
    return pyramid;
}

// A similarity camera that lays its scan where `onPicture` (scan pixels onto the
// picture's) says, the plane a thousandth of the picture's pixels.
CCamera CameraAt(const ScanView& view, const ScanPlacement& onPicture)
{
    const ScanPlacement toScan = onPicture.Inverse();  // picture (row, col) onto the scan's
    // In (x, y) = (column, row): image = [[a, -b], [b, a]] picture + (col, row).
    const float cx = (view.cols - 1) / 2.0f, cy = (view.rows - 1) / 2.0f;
    const float f = 1000 * toScan.Scale();
    CCamera camera;
    camera.Create("similarity", f, cx, cy, view.cols);
    camera.SetParam("rz", std::atan2(toScan.b, toScan.a));
    camera.SetParam("tx", (toScan.col - cx) / f);
    camera.SetParam("ty", (toScan.row - cy) / f);
    camera.UpdateParams();
    return camera;
}

// How far (pixels of scan `to`) the cameras lay scan `from`'s corners from where the
// truth lays them.
float WorstOff(const CCamera& from, const CCamera& to, const ScanView& viewFrom, const ScanView& viewTo)
{
    const ScanPlacement truth = PairMap(viewFrom.truth, viewTo.truth);
    float worst = 0;
    for (float row : {0.0f, viewFrom.rows - 1.0f})
        for (float col : {0.0f, viewFrom.cols - 1.0f}) {
            double plane[3], image[3];
            for (int i = 0; i < 3; ++i)
                plane[i] = from.m_Hinv(i, 0) * col + from.m_Hinv(i, 1) * row + from.m_Hinv(i, 2);
            for (int i = 0; i < 3; ++i)
                image[i] = to.m_H(i, 0) * plane[0] + to.m_H(i, 1) * plane[1] + to.m_H(i, 2) * plane[2];
            float r, c;
            truth.Map(row, col, r, c);
            worst = std::max(worst, static_cast<float>(std::hypot(image[1] / image[2] - r, image[0] / image[2] - c)));
        }
    return worst;
}

struct JudgeCase {
    const char* name;
    Picture picture;
    int scans;
    int moved;  // the scan whose camera is laid off, or -1
    float dRow, dCol;  // on the picture
    int stranger;  // the scan whose pixels are of another picture, or -1
    std::vector<int> included;  // after the judgement
    bool periodSeen = true;  // whether the matcher found the pattern's period
    const std::vector<ScanView>* layout = &kRowOfThree;
    // Its pair taken only on the judgement: the log says whether it stands.
    bool firstPairProvisional = false;
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class JudgeLayoutTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeLayoutTest, KeepsTheScansThatStand)
{
    const JudgeCase& c = GetParam();
    const Scene picture = PictureOf(c.picture, 7), other = PictureOf(Picture::Spots, 8);
    std::vector<GrayPyramid> grays;
    CameraSet layout;
    layout.m_included = CZMRArray<int>(c.scans);
    for (int i = 0; i < c.scans; ++i) {
        const ScanView& view = (*c.layout)[i];
        grays.push_back(ScanOf(view, Grain(i == c.stranger ? other : picture, 10 + i, 1.5f)));
        layout.m_cameras.push_back(CameraAt(view, i == c.moved ? view.truth.MovedBy(c.dRow, c.dCol) : view.truth));
        layout.m_included[i] = 1;
    }
    // The matcher finds the pattern's period in every scan it covers.
    std::vector<ScanRepeats> repeats(c.scans);
    if (c.picture != Picture::Spots && c.periodSeen)
        for (int i = 0; i < c.scans; ++i) {
            const ScanView& view = (*c.layout)[i];
            // The period in the scan's own pixels: the picture's, turned back by its turn.
            const float a = view.truth.a, b = view.truth.b;
            const float bottom = view.rows - 1.0f, right = view.cols - 1.0f;
            repeats[i].periods = {{a * kPeriod, b * kPeriod, 40, 0, bottom, 0, right},
                                  {-b * kPeriod, a * kPeriod, 40, 0, bottom, 0, right}};
        }
    const MatchCoords candidates;
    // Where the pair of the first two scans was taken on the judgement: one true match of it.
    std::vector<CMatrix<float>> points(c.scans);
    std::vector<std::vector<CMatrix<int>>> matches(c.scans, std::vector<CMatrix<int>>(c.scans));
    PairDoubts doubts(c.scans, std::vector<PairDoubt>(c.scans));
    if (c.firstPairProvisional) {
        const ScanPlacement truth = PairMap((*c.layout)[0].truth, (*c.layout)[1].truth);
        points[0].Create(2, 1), points[1].Create(2, 1);
        points[0](0, 0) = 120, points[0](1, 0) = 260;
        truth.Map(120, 260, points[1](0, 0), points[1](1, 0));
        matches[0][1].Create(2, 1);
        doubts[0][1].provisional = true;
    }

    testing::internal::CaptureStderr();
    const LayoutJudgement judgement =
        JudgeLayout(layout, LayoutEvidence{grays, repeats, candidates, points, matches, doubts});
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(judgement.judged);
    std::vector<int> included;
    for (int i = 0; i < c.scans; ++i)
        included.push_back(layout.m_included[i]);
    EXPECT_EQ(included, c.included);
    const int kept = static_cast<int>(std::count(c.included.begin(), c.included.end(), 1));
    EXPECT_EQ(judgement.kept, kept);
    // What stays is fitted to where it truly lies.
    for (int i = 1; i < c.scans; ++i) {
        if (!layout.m_included[i] || !layout.m_included[0])
            continue;
        const float off = WorstOff(layout.m_cameras[i], layout.m_cameras[0], (*c.layout)[i], (*c.layout)[0]);
        EXPECT_LT(off, 0.3f) << "scan " << i;
    }
    if (c.firstPairProvisional) {
        const bool stands = c.included[0] && c.included[1];
        EXPECT_NE(log.find(stands ? "Pair 0-1, left to the judgement, stands: its overlap agrees"
                                  : "Pair 0-1, left to the judgement, does not stand"),
                  std::string::npos);
    }
    if (HasFailure())
        std::printf("%s", log.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, JudgeLayoutTest,
    ::testing::Values(
        JudgeCase{"TwoScansRight", Picture::Spots, 2, -1, 0, 0, -1, {1, 1}},
        JudgeCase{"ThreeScansRight", Picture::Spots, 3, -1, 0, 0, -1, {1, 1, 1}},
        JudgeCase{"ThreeScansAPixelOrTwoOff", Picture::Spots, 3, 2, 1.5f, -1.0f, -1, {1, 1, 1}},
        JudgeCase{"LastScanTensOfPixelsOff", Picture::Spots, 3, 2, 0, 30, -1, {1, 1, 0}},
        // Nothing then joins the first scan to the last.
        JudgeCase{"MiddleScanTensOfPixelsOff", Picture::Spots, 3, 1, -25, 20, -1, {0, 0, 0}},
        JudgeCase{"TwoScansOfDifferentPictures", Picture::Spots, 2, -1, 0, 0, 1, {0, 0}},
        // The overlaps hold spots below the pattern: a period away falls short there.
        JudgeCase{"RepeatingPictureRight", Picture::RepeatingAbove, 3, -1, 0, 0, -1, {1, 1, 1}},
        JudgeCase{"RepeatingPictureAPeriodOff", Picture::RepeatingAbove, 3, 2, kPeriod, 0, -1, {1, 1, 0}},
        // The last overlap is all pattern: the last scan sits as well a period up or down.
        JudgeCase{"AllRepeatingOverlapRight", Picture::RepeatingRightPart, 3, -1, 0, 0, -1, {1, 1, 0}},
        JudgeCase{"AllRepeatingOverlapAPeriodOff", Picture::RepeatingRightPart, 3, 2, kPeriod, 0, -1, {1, 1, 0}}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// Each rule that leaves a scan out, and the right layouts kept whole, on scans of
// differing sizes and finest levels, and with a scan upside down.
std::vector<JudgeCase> RulesOn(const std::vector<ScanView>& layout)
{
    std::vector<JudgeCase> cases{
        {"ThreeScansRight", Picture::Spots, 3, -1, 0, 0, -1, {1, 1, 1}},
        {"LastScanTensOfPixelsOff", Picture::Spots, 3, 2, 0, 30, -1, {1, 1, 0}},
        {"MiddleScanTensOfPixelsOff", Picture::Spots, 3, 1, -25, 20, -1, {0, 0, 0}},
        {"LastScanOfAnotherPicture", Picture::Spots, 3, -1, 0, 0, 2, {1, 1, 0}},
        // A third of each overlap's smaller scan, over a picture that repeats above its
        // spots: no scan lies over most of another, a copy or not.
        {"RepeatingPictureRight", Picture::RepeatingAbove, 3, -1, 0, 0, -1, {1, 1, 1}},
        {"RepeatingPictureAPeriodOff", Picture::RepeatingAbove, 3, 2, kPeriod, 0, -1, {1, 1, 0}},
        {"AllRepeatingOverlapRight", Picture::RepeatingRightPart, 3, -1, 0, 0, -1, {1, 1, 0}},
        // Pinned on what repeats while much of the rest falls far short.
        {"RepeatingPictureAPeriodOffUnseen", Picture::RepeatingAbove, 3, 2, kPeriod, 0, -1, {1, 1, 0}, false},
    };
    for (JudgeCase& c : cases)
        c.layout = &layout;
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DifferingSizes, JudgeLayoutTest, ::testing::ValuesIn(RulesOn(kDifferingSizes)),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(UpsideDown, JudgeLayoutTest, ::testing::ValuesIn(RulesOn(kUpsideDown)),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// Pinned where every move by the period falls far short, a scan over most of another
// stays; laid over a part that repeats throughout, it may lie over a copy.
INSTANTIATE_TEST_SUITE_P(
    Stacked, JudgeLayoutTest,
    ::testing::Values(JudgeCase{"RepeatingPictureRight", Picture::RepeatingAbove, 3, -1, 0, 0, -1, {1, 1, 1}, true,
                                &kStacked},
                      JudgeCase{"StackedScanTensOfPixelsOff", Picture::RepeatingAbove, 3, 1, 0, 30, -1, {1, 0, 1},
                                true, &kStacked},
                      JudgeCase{"StackedOverWhatRepeats", Picture::RepeatingLeftPart, 3, -1, 0, 0, -1, {1, 0, 1}, true,
                                &kStacked}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    PairOnJudgement, JudgeLayoutTest,
    ::testing::Values(JudgeCase{"Stands", Picture::Spots, 2, -1, 0, 0, -1, {1, 1}, true, &kRowOfThree, true},
                      JudgeCase{"OfAnotherPicture", Picture::Spots, 2, -1, 0, 0, 1, {0, 0}, true, &kRowOfThree, true}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// Without a suspected period, the overlap pinned on its repeating part is no proof
// while much of the rest of its detail falls far short.
INSTANTIATE_TEST_SUITE_P(
    PeriodUnseen, JudgeLayoutTest,
    ::testing::Values(JudgeCase{"RepeatingPictureAPeriodOff", Picture::RepeatingAbove, 3, 2, kPeriod, 0, -1, {1, 1, 0},
                                false}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// Two rows of three over a pattern that repeats above and spots below, the last scan
// laid a period off: every overlap weighed at each period, a part found able to sit
// elsewhere, a scan left out and the rest fitted again. The same cameras and the same
// log, line for line, on one thread and on several.
TEST(JudgeLayout, TheSameOnOneThreadAndOnSeveral)
{
    const std::vector<ScanPlacement> truth{Turned(0, 0, 0),       Turned(1, 6, 210),    Turned(-1.5f, -4, 420),
                                           Turned(0.5f, 170, -3), Turned(-1, 172, 208), Turned(1.2f, 168, 418)};
    const Scene picture = PictureOf(Picture::RepeatingAbove, 7, 2 * kRows);
    std::vector<GrayPyramid> grays;
    for (std::size_t i = 0; i < truth.size(); ++i)
        grays.push_back(Scan(kRows, kCols, Grain(picture, 20 + static_cast<unsigned>(i), 1.5f),
                             [&](float& r, float& c) {
                                 const float r0 = r, c0 = c;
                                 truth[i].Map(r0, c0, r, c);
                             }));
    std::vector<ScanRepeats> repeats(truth.size());
    for (ScanRepeats& r : repeats)
        r.periods = {{kPeriod, 0, 40, 0, kRows - 1, 0, kCols - 1}, {0, kPeriod, 40, 0, kRows - 1, 0, kCols - 1}};
    const MatchCoords candidates;
    const std::vector<CMatrix<float>> points;
    const std::vector<std::vector<CMatrix<int>>> matches;
    const PairDoubts doubts;
    SetLogClocks([]() -> std::time_t { return 1000; },
                 []() { return std::chrono::steady_clock::time_point(std::chrono::seconds(1000)); });
    logTime();  // the log's start, before the runs
    EngineLogEndLine();

    struct Run {
        CameraSet layout;
        std::string log;
    };
    auto judge = [&](int threads) {
        Run run;
        run.layout.m_included = CZMRArray<int>(static_cast<int>(truth.size()));
        for (std::size_t i = 0; i < truth.size(); ++i) {
            const ScanView view{kRows, kCols, truth[i]};
            run.layout.m_cameras.push_back(CameraAt(view, i + 1 == truth.size() ? truth[i].MovedBy(kPeriod, 0) : truth[i]));
            run.layout.m_included[static_cast<int>(i)] = 1;
        }
        const CEngineThreadsScope scope(threads);
        testing::internal::CaptureStderr();
        JudgeLayout(run.layout, LayoutEvidence{grays, repeats, candidates, points, matches, doubts});
        run.log = testing::internal::GetCapturedStderr();
        return run;
    };
    const Run serial = judge(1);
    EXPECT_EQ(serial.layout.m_included[5], 0) << serial.log;
    EXPECT_NE(serial.log.find(" moved 48,0 against "), std::string::npos) << serial.log;
    for (int threads : {2, 4, 7}) {
        const Run parallel = judge(threads);
        EXPECT_EQ(parallel.log, serial.log) << threads << " threads";
        for (std::size_t i = 0; i < truth.size(); ++i) {
            EXPECT_EQ(parallel.layout.m_included[static_cast<int>(i)], serial.layout.m_included[static_cast<int>(i)]);
            // A scan left out keeps no camera.
            ASSERT_EQ(parallel.layout.m_cameras[i].m_H.nCols(), serial.layout.m_cameras[i].m_H.nCols());
            for (int k = 0; k < serial.layout.m_cameras[i].m_H.nCols() * serial.layout.m_cameras[i].m_H.nRows(); ++k)
                EXPECT_EQ(parallel.layout.m_cameras[i].m_H[k], serial.layout.m_cameras[i].m_H[k])
                    << "scan " << i << ", " << threads << " threads";
        }
    }
    SetLogClocks(nullptr, nullptr);
}

}  // namespace
