#include <gtest/gtest.h>

#include <cmath>

#include "PieceCutter.h"

using scangen::PiecePlacement;
using scangen::PieceTransform;

namespace {

PiecePlacement Placement(const PieceTransform& t, int rows, int cols)
{
    PiecePlacement p;
    p.rows = rows;
    p.cols = cols;
    p.transform = t;
    return p;
}

// A source whose value is a plane in every band: any interpolation that keeps
// straight lines straight returns the plane at the asked point.
ZMR::CImage<float> Ramp(int rows, int cols)
{
    ZMR::CImage<float> im(rows, cols, 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            im(r, c, 0) = 0.5f * r + 0.25f * c;
            im(r, c, 1) = 2.0f * c;
            im(r, c, 2) = 200.0f - r;
        }
    return im;
}

}  // namespace

TEST(CutPiece, WholePixelShiftCopiesTheSourceExactly)
{
    ZMR::CImage<float> source(20, 30, 3);
    for (int i = 0; i < source.nData(); ++i)
        source[i] = static_cast<float>((i * 37) % 251);
    PieceTransform t;
    t.Shift(4.0, 7.0);
    ZMR::CImage<float> piece;
    scangen::CutPiece(piece, source, Placement(t, 10, 12));
    ASSERT_EQ(piece.nRows(), 10);
    ASSERT_EQ(piece.nCols(), 12);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c)
            for (int b = 0; b < 3; ++b)
                ASSERT_NEAR(piece(r, c, b), source(r + 4, c + 7, b), 1e-3);
}

TEST(CutPiece, SamplesWhereThePlacementSays)
{
    // Turned, scaled and moved by fractions: every piece pixel holds the ramp's
    // value at the mapped point, so the placement file is the truth (to a few
    // thousandths of a pixel: the widened filter is not exactly linear).
    const ZMR::CImage<float> source = Ramp(120, 160);
    for (double scale : {0.97, 1.0, 1.03, 0.5}) {
        const PieceTransform t = PieceTransform::Place(2.6, scale, 60.3, 80.7, 40, 50);
        ZMR::CImage<float> piece;
        scangen::CutPiece(piece, source, Placement(t, 40, 50));
        for (int r = 0; r < 40; r += 3)
            for (int c = 0; c < 50; c += 3) {
                double sr = 0, sc = 0;
                t.Map(r, c, sr, sc);
                ASSERT_NEAR(piece(r, c, 0), 0.5 * sr + 0.25 * sc, 5e-3) << scale;
                ASSERT_NEAR(piece(r, c, 1), 2.0 * sc, 5e-3) << scale;
                ASSERT_NEAR(piece(r, c, 2), 200.0 - sr, 5e-3) << scale;
            }
    }
}

TEST(CutPiece, ShrinkingAveragesFineDetailInsteadOfAliasing)
{
    // Stripes one pixel wide, cut at a third of their size: a point sampler would
    // give stripes of full contrast (aliasing); a scanner sees grey.
    ZMR::CImage<float> stripes(200, 200, 3);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c)
            for (int b = 0; b < 3; ++b)
                stripes(r, c, b) = (c % 2) ? 255.0f : 0.0f;
    const PieceTransform shrink = PieceTransform::Place(0.0, 1.0 / 3.0, 100.0, 100.0, 40, 40);
    ZMR::CImage<float> small;
    scangen::CutPiece(small, stripes, Placement(shrink, 40, 40));
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            ASSERT_NEAR(small(r, c, 0), 127.5f, 12.0f) << r << "," << c;

    // At full size the stripes stay stripes.
    PieceTransform same;
    same.Shift(10.0, 10.0);
    ZMR::CImage<float> full;
    scangen::CutPiece(full, stripes, Placement(same, 20, 20));
    EXPECT_NEAR(full(5, 5, 0) - full(5, 6, 0), 255.0f, 1e-3);
}

TEST(ApplyScannerResponse, GainOffsetRoundingAndClamping)
{
    ZMR::CImage<float> piece(1, 4, 3);
    const float values[4] = {0.0f, 100.0f, 200.0f, 250.0f};
    for (int c = 0; c < 4; ++c)
        for (int b = 0; b < 3; ++b)
            piece(0, c, b) = values[c];
    PiecePlacement p = Placement(PieceTransform(), 1, 4);
    p.gain = 1.1;
    p.offset = -5.2;
    scangen::CScanRandom random(1);
    ZMR::CImage<unsigned char> scan;
    scangen::ApplyScannerResponse(scan, piece, p, random);
    const int expected[4] = {0, 105, 215, 255};  // -5.2 clamps, 104.8 rounds, 269.8 clamps
    for (int c = 0; c < 4; ++c)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(scan(0, c, b), expected[c]) << c;
}

TEST(ApplyScannerResponse, NoiseHasTheAskedDeviationAndFollowsTheSeed)
{
    ZMR::CImage<float> piece(100, 100, 3);
    piece = 128.0f;
    PiecePlacement p = Placement(PieceTransform(), 100, 100);
    p.noise = 4.0;
    scangen::CScanRandom first(9), again(9), other(10);
    ZMR::CImage<unsigned char> a, b, c;
    scangen::ApplyScannerResponse(a, piece, p, first);
    scangen::ApplyScannerResponse(b, piece, p, again);
    scangen::ApplyScannerResponse(c, piece, p, other);
    double squares = 0.0;
    int differ = 0;
    for (int i = 0; i < a.nData(); ++i) {
        ASSERT_EQ(a[i], b[i]);
        differ += a[i] != c[i];
        squares += (a[i] - 128.0) * (a[i] - 128.0);
    }
    // Rounding adds 1/12 to the variance.
    EXPECT_NEAR(std::sqrt(squares / a.nData()), std::sqrt(16.0 + 1.0 / 12.0), 0.1);
    EXPECT_GT(differ, a.nData() / 2);
}
