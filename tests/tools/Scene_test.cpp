/*
 * Tests DrawScene and the separate scene drawers. Each kind must be reproducible from its seed,
 * change with another seed and stay within 0..255. Textured kinds must have detail in every block,
 * and sparse kinds must be mostly flat but not empty. Further tests check landscape colours,
 * low-poly facets, ink on paper, and the scene-name round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Scene.h"

using scangen::SceneKind;

namespace {

// Rec. 601 luma weights, taking bands 0, 1 and 2 as red, green and blue.
float Luminance(const ZMR::CImage<float>& im, int r, int c)
{
    return 0.299f * im(r, c, 0) + 0.587f * im(r, c, 1) + 0.114f * im(r, c, 2);
}

// Deviation of the luminance inside one block of the picture.
double BlockDeviation(const ZMR::CImage<float>& im, int r0, int c0, int rows, int cols)
{
    // The deviation is sqrt(E[v²] - E[v]²). std::max clamps a tiny negative value from rounding,
    // which sqrt would turn into NaN.
    double sum = 0.0, squares = 0.0;
    for (int r = r0; r < r0 + rows; ++r)
        for (int c = c0; c < c0 + cols; ++c) {
            const double v = Luminance(im, r, c);
            sum += v, squares += v * v;
        }
    const double n = static_cast<double>(rows) * cols;
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

struct SceneCase {
    SceneKind kind;
    int rows, cols;
};

class EachScene : public testing::TestWithParam<SceneCase> {};

}  // namespace

TEST_P(EachScene, IsReproducibleAndChangesWithTheSeed)
{
    const SceneCase& c = GetParam();
    ZMR::CImage<float> a, b, other;
    scangen::DrawScene(a, c.kind, c.rows, c.cols, 11);
    scangen::DrawScene(b, c.kind, c.rows, c.cols, 11);
    scangen::DrawScene(other, c.kind, c.rows, c.cols, 12);
    ASSERT_EQ(a.nRows(), c.rows);
    ASSERT_EQ(a.nCols(), c.cols);
    ASSERT_EQ(a.nBands(), 3);
    int differing = 0;
    for (int i = 0; i < a.nData(); ++i) {
        ASSERT_EQ(a[i], b[i]);
        // Over a quarter of all values must differ by more than 8 levels, so a new seed gives a
        // new picture, not a slight variation of the same one.
        differing += std::fabs(a[i] - other[i]) > 8.0f;
    }
    EXPECT_GT(differing, a.nData() / 4);
}

TEST_P(EachScene, HasTextureEverywhereAndStaysInRange)
{
    const SceneCase& c = GetParam();
    ZMR::CImage<float> im;
    scangen::DrawScene(im, c.kind, c.rows, c.cols, 5);
    for (int i = 0; i < im.nData(); ++i) {
        ASSERT_GE(im[i], 0.0f);
        ASSERT_LE(im[i], 255.0f);
    }
    // No block of the picture may be flat: a stitcher needs detail in every overlap.
    const int blockRows = c.rows / 6, blockCols = c.cols / 8;
    // Blocks are a sixth of the rows by an eighth of the columns: 240 x 720 gives 40 x 90 blocks
    // in a 6 x 8 grid. When the size does not divide evenly, leftover edge pixels are skipped.
    double weakest = 1e9;
    for (int r = 0; r + blockRows <= c.rows; r += blockRows)
        for (int k = 0; k + blockCols <= c.cols; k += blockCols)
            weakest = std::min(weakest, BlockDeviation(im, r, k, blockRows, blockCols));
    EXPECT_GT(weakest, 2.0);
    // The whole picture must vary by more than 25 levels, more than fine texture alone would give.
    EXPECT_GT(BlockDeviation(im, 0, 0, c.rows, c.cols), 25.0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, EachScene,
                         testing::Values(SceneCase{SceneKind::Landscape, 240, 720},
                                         SceneCase{SceneKind::Landscape, 500, 380},
                                         SceneCase{SceneKind::Page, 400, 300},
                                         SceneCase{SceneKind::Page, 300, 900},
                                         SceneCase{SceneKind::Pattern, 300, 500}));

// Scenes a stitcher finds little to hold on to in: they must still be what they
// say, reproducible, and leave something to match.
class SparseScene : public testing::TestWithParam<SceneKind> {};

TEST_P(SparseScene, IsReproducibleMostlyFlatButNotEmpty)
{
    // 300 x 600 gives 50 x 100 = 5000 blocks of 6 x 6. Over 2500 must be flat (deviation under 4),
    // and more than 3 detailed (over 15).
    const int rows = 300, cols = 600;
    ZMR::CImage<float> a, b, other;
    scangen::DrawScene(a, GetParam(), rows, cols, 11);
    scangen::DrawScene(b, GetParam(), rows, cols, 11);
    scangen::DrawScene(other, GetParam(), rows, cols, 12);
    int differing = 0;
    for (int i = 0; i < a.nData(); ++i) {
        ASSERT_EQ(a[i], b[i]);
        ASSERT_GE(a[i], 0.0f);
        ASSERT_LE(a[i], 255.0f);
        differing += std::fabs(a[i] - other[i]) > 8.0f;
    }
    // Even a sparse scene must change somewhere with the seed.
    EXPECT_GT(differing, 0);
    // Blocks of 6 x 6 pixels: most are flat, a few hold detail.
    int flat = 0, detailed = 0, blocks = 0;
    for (int r = 0; r + 6 <= rows; r += 6)
        for (int c = 0; c + 6 <= cols; c += 6, ++blocks) {
            const double deviation = BlockDeviation(a, r, c, 6, 6);
            flat += deviation < 4.0;
            detailed += deviation > 15.0;
        }
    EXPECT_GT(flat, blocks / 2);
    EXPECT_GT(detailed, 3);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SparseScene, testing::Values(SceneKind::Snowfield, SceneKind::StarField));

TEST(Landscape, HasSkyAboveAndGroundBelow)
{
    ZMR::CImage<float> im;
    scangen::DrawLandscape(im, 300, 600, 3);
    double topBlue = 0.0, topRed = 0.0, bottomGreen = 0.0, bottomBlue = 0.0;
    for (int c = 0; c < 600; ++c) {
        // Row 5 lies near the top and row 290 near the bottom of 300 rows. Summing across all 600
        // columns, the sky must be 20% bluer than red and the ground 20% greener than blue.
        topBlue += im(5, c, 2), topRed += im(5, c, 0);
        bottomGreen += im(290, c, 1), bottomBlue += im(290, c, 2);
    }
    EXPECT_GT(topBlue, topRed * 1.2);
    EXPECT_GT(bottomGreen, bottomBlue * 1.2);
}

// Flat-coloured facets: inside them nothing varies, so only where facets meet is
// there anything to match; they differ from each other all the same.
TEST(LowPoly, IsFacetsOfFlatColour)
{
    ZMR::CImage<float> im;
    // 720 x 1280 gives 120 x 213 = 25560 blocks. Over half must be flat within 0.5, and over a
    // tenth must cross a facet edge (over 4).
    scangen::DrawLowPoly(im, 720, 1280, 4);
    int flat = 0, edged = 0, blocks = 0;
    for (int r = 0; r + 6 <= im.nRows(); r += 6)
        for (int c = 0; c + 6 <= im.nCols(); c += 6, ++blocks) {
            const double deviation = BlockDeviation(im, r, c, 6, 6);
            flat += deviation < 0.5;
            edged += deviation > 4.0;
        }
    EXPECT_GT(flat, blocks / 2);
    EXPECT_GT(edged, blocks / 10);
    EXPECT_GT(BlockDeviation(im, 0, 0, im.nRows(), im.nCols()), 15.0);
}

TEST(Page, IsInkOnPaper)
{
    ZMR::CImage<float> im;
    // Over a third of the pixels must be paper (luma over 220), and over 2% ink (luma under 90).
    scangen::DrawPage(im, 400, 300, 9);
    int paper = 0, ink = 0;
    for (int r = 0; r < im.nRows(); ++r)
        for (int c = 0; c < im.nCols(); ++c) {
            const float l = Luminance(im, r, c);
            paper += l > 220.0f;
            ink += l < 90.0f;
        }
    const int n = im.nRows() * im.nCols();
    EXPECT_GT(paper, n / 3);
    EXPECT_GT(ink, n / 50);
}

TEST(SceneNames, RoundTripAndRefuseUnknown)
{
    for (SceneKind kind :
         {SceneKind::Landscape, SceneKind::Page, SceneKind::Snowfield, SceneKind::StarField, SceneKind::Pattern,
          SceneKind::LowPoly}) {
        // back starts at another kind, so a SceneFromName that returns true without writing its
        // output would fail.
        SceneKind back = kind == SceneKind::Page ? SceneKind::Landscape : SceneKind::Page;
        ASSERT_TRUE(scangen::SceneFromName(scangen::SceneName(kind), back));
        EXPECT_EQ(back, kind);
    }
    // A failed lookup must leave its output untouched.
    SceneKind untouched = SceneKind::Page;
    EXPECT_FALSE(scangen::SceneFromName("testcard", untouched));
    EXPECT_EQ(untouched, SceneKind::Page);
}
