// A pair's similarity fitted on its pixels: from a model pixels or tens of pixels
// off, turned or scaled a little wrong, the fit lands on the true one; where the
// pixels cannot say (blank paper), it gives up and leaves the model as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "GrayPairSupport.h"
#include "PixelFit.h"

namespace {

using namespace graypair;

// The farthest a corner of k lands from where the true model puts it.
float WorstCorner(const CMatrix<float>& model, const CMatrix<float>& truth, float size)
{
    float worst = 0;
    for (float r : {0.0f, size - 1})
        for (float c : {0.0f, size - 1}) {
            const float dr = (model(0, 0) - truth(0, 0)) * r + (model(0, 1) - truth(0, 1)) * c + model(0, 2) - truth(0, 2);
            const float dc = (model(1, 0) - truth(1, 0)) * r + (model(1, 1) - truth(1, 1)) * c + model(1, 2) - truth(1, 2);
            worst = std::fmax(worst, std::hypot(dr, dc));
        }
    return worst;
}

struct FitCase {
    const char* name;
    float shiftRow, shiftCol;  // how far the starting model is moved
    float turn;                // and turned, radians, about k's origin
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PixelFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(PixelFitTest, LandsOnTheTrueModel)
{
    const FitCase& c = GetParam();
    const Pair pair = MakePair(Spots(5, 300, 320, 320), 7, 1.03f, 40.0f, -60.0f, 320);
    CMatrix<float> start = pair.model;
    const float cs = std::cos(c.turn), sn = std::sin(c.turn);
    const float a = start(0, 0), b = start(0, 1);
    start(0, 0) = a * cs - b * sn, start(0, 1) = a * sn + b * cs;
    start(1, 0) = -start(0, 1), start(1, 1) = start(0, 0);
    start(0, 2) += c.shiftRow, start(1, 2) += c.shiftCol;
    ASSERT_GT(WorstCorner(start, pair.model, 320), 3.0f);

    CMatrix<float> fit = start;
    ASSERT_EQ(FitSimilarityOnPixels(fit, pair.k, pair.l), PixelFitResult::Settled);
    EXPECT_LT(WorstCorner(fit, pair.model, 320), 0.15f);
    EXPECT_EQ(fit(1, 1), fit(0, 0));
    EXPECT_EQ(fit(1, 0), -fit(0, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PixelFitTest,
    ::testing::Values(FitCase{"AFewPixelsOff", 3.0f, -4.0f, 0.0f},
                      // As far as a model sampled within RANSAC's tolerance may lie.
                      FitCase{"TensOfPixelsOff", -35.0f, 28.0f, 0.0f},
                      FitCase{"TurnedAndMoved", 6.0f, 5.0f, 0.02f}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(PixelFitTest, BlankPaperLeavesTheModelAsItWas)
{
    const Pair pair = MakePair([](float, float) { return 200.0f; }, 7, 1.03f, 40.0f, -60.0f, 320);
    CMatrix<float> fit = pair.model;
    fit(0, 2) += 5.0f;
    const CMatrix<float> start = fit;
    EXPECT_EQ(FitSimilarityOnPixels(fit, pair.k, pair.l), PixelFitResult::Unsettled);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fit[i], start[i]);
}

TEST(PixelFitTest, AnOverlapOfAFewPixelsIsTooSmallToFit)
{
    const Pair pair = MakePair(Spots(5, 300, 320, 320), 7, 1.03f, 40.0f, -60.0f, 320);
    CMatrix<float> fit = pair.model;
    // Scan k's last rows and columns only fall inside scan l.
    fit(0, 2) -= 300.0f, fit(1, 2) -= 300.0f;
    EXPECT_EQ(FitSimilarityOnPixels(fit, pair.k, pair.l), PixelFitResult::TooSmall);
}

// How loose a settled fit is: sharp detail fixes the overlap's corners to a few hundredths
// of a pixel through any grain; a heavily blurred picture leaves turn and scale to
// the grain, and a fit on it must say so rather than pass for a precise one.
TEST(PixelFitTest, LoosenessTellsBlurredFromSharp)
{
    struct Case {
        const char* name;
        Scene scene;
        float least, most;
    } cases[] = {
        {"sharp", Spots(5, 300, 320, 320), 0.0f, 0.1f},
        {"blurred", Blobs(5, 60, 320, 320, 6), 0.3f, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pair pair = MakePair(Grain(c.scene, 1, 3.0f), Grain(c.scene, 2, 3.0f), 2, 1.0f, 40.0f, -60.0f, 320);
        CMatrix<float> fit = pair.model;
        PixelFitReport report;
        report.looseness = -1.0f;
        ASSERT_EQ(FitSimilarityOnPixels(fit, pair.k, pair.l, &report), PixelFitResult::Settled);
        EXPECT_GE(report.looseness, c.least);
        EXPECT_LT(report.looseness, c.most);
    }
}

// A picture blurred so far that its second differences are grain keeps its shading:
// fitted on the gray values (each scan with its own gain and level) the overlap is
// pinned where the detail leaves it loose. Where the gain does not hold - light or
// dark clipped in one scan over wide patches - the fit lands off, and must then not
// pass for a precise one: it reports itself at least as loose as it lies off.
TEST(PixelFitTest, ShadingPinsWhatTheDetailLeavesLoose)
{
    const Scene blurred = Blobs(5, 60, 320, 320, 6);
    struct Case {
        const char* name;
        Scene seenByL;
        bool gainHolds;
    } cases[] = {
        {"own gain and level", [&](float r, float c) { return 1.06f * blurred(r, c) - 9.0f; }, true},
        {"light clipped", [&](float r, float c) { return std::fmin(1.15f * blurred(r, c) - 10.0f, 170.0f); }, false},
        {"much light clipped", [&](float r, float c) { return std::fmin(1.3f * blurred(r, c) - 20.0f, 150.0f); }, false},
        {"dark clipped", [&](float r, float c) { return std::fmax(1.2f * blurred(r, c) - 40.0f, 90.0f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pair pair = MakePair(Grain(blurred, 1, 3.0f), Grain(c.seenByL, 2, 3.0f), 2, 1.0f, 40.0f, -60.0f, 320);
        CMatrix<float> start = pair.model;
        start(0, 2) += 2.5f, start(1, 2) -= 2.0f;

        CMatrix<float> detail = start;
        PixelFitReport detailReport;
        if (FitSimilarityOnPixels(detail, pair.k, pair.l, &detailReport) == PixelFitResult::Settled) {
            EXPECT_GT(detailReport.looseness, 0.3f);
        }

        CMatrix<float> shading = start;
        PixelFitReport report;
        const PixelFitResult result = FitSimilarityOnPixels(shading, pair.k, pair.l, &report, WindowSignal::Gray);
        // Where the shading agrees too little to pin anything, the fit may give up.
        if (!c.gainHolds && result == PixelFitResult::Unsettled)
            continue;
        ASSERT_EQ(result, PixelFitResult::Settled);
        const float off = WorstCorner(shading, pair.model, 320);
        if (c.gainHolds) {
            EXPECT_LT(off, 0.15f);
            EXPECT_LT(report.looseness, 0.1f);
            EXPECT_GT(report.agreement, 0.95f);
        } else {
            EXPECT_GT(off, 0.1f);
            EXPECT_GE(report.looseness, off);
        }
    }
}

// Where the scan's own gain cut the light off, and the pixels there are marked so,
// the fit on the gray values passes over them and lands where the rest of the shading
// puts it.
TEST(PixelFitTest, ShadingFitPassesOverWhatAGainCutOff)
{
    const Scene blurred = Blobs(5, 60, 320, 320, 6);
    const Scene cutOff = [&](float r, float c) { return std::fmin(1.3f * blurred(r, c) - 20.0f, 150.0f); };
    Pair pair = MakePair(Grain(blurred, 1, 3.0f), Grain(cutOff, 2, 3.0f), 2, 1.0f, 40.0f, -60.0f, 320);
    GrayScan& l = pair.l.front();
    l.clipped.assign(static_cast<std::size_t>(l.rows) * l.ClipRowBytes(), 0);
    int marked = 0;
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < l.cols; ++c)
            if (l.pixels[static_cast<std::size_t>(r) * l.cols + c] >= 143)
                l.MarkClipped(r, c), ++marked;
    ASSERT_GT(marked, l.rows * l.cols / 10);
    BuildGrayPyramid(pair.l);
    CMatrix<float> shading = pair.model;
    shading(0, 2) += 2.5f, shading(1, 2) -= 2.0f;
    PixelFitReport report;
    ASSERT_EQ(FitSimilarityOnPixels(shading, pair.k, pair.l, &report, WindowSignal::Gray), PixelFitResult::Settled);
    EXPECT_LT(WorstCorner(shading, pair.model, 320), 0.15f);
    EXPECT_LT(report.looseness, 0.1f);
}

}  // namespace
