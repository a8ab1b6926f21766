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
