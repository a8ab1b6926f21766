/*
 * Tests scangen's piece planner: PlanPieces turns a set of options into a PieceLayout of piece
 * placements, and LayoutGrid reports how many rows and columns of pieces a layout uses. A
 * parameterised test runs each layout case through both. For every piece it checks that the piece
 * maps inside the source with a margin, and that it stays within the asked turn, scale, contrast
 * and brightness limits. It also checks that each piece overlaps its right and lower neighbours by
 * about the asked share. Further tests check that the seed, not the noise or brightness options,
 * decides the placements, and cover large turns, turned sweeps, scale drift and scanner turns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PieceLayout.h"

using scangen::Layout;
using scangen::PiecePlacement;
using scangen::ScanSetOptions;

namespace {

// One case: the layout and piece count asked for, and the grid rows and columns LayoutGrid is
// expected to report.
struct LayoutCase {
    Layout layout;
    int pieces, gridRows, gridCols;
    int columns = 0;  // asked of a grid; 0 lets the layout choose
};

// A fixed piece size of 120 x 160 and seed 21 make every case reproducible; all other options keep
// their defaults.
ScanSetOptions OptionsFor(const LayoutCase& c)
{
    ScanSetOptions o;
    o.layout = c.layout;
    o.pieces = c.pieces;
    o.pieceRows = 120;
    o.pieceCols = 160;
    o.seed = 21;
    o.gridColumns = c.columns;
    return o;
}

// Share of piece a's pixels that also lie on piece b.
double SharedWith(const PiecePlacement& a, const PiecePlacement& b)
{
    // Each sampled pixel of a goes to source coordinates through a's transform, then into b's
    // pixel grid through b's inverse. It counts as shared when it lands within half a pixel of b's
    // edges. If a's right half lies on b's left half, the result is about 0.5.
    const scangen::PieceTransform toB = b.transform.Inverse();
    int shared = 0, total = 0;
    for (int r = 0; r < a.rows; r += 4)
        for (int c = 0; c < a.cols; c += 4, ++total) {
            double sr = 0, sc = 0, br = 0, bc = 0;
            a.transform.Map(r, c, sr, sc);
            toB.Map(sr, sc, br, bc);
            shared += br >= -0.5 && bc >= -0.5 && br <= b.rows - 0.5 && bc <= b.cols - 0.5;
        }
    return static_cast<double>(shared) / total;
}

class EachLayout : public testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(EachLayout, PiecesLieInsideTheSourceAndOverlapTheirNeighbours)
{
    const LayoutCase& c = GetParam();
    const ScanSetOptions o = OptionsFor(c);
    const scangen::PieceLayout layout = scangen::PlanPieces(o);
    // ASSERT stops the test here, so the loop below never indexes past a short piece list.
    ASSERT_EQ(static_cast<int>(layout.pieces.size()), c.pieces);
    int gridRows = 0, gridCols = 0;
    // The neighbour checks below use gridRows and gridCols to find the piece right of or below
    // piece k.
    scangen::LayoutGrid(c.layout, c.pieces, gridRows, gridCols, c.columns);
    EXPECT_EQ(gridRows, c.gridRows);
    EXPECT_EQ(gridCols, c.gridCols);

    for (int k = 0; k < c.pieces; ++k) {
        const PiecePlacement& p = layout.pieces[k];
        EXPECT_EQ(p.rows, o.pieceRows);
        EXPECT_EQ(p.cols, o.pieceCols);
        // Every corner, with room for the resampling filter, lies on the source.
        for (int corner = 0; corner < 4; ++corner) {
            double r = 0, col = 0;
            // corner < 2 picks the top row and an odd corner picks the last column, so corners 0
            // to 3 are (0,0), (0,cols-1), (rows-1,0) and (rows-1,cols-1).
            p.transform.Map(corner < 2 ? 0 : p.rows - 1, corner % 2 ? p.cols - 1 : 0, r, col);
            EXPECT_GE(r, 2.0);
            EXPECT_GE(col, 2.0);
            EXPECT_LE(r, layout.sourceRows - 3.0);
            EXPECT_LE(col, layout.sourceCols - 3.0);
        }
        // The turn is read from the transform's first column: atan2(m[1][0], m[0][0]) cancels the
        // scale and leaves the angle, here in degrees.
        const double turn = std::atan2(p.transform.m[1][0], p.transform.m[0][0]) * 180.0 / 3.14159265358979;
        EXPECT_LE(std::fabs(turn), o.maxRotation + 1e-9);
        // SourceStep is source pixels per piece pixel, so its reciprocal is the piece's scale. A
        // step of 0.98 gives a scale of about 1.0204, which passes only when maxScaleChange is at
        // least 0.0204.
        EXPECT_NEAR(1.0 / p.transform.SourceStep(), 1.0, o.maxScaleChange + 1e-9);
        EXPECT_NEAR(p.gain, 1.0, o.maxContrast + 1e-9);
        // 127.5 * (1 - gain) is the offset that keeps mid-grey 127.5 fixed under the gain. For
        // gain 1.04 that is -5.1, and the recorded offset may stray from it by maxBrightness.
        EXPECT_NEAR(p.offset, 127.5 * (1.0 - p.gain), o.maxBrightness + 1e-9);
        EXPECT_EQ(p.noise, o.noise);

        // Neighbours along the sweep share about the asked overlap; a hand-held
        // sweep drifts, so allow a margin.
        const int gridRow = k / gridCols, gridCol = k % gridCols;
        // Pieces run row by row: piece k sits at row k / gridCols and column k % gridCols, so its
        // right neighbour is k + 1 and its lower one is k + gridCols. The k checks cover a short
        // last row. With 5 pieces on a 2 x 3 grid, piece 2 has no right neighbour, and its lower
        // index 5 is past the end.
        if (gridCol + 1 < gridCols && k + 1 < c.pieces) {
            EXPECT_NEAR(SharedWith(p, layout.pieces[k + 1]), o.overlap, 0.15) << k;
        }
        if (gridRow + 1 < gridRows && k + gridCols < c.pieces) {
            EXPECT_NEAR(SharedWith(p, layout.pieces[k + gridCols]), o.overlap, 0.15) << k;
        }
    }
    // The source is no bigger than the pieces need.
    EXPECT_LE(layout.sourceCols, gridCols * o.pieceCols + 30);
    // Each bound allows 30 pixels beyond the pieces laid edge to edge; overlapping pieces need
    // less than that.
    EXPECT_LE(layout.sourceRows, gridRows * o.pieceRows + 30);
}

// The fields are layout, piece count, expected grid rows and columns, and optionally the asked
// column count. A Grid of 5 pieces is expected as 2 x 3, and a Grid of 6 asked for 2 columns as 3
// x 2.
INSTANTIATE_TEST_SUITE_P(Layouts, EachLayout,
                         testing::Values(LayoutCase{Layout::Row, 2, 1, 2}, LayoutCase{Layout::Row, 4, 1, 4},
                                         LayoutCase{Layout::Column, 3, 3, 1}, LayoutCase{Layout::Grid, 4, 2, 2},
                                         LayoutCase{Layout::Grid, 5, 2, 3}, LayoutCase{Layout::Row, 1, 1, 1},
                                         LayoutCase{Layout::Grid, 9, 3, 3}, LayoutCase{Layout::Grid, 6, 3, 2, 2}));

// Changing noise and maxBrightness must leave every transform entry unchanged, while a new seed
// must move piece 1's translation entry m[0][2].
TEST(PlanPieces, SeedDecidesTheLayoutAndScannerOptionsDoNotMoveIt)
{
    ScanSetOptions o;
    o.pieces = 3;
    const scangen::PieceLayout a = scangen::PlanPieces(o);
    ScanSetOptions noisier = o;
    noisier.noise = 9.0;
    noisier.maxBrightness = 30.0;
    const scangen::PieceLayout b = scangen::PlanPieces(noisier);
    ScanSetOptions reseeded = o;
    reseeded.seed = 2;
    const scangen::PieceLayout c = scangen::PlanPieces(reseeded);
    // Equal sourceRows shows the source size does not follow the scanner options either.
    ASSERT_EQ(a.sourceRows, b.sourceRows);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(a.pieces[k].transform.m[i][j], b.pieces[k].transform.m[i][j]);
    EXPECT_NE(a.pieces[1].transform.m[0][2], c.pieces[1].transform.m[0][2]);
}

TEST(PlanPieces, AskedTurnsBeyondThreeDegreesAreHonoured)
{
    ScanSetOptions o;
    o.pieces = 4;
    // A limit of 180 degrees lets random turns reach far; because the draws are random, only the
    // largest of four must exceed 10 degrees.
    o.maxRotation = 180.0;
    double largest = 0.0;
    for (const PiecePlacement& p : scangen::PlanPieces(o).pieces)
        largest = std::max(largest, std::fabs(std::atan2(p.transform.m[1][0], p.transform.m[0][0])) * 57.2957795);
    EXPECT_GT(largest, 10.0);
}

// A sweep across the picture in any direction: every piece takes the set's turn,
// and neighbours along the sweep still share the asked overlap.
TEST(PlanPieces, ATurnedSweepTurnsEveryPieceAndKeepsItsOverlaps)
{
    // maxRotation 0 removes random turns, so every piece's angle must equal the set's turn.
    // std::remainder folds the difference into -180..180, so -135 and 225 compare equal.
    for (double turn : {45.0, 90.0, 180.0, -135.0}) {
        ScanSetOptions o = OptionsFor({Layout::Row, 3, 1, 3});
        o.turn = turn;
        o.maxRotation = 0.0;
        const scangen::PieceLayout layout = scangen::PlanPieces(o);
        for (std::size_t k = 0; k < layout.pieces.size(); ++k) {
            const scangen::PieceTransform& t = layout.pieces[k].transform;
            const double angle = std::atan2(t.m[1][0], t.m[0][0]) * 180.0 / 3.14159265358979;
            EXPECT_NEAR(std::remainder(angle - turn, 360.0), 0.0, 1e-9) << turn;
            if (k + 1 < layout.pieces.size()) {
                EXPECT_NEAR(SharedWith(layout.pieces[k], layout.pieces[k + 1]), o.overlap, 0.15) << turn;
            }
            double r = 0, c = 0;
            // Pixel (0,0) of each turned piece must still map to non-negative source coordinates.
            t.Map(0, 0, r, c);
            EXPECT_GE(r, 0.0);
            EXPECT_GE(c, 0.0);
        }
    }
}

// Scans that grow steadily along the sweep, and scans turned in the scanner: the
// turned ones swap their sides but cover what the unturned ones would.
TEST(PlanPieces, ScaleDriftsAlongTheSweepAndTurnedPiecesKeepTheirPlace)
{
    // With maxScaleChange 0, drift is the only scale change. A scaleDrift of 0.03 over four pieces
    // gives scales 1.00, 1.01, 1.02 and 1.03, a step of 0.03 / 3, as checked below.
    ScanSetOptions o = OptionsFor({Layout::Row, 4, 1, 4});
    o.maxScaleChange = 0.0;
    o.scaleDrift = 0.03;
    const scangen::PieceLayout plain = scangen::PlanPieces(o);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(1.0 / plain.pieces[k].transform.SourceStep(), 1.0 + 0.01 * k, 1e-9) << k;

    // pieceTurns gives each piece a scanner turn in degrees; the source size must not change with
    // them.
    o.pieceTurns = {90, 180, 0, 270};
    const scangen::PieceLayout turned = scangen::PlanPieces(o);
    EXPECT_EQ(turned.sourceRows, plain.sourceRows);
    EXPECT_EQ(turned.sourceCols, plain.sourceCols);
    for (int k = 0; k < 4; ++k) {
        const PiecePlacement& t = turned.pieces[k];
        const PiecePlacement& p = plain.pieces[k];
        // A turn of 90 or 270 swaps rows and columns, so piece 0 turned 90 comes out 160 x 120;
        // turns of 0 and 180 keep the shape.
        const bool quarter = o.pieceTurns[k] % 180 != 0;
        EXPECT_EQ(t.rows, quarter ? p.cols : p.rows) << k;
        EXPECT_EQ(t.cols, quarter ? p.rows : p.cols) << k;
        // The centre pixel of either lies on the same source point.
        double tr = 0, tc = 0, pr = 0, pc = 0;
        // The centre (rows-1)/2, (cols-1)/2 is compared because a turn by a multiple of 90 degrees
        // about the centre leaves it in place.
        t.transform.Map(0.5 * (t.rows - 1), 0.5 * (t.cols - 1), tr, tc);
        p.transform.Map(0.5 * (p.rows - 1), 0.5 * (p.cols - 1), pr, pc);
        EXPECT_NEAR(tr, pr, 1e-9) << k;
        EXPECT_NEAR(tc, pc, 1e-9) << k;
    }
}
