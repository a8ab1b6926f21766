#include <gtest/gtest.h>

#include <cmath>

#include "PiecePlacement.h"

using scangen::PieceTransform;

TEST(PieceTransform, PlaceCentresTurnsAndScalesThePiece)
{
    // 90 degrees: walking down the piece's rows walks along the source's columns.
    const PieceTransform t = PieceTransform::Place(90.0, 2.0, 50.0, 70.0, 11, 21);
    double r = 0.0, c = 0.0;
    t.Map(5.0, 10.0, r, c);
    EXPECT_NEAR(r, 50.0, 1e-9);
    EXPECT_NEAR(c, 70.0, 1e-9);
    t.Map(7.0, 10.0, r, c);
    EXPECT_NEAR(r, 50.0, 1e-9);
    EXPECT_NEAR(c, 71.0, 1e-9);  // two piece pixels are one source pixel at scale 2
    t.Map(5.0, 12.0, r, c);
    EXPECT_NEAR(r, 49.0, 1e-9);
    EXPECT_NEAR(c, 70.0, 1e-9);
    EXPECT_NEAR(t.SourceStep(), 0.5, 1e-12);
}

TEST(PieceTransform, InverseUndoesMapAndShiftMoves)
{
    PieceTransform t = PieceTransform::Place(-2.7, 0.97, 120.5, 333.25, 300, 400);
    const PieceTransform inverse = t.Inverse();
    const double points[3][2] = {{0, 0}, {299, 399}, {-10.5, 17.25}};
    for (const auto& p : points) {
        double r = 0.0, c = 0.0, back_r = 0.0, back_c = 0.0;
        t.Map(p[0], p[1], r, c);
        inverse.Map(r, c, back_r, back_c);
        EXPECT_NEAR(back_r, p[0], 1e-9);
        EXPECT_NEAR(back_c, p[1], 1e-9);
    }
    double before_r = 0.0, before_c = 0.0, after_r = 0.0, after_c = 0.0;
    t.Map(3.0, 4.0, before_r, before_c);
    t.Shift(-2.0, 5.5);
    t.Map(3.0, 4.0, after_r, after_c);
    EXPECT_NEAR(after_r - before_r, -2.0, 1e-12);
    EXPECT_NEAR(after_c - before_c, 5.5, 1e-12);
}

// A piece turned in the scanner: its pixels turn, the part of the source it shows
// does not. Each turn's first pixel is a corner of the unturned piece.
TEST(PieceTransform, TurnedPixelsShowTheSameFootprint)
{
    const int rows = 11, cols = 21;
    const PieceTransform t = PieceTransform::Place(7.0, 1.1, 80.0, 90.0, rows, cols);
    struct Case {
        int degrees;
        double firstRow, firstCol;  // where the turned (0, 0) was
        double nextRow, nextCol;    // where the turned (0, 1) was
    };
    const Case cases[] = {{0, 0, 0, 0, 1},
                          {90, rows - 1, 0, rows - 2, 0},
                          {180, rows - 1, cols - 1, rows - 1, cols - 2},
                          {270, 0, cols - 1, 1, cols - 1}};
    for (const Case& c : cases) {
        const PieceTransform turned = t.TurnedPixels(c.degrees, rows, cols);
        double r = 0, col = 0, er = 0, ec = 0;
        turned.Map(0, 0, r, col);
        t.Map(c.firstRow, c.firstCol, er, ec);
        EXPECT_NEAR(r, er, 1e-9) << c.degrees;
        EXPECT_NEAR(col, ec, 1e-9) << c.degrees;
        turned.Map(0, 1, r, col);
        t.Map(c.nextRow, c.nextCol, er, ec);
        EXPECT_NEAR(r, er, 1e-9) << c.degrees;
        EXPECT_NEAR(col, ec, 1e-9) << c.degrees;
        EXPECT_NEAR(turned.SourceStep(), t.SourceStep(), 1e-12) << c.degrees;
    }
}
