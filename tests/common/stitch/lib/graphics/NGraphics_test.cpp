/*
 * Checks NGraphics: the palette colours and marks, blur-circle masks, stamping a mark with
 * clipping, sub-pixel placement through a bilinear shift, and the line, cross, circle and
 * interest-point drawers built on stamps. Most counts rest on one trick: a 1 x 1 black mark of
 * opacity 0.5 halves whatever pixel it lands on, so CountStamps recovers the number of stamps from
 * how far brightness fell. Some constants are also read during static initialisation, to show they
 * are ready before main.
 */
#include "NGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Read during static initialisation, before main: the shared constants must
// already be whole.
const float kWhiteAtStart = NGraphics::white()[1];
const int kMark2RowsAtStart = NGraphics::mark2().nRows();

ZMR::CImage<float> Filled(int rows, int cols, int bands, float value)
{
    ZMR::CImage<float> im(rows, cols, bands);
    // Assigning a scalar fills every element of every band.
    im = value;
    return im;
}

ZMR::CImage<float> OneByOneMark(float alpha)
{
    ZMR::CImage<float> mark(1, 1, 1);
    // The one value is the blend weight: with alpha 1 DrawMark0 writes the colour, with alpha 0 it
    // keeps the pixel, and with 0.5 it lands halfway.
    mark[0] = alpha;
    return mark;
}

// Stamping a 1 x 1 mark of opacity 0.5 in black halves one pixel of a white-ish
// image, wherever in that pixel the mark falls; so the number of stamps is the sum
// over the pixels of -log2(value / start).
int CountStamps(const ZMR::CImage<float>& im, float start)
{
    // Summed in double and rounded to the nearest whole count; starting from 64, a pixel at 32
    // counts 1, one at 16 counts 2, and an untouched one counts 0.
    double stamps = 0;
    for (int i = 0; i < im.m_nData; ++i)
        stamps += -std::log2(im[i] / start);
    return static_cast<int>(std::lround(stamps));
}

std::vector<float> Values(const CZMRArray<float>& a) { return std::vector<float>(a.m_pData, a.m_pData + a.m_nData); }

TEST(Palette, ColoursAndMarks)
{
    // Exact equality shows white was already 255 when read before main.
    EXPECT_EQ(kWhiteAtStart, 255.0f);
    EXPECT_EQ(kMark2RowsAtStart, 8);
    EXPECT_EQ(Values(NGraphics::black()), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Values(NGraphics::white()), (std::vector<float>{255, 255, 255}));
    EXPECT_EQ(Values(NGraphics::red()), (std::vector<float>{255, 0, 0}));
    EXPECT_EQ(Values(NGraphics::green()), (std::vector<float>{0, 255, 0}));
    EXPECT_EQ(Values(NGraphics::blue()), (std::vector<float>{0, 0, 255}));
    EXPECT_EQ(Values(NGraphics::CreateColour(1, 2, 3)), (std::vector<float>{1, 2, 3}));
    // col1 and col2 are black and white, and mark1 and mark2 are circle1 and circle3.
    EXPECT_EQ(Values(NGraphics::col1()), Values(NGraphics::black()));
    EXPECT_EQ(Values(NGraphics::col2()), Values(NGraphics::white()));
    EXPECT_EQ(Values(NGraphics::mark1()), Values(NGraphics::circle1()));
    EXPECT_EQ(Values(NGraphics::mark2()), Values(NGraphics::circle3()));
    EXPECT_EQ(NGraphics::circle5().nRows(), 12);
}

TEST(CreateBlurCircle, SizesAndOpacities)
{
    struct Case {
        float r, w;
        int side;
    };
    // The sides fit twice r + w rounded up: r 1, w 0.5 gives 2 · ceil(1.5) = 4, and r 2.2, w 1
    // gives 2 · ceil(3.2) = 8.
    for (const Case& t : {Case{1, 0.5f, 4}, Case{3, 0.5f, 8}, Case{5, 0.5f, 12}, Case{2.2f, 1, 8}}) {
        SCOPED_TRACE("radius " + std::to_string(t.r));
        const ZMR::CImage<float> m = NGraphics::CreateBlurCircle(t.r, t.w);
        ASSERT_EQ(m.nRows(), t.side);
        ASSERT_EQ(m.nCols(), t.side);
        ASSERT_EQ(m.nBands(), 1);
        // The centre falls between pixels: for side 4 it is at 1.5.
        const double centre = (t.side - 1) / 2.0;
        for (int r = 0; r < t.side; ++r)
            for (int c = 0; c < t.side; ++c) {
                const double d = std::hypot(r - centre, c - centre);
                // Full opacity within r - w of the centre, a linear fall from 1 to 0 across r - w
                // to r + w, and nothing beyond.
                const double expected = d < t.r - t.w ? 1 : d <= t.r + t.w ? (t.r + t.w - d) / (2 * t.w) : 0;
                EXPECT_NEAR(m(r, c, 0), expected, 1e-6) << r << ", " << c;
            }
    }
    const ZMR::CImage<float> c1 = NGraphics::CreateBlurCircle(1, 0.5f);
    // Pixel (1,1) lies 0.7071 from the centre 1.5, so (1.5 - 0.7071) / 1 ≈ 0.7929.
    EXPECT_NEAR(c1(1, 1, 0), 0.7929f, 1e-4);
    // Corner (0,0) lies 2.12 away and edge pixel (0,1) lies 1.58 away, both past r + w = 1.5.
    EXPECT_EQ(c1(0, 0, 0), 0.0f);
    EXPECT_EQ(c1(0, 1, 0), 0.0f);
}

TEST(DrawMark0, BlendsThroughTheMarkAndClips)
{
    struct Case {
        float alpha, expected;
    };
    // The result is 100 + alpha · (200 - 100): 200, 100 and 150.
    for (const Case& t : {Case{1, 200}, Case{0, 100}, Case{0.5f, 150}}) {
        ZMR::CImage<float> im = Filled(3, 3, 3, 100);
        // The mark's top-left lands on row 1, column 2; bands 0 and 2 both change, and the
        // neighbour (1,1) must not.
        NGraphics::DrawMark0(im, 1, 2, NGraphics::CreateColour(200, 200, 200), OneByOneMark(t.alpha));
        EXPECT_EQ(im(1, 2, 0), t.expected) << "alpha " << t.alpha;
        EXPECT_EQ(im(1, 2, 2), t.expected);
        EXPECT_EQ(im(1, 1, 0), 100.0f);
    }

    // A 3 x 3 mark with its top-left at (-1, -2) covers only pixels (0, 0) and (1, 0),
    // with mark cells (1, 2) and (2, 2).
    ZMR::CImage<float> mark(3, 3, 1);
    for (int i = 0; i < 9; ++i)
        mark[i] = (i + 1) / 16.0f;
    ZMR::CImage<float> im = Filled(3, 3, 1, 0);
    CZMRArray<float> grey(1);
    grey[0] = 100;
    NGraphics::DrawMark0(im, -1, -2, grey, mark);
    // Cell (1,2) is element 5 at 6/16, giving 100 · 0.375 = 37.5 at pixel (0,0); cell (2,2) is
    // element 8 at 9/16, giving 56.25 at pixel (1,0).
    EXPECT_EQ(Values(im), (std::vector<float>{37.5f, 0, 0, 56.25f, 0, 0, 0, 0, 0}));
    // These marks start below the last row, end above row 0 and end left of column 0, so none of
    // their cells overlaps the image.
    NGraphics::DrawMark0(im, 3, 0, grey, mark);
    NGraphics::DrawMark0(im, -3, 0, grey, mark);
    NGraphics::DrawMark0(im, 0, -3, grey, mark);
    EXPECT_EQ(Values(im), (std::vector<float>{37.5f, 0, 0, 56.25f, 0, 0, 0, 0, 0})) << "marks wholly outside";
}

TEST(ShiftBilinear, MovesTheMarkWithItsEdgesRepeated)
{
    ZMR::CImage<float> mark(2, 2, 1);
    // Rows (1, 2) and (3, 4).
    mark[0] = 1, mark[1] = 2, mark[2] = 3, mark[3] = 4;
    struct Case {
        float fr, fc;
        std::vector<float> expected;
    };
    // Each output pixel samples the mark at (r - fr, c - fc) with edges repeated: with fr = 0.5,
    // row 1 averages rows 0 and 1 to (2, 3), while row 0 repeats the first row; with both at 0.5,
    // pixel (1,1) averages all four to 2.5.
    for (const Case& t : {Case{0, 0, {1, 2, 3, 4}}, Case{1, 0, {1, 2, 1, 2}}, Case{0, 1, {1, 1, 3, 3}},
                          Case{0.5f, 0, {1, 2, 2, 3}}, Case{0.5f, 0.5f, {1, 1.5f, 2, 2.5f}}}) {
        ZMR::CImage<float> out;
        NGraphics::ShiftBilinear(out, mark, t.fr, t.fc);
        EXPECT_EQ(out.nRows(), 2);
        EXPECT_EQ(Values(out), t.expected) << t.fr << ", " << t.fc;
    }
}

TEST(DrawMark, CentredAtSubPixelPositions)
{
    ZMR::CImage<float> mark(3, 3, 1);
    for (int i = 0; i < 9; ++i)
        mark[i] = (i + 1) / 10.0f;
    CZMRArray<float> grey(1);
    grey[0] = 100;

    ZMR::CImage<float> im = Filled(9, 9, 1, 0), expected = Filled(9, 9, 1, 0);
    NGraphics::DrawMark(im, 5, 4, grey, mark);
    // A 3 x 3 mark centred on the whole position (5, 4) has its top-left at (4, 3).
    NGraphics::DrawMark0(expected, 4, 3, grey, mark);
    EXPECT_EQ(Values(im), Values(expected)) << "whole-pixel position: unshifted";

    im = Filled(9, 9, 1, 0), expected = Filled(9, 9, 1, 0);
    NGraphics::DrawMark(im, 5.25f, 3.5f, grey, mark);
    ZMR::CImage<float> shifted;
    NGraphics::ShiftBilinear(shifted, mark, 0.25f, 0.5f);
    // 5.25 - 1 and 3.5 - 1 split into the whole top-left (4, 2) and the fractions (0.25, 0.5) that
    // the shift takes.
    NGraphics::DrawMark0(expected, 4, 2, grey, shifted);
    EXPECT_EQ(Values(im), Values(expected)) << "fractions go to the bilinear shift";

    im = Filled(9, 9, 1, 0);
    const float nan = std::nanf("");
    // Far off, beyond int range, NaN and infinite positions, plus a finite row with a NaN column,
    // must all draw nothing.
    for (float x : {-100.0f, 1e30f, nan, INFINITY})
        NGraphics::DrawMark(im, x, x, grey, mark);
    NGraphics::DrawMark(im, 4, nan, grey, mark);
    EXPECT_EQ(Values(im), Values(Filled(9, 9, 1, 0))) << "far, infinite and NaN positions draw nothing";
}

TEST(DrawMark2, FirstColourThroughSecondMarkUnderneath)
{
    const ZMR::CImage<float> narrow = NGraphics::circle1(), wide = NGraphics::circle3();
    ZMR::CImage<float> im = Filled(12, 12, 3, 100), expected = Filled(12, 12, 3, 100);
    NGraphics::DrawMark2(im, 5.5f, 5.5f, NGraphics::black(), narrow, NGraphics::white(), wide);
    // Black goes with the wide mark underneath and white with the narrow one on top, each colour
    // with the other mark of its pair in the DrawMark2 call.
    NGraphics::DrawMark(expected, 5.5f, 5.5f, NGraphics::black(), wide);
    NGraphics::DrawMark(expected, 5.5f, 5.5f, NGraphics::white(), narrow);
    EXPECT_EQ(Values(im), Values(expected));
    EXPECT_GT(im(5, 5, 0), 200.0f) << "centre: white on top";
    EXPECT_LT(im(5, 3, 0), 50.0f) << "ring: black of the wide mark only";
    EXPECT_EQ(im(0, 0, 0), 100.0f);
}

TEST(DrawLine, MarkCounts)
{
    struct Case {
        float length;
        int stamps;
    };
    // floor(length + 0.5) marks from the start, one step apart, then one at the end.
    for (const Case& t : {Case{0, 1}, Case{0.4f, 1}, Case{2.6f, 4}, Case{3.4f, 4}, Case{3.6f, 5}, Case{9, 10}}) {
        for (bool diagonal : {false, true}) {
            ZMR::CImage<float> im = Filled(40, 40, 3, 64);
            // A diagonal line spreads its length evenly over both axes, length / √2 on each.
            const float d = diagonal ? t.length / std::sqrt(2.0f) : 0;
            const float x1 = 10 + (diagonal ? d : 0), y1 = 10 + (diagonal ? d : t.length);
            NGraphics::DrawLine(im, 10, 10, x1, y1, NGraphics::black(), OneByOneMark(0.5f));
            // Every stamp halves all three bands, so each counts 3; length 2.6 gives floor(3.1) =
            // 3 marks plus the end mark, 4 stamps and 12 in all.
            EXPECT_EQ(CountStamps(im, 64), 3 * t.stamps) << "length " << t.length << (diagonal ? " diagonal" : "");
        }
    }
}

TEST(DrawLine, FarEndPointsCostNothingOutsideTheImage)
{
    // Ends ten million pixels away: only the marks that reach the image are drawn.
    ZMR::CImage<float> im = Filled(20, 30, 1, 64);
    CZMRArray<float> black(1);
    // A 1 x 1 mark with repeated edges keeps opacity 0.5 after any sub-pixel shift, so each stamp
    // halves one pixel; one stamp per column reaches row 5.
    NGraphics::DrawLine(im, 5, -1e7f, 5, 1e7f, black, OneByOneMark(0.5f));
    EXPECT_EQ(CountStamps(im, 64), 30);
    for (int c = 0; c < 30; ++c)
        EXPECT_EQ(im(5, c, 0), 32.0f) << c;

    ZMR::CImage<float> untouched = Filled(20, 30, 1, 64);
    NGraphics::DrawLine(untouched, 5, 5, INFINITY, 5, black, OneByOneMark(0.5f));
    NGraphics::DrawLine(untouched, std::nanf(""), 5, 5, 5, black, OneByOneMark(0.5f));
    EXPECT_EQ(CountStamps(untouched, 64), 1) << "only the finite end mark of the first line";
}

TEST(DrawCrossAndCircle, MarkCounts)
{
    const ZMR::CImage<float> half = OneByOneMark(0.5f);
    struct Case {
        float r;
        int stamps;
    };
    // The counts fit one stamp per unit of circumference, rounded up: 2π ≈ 6.28 gives 7, 4π ≈
    // 12.57 gives 13 and 0.2π gives 1; radius 0 or below draws nothing.
    for (const Case& t : {Case{1, 7}, Case{2, 13}, Case{0.1f, 1}, Case{0, 0}, Case{-2, 0}}) {
        ZMR::CImage<float> im = Filled(20, 20, 3, 64);
        NGraphics::DrawCircle(im, 10, 10, t.r, NGraphics::black(), half);
        EXPECT_EQ(CountStamps(im, 64), 3 * t.stamps) << "radius " << t.r;
    }

    // Each diagonal of half-size 1 is 2.83 long: 3 marks and the end mark.
    ZMR::CImage<float> im = Filled(20, 20, 3, 64);
    NGraphics::DrawCross(im, 10, 10, 1, NGraphics::black(), half);
    // Two diagonals of 4 stamps each, times 3 bands.
    EXPECT_EQ(CountStamps(im, 64), 3 * 8);
    // All four corners (9,9), (9,11), (11,9) and (11,11) are reached by the diagonal ends.
    for (int corner : {9, 11}) {
        EXPECT_LT(im(corner, 9, 0), 64.0f);
        EXPECT_LT(im(corner, 11, 0), 64.0f);
    }
}

TEST(DrawCircle, MarksLieOnTheCircle)
{
    ZMR::CImage<float> im = Filled(60, 60, 3, 100);
    NGraphics::DrawCircle(im, 30, 20, 15, NGraphics::red(), OneByOneMark(1));
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c) {
            // Only the pixels the circle changed are checked.
            if (im(r, c, 0) == 100.0f)
                continue;
            EXPECT_NEAR(im(r, c, 0), 255.0f, 1e-3);
            EXPECT_NEAR(im(r, c, 1), 0.0f, 1e-3);
            // Each drawn pixel, measured with the half-pixel offset used here, lies within one
            // pixel of the radius 15.
            EXPECT_NEAR(std::hypot(r - 30 + 0.5, c - 20 + 0.5), 15, 1.0) << r << ", " << c;
        }
    // (45, 20) is 15 rows below the centre in the same column.
    EXPECT_NEAR(im(45, 20, 0), 255.0f, 1e-3) << "angle 0 is down the rows";
}

TEST(DrawInterestPoints, SymbolPerPointByRowsAndFlags)
{
    const ZMR::CImage<float> half = OneByOneMark(0.5f);
    CMatrix<float> two(2, 3);
    // The matrix fills row by row, giving points (5,5), (10,10) and (15,15); with 1 x 1 marks each
    // symbol covers one pixel.
    const float xy[6] = {5, 10, 15, 5, 10, 15};
    for (int i = 0; i < 6; ++i)
        two[i] = xy[i];
    // Black halves 64 to 32, then white on top: 32 / 2 + 255 / 2.
    ZMR::CImage<float> im = Filled(20, 20, 3, 64);
    NGraphics::DrawInterestPoints(im, two, true, true, half, half);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            EXPECT_EQ(im(r, c, 1), r == c && r % 5 == 0 && r > 0 ? 143.5f : 64.0f) << r << ", " << c;

    // Point (30, 30), orientation 0, scale 10: a circle of radius 10, and a line
    // along the columns 13 long.
    CMatrix<float> four(4, 1);
    // Row, column, orientation and scale.
    four[0] = 30, four[1] = 30, four[2] = 0, four[3] = 10;
    struct Case {
        bool drawScale, drawOrientation;
        bool ring, line;
    };
    for (const Case& t : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false}}) {
        ZMR::CImage<float> canvas = Filled(60, 60, 3, 128);
        NGraphics::DrawInterestPoints(canvas, four, t.drawScale, t.drawOrientation, half, half);
        // (20, 30) lies 10 rows up, on the ring; (30, 34) lies on the line along the columns, and
        // (30, 24) lies on the opposite side, where no line goes.
        EXPECT_EQ(canvas(20, 30, 0) != 128, t.ring) << t.drawScale << t.drawOrientation;
        EXPECT_EQ(canvas(30, 34, 0) != 128, t.line) << t.drawScale << t.drawOrientation;
        EXPECT_EQ(canvas(30, 24, 0), 128.0f);
        // A ring alone leaves the centre pixel as it was; the other two cases mark it.
        EXPECT_EQ(canvas(30, 30, 0) != 128, !t.drawScale || t.drawOrientation);
    }

    // Three rows: the third is the scale.
    CMatrix<float> three(3, 1);
    // A scale of 5 puts the ring through (25, 30), so (20, 30) stays untouched.
    three[0] = 30, three[1] = 30, three[2] = 5;
    ZMR::CImage<float> canvas = Filled(60, 60, 3, 128);
    NGraphics::DrawInterestPoints(canvas, three, true, true, half, half);
    EXPECT_NE(canvas(25, 30, 0), 128.0f);
    EXPECT_EQ(canvas(20, 30, 0), 128.0f);

    ZMR::CImage<float> untouched = Filled(4, 4, 3, 1);
    // No points, no marks.
    NGraphics::DrawInterestPoints(untouched, CMatrix<float>(), true, true, half, half);
    EXPECT_EQ(Values(untouched), Values(Filled(4, 4, 3, 1)));
}

}  // namespace
