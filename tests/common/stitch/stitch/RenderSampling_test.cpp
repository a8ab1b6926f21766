/*
 * Tests CRender's samplers on a source whose two bands are linear in position, so a bilinear read
 * can be checked exactly. A table of positions checks where nearest and bilinear sampling read. It
 * covers the offset forms, which write into an output at a given row and column with a mask, and
 * the forms that size their own output. One of those returns plain values and one returns values
 * multiplied by a weight, and these are compared with ComputeWeightImage's coordinate form.
 * Further tests check the tent weight grid, clipping and overwriting by the offset forms, and
 * ComputeWeightIsMax's tie tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render.h"

namespace {

// Two bands that are linear in the position, so bilinear sampling is exact:
// band 0 = 10 row + col, band 1 = -(10 row + col).
ZMR::CImage<float> LinearSource(int rows, int cols)
{
    ZMR::CImage<float> im(rows, cols, 2);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            im(r, c, 0) = 10.0f * r + c;
            im(r, c, 1) = -(10.0f * r + c);
        }
    return im;
}

// A one-row coordinate image holding the given (row, col) positions.
ZMR::CImage<float> Coords(std::initializer_list<std::pair<float, float>> positions)
{
    ZMR::CImage<float> coords(1, static_cast<int>(positions.size()), 2);
    int j = 0;
    for (const auto& p : positions) {
        coords(0, j, 0) = p.first;
        coords(0, j, 1) = p.second;
        ++j;
    }
    return coords;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// nearestRow and nearestCol give the source pixel that nearest sampling is expected to copy.
// Bilinear sampling also needs the pixel below and to the right. So row 4.0 in a five-row source
// reads for nearest but not for bilinear, while row 3.5 uses rows 3 and 4 and reads for both.
struct SampleCase {
    const char* name;
    float y, x;
    bool nearestReads;
    int nearestRow, nearestCol;
    bool bilinearReads;
};

// Source of 5 rows and 6 columns.
const SampleCase kSampleCases[] = {
    {"just above -1 reads row 0", -0.5f, 3.7f, true, 0, 3, false},
    {"interior", 2.25f, 1.5f, true, 2, 1, true},
    {"last row is no top-left", 4.0f, 0.0f, true, 4, 0, false},
    {"half a row before the last", 3.5f, 1.0f, true, 3, 1, true},
    {"last column", 1.0f, 5.0f, true, 1, 5, false},
    {"beyond the rows", 5.0f, 1.0f, false, 0, 0, false},
    {"at -1", -1.0f, 1.0f, false, 0, 0, false},
    {"invalid marker", kInvalidCoordinate, kInvalidCoordinate, false, 0, 0, false},
    {"not a number", kNaN, 2.0f, false, 0, 0, false},
    {"huge", 3e9f, 3e9f, false, 0, 0, false},
};

TEST(RenderSampling, SamplersReadOnlyInsideTheSource)
{
    CRender render;
    const ZMR::CImage<float> source = LinearSource(5, 6);
    for (const SampleCase& c : kSampleCases) {
        SCOPED_TRACE(c.name);
        const ZMR::CImage<float> coords = Coords({{c.y, c.x}});
        const float untouched = -7.0f;

        ZMR::CImage<float> out(3, 4, 2);
        out = untouched;
        ZMR::CImage<unsigned char> mask(3, 4, 1);
        // Offsets 1 and 2 put the single coordinate's result at out(1, 2) and mask(1, 2).
        render.SampleImageNearest(out, mask, coords, source, 1, 2);
        EXPECT_EQ(mask(1, 2, 0), c.nearestReads ? 1 : 0);
        // The value -7 shows that a position which is not read leaves the output unwritten.
        EXPECT_EQ(out(1, 2, 0), c.nearestReads ? 10.0f * c.nearestRow + c.nearestCol : untouched);
        EXPECT_EQ(out(1, 2, 1), c.nearestReads ? -(10.0f * c.nearestRow + c.nearestCol) : untouched);

        out = untouched;
        // The mask is cleared because the nearest call may have set it.
        mask.zeros();
        render.SampleImageBilinear(out, mask, coords, source, 1, 2);
        EXPECT_EQ(mask(1, 2, 0), c.bilinearReads ? 1 : 0);
        // For the interior case, 10 × 2.25 + 1.5 = 24.
        EXPECT_FLOAT_EQ(out(1, 2, 0), c.bilinearReads ? 10.0f * c.y + c.x : untouched);

        ZMR::CImage<float> plain, weighted, weight, fromCoords;
        render.SampleImageBilinear(plain, coords, source);
        render.SampleImageBilinear(weighted, weight, coords, source);
        // These three forms size their outputs from the 1 x 1 coordinate image, so each result is
        // at (0, 0).
        render.ComputeWeightImage(fromCoords, coords, source.size());
        if (c.bilinearReads) {
            EXPECT_FLOAT_EQ(plain(0, 0, 1), -(10.0f * c.y + c.x));
            EXPECT_GT(weight(0, 0, 0), 0.0f);
            EXPECT_FLOAT_EQ(weighted(0, 0, 0), (10.0f * c.y + c.x) * weight(0, 0, 0));
            // The weight from coordinates alone must equal the weight returned with the sample
            // exactly.
            EXPECT_EQ(fromCoords(0, 0, 0), weight(0, 0, 0));
        } else {
            EXPECT_EQ(plain(0, 0, 0), 0.0f);
            EXPECT_EQ(weighted(0, 0, 0), 0.0f);
            EXPECT_EQ(weight(0, 0, 0), 0.0f);
        }
        // For positions that nearest reads but bilinear does not, such as row -0.5, the coordinate
        // weight is not asserted.
        if (!c.nearestReads) {
            EXPECT_EQ(fromCoords(0, 0, 0), 0.0f);
        }
    }
}

TEST(RenderSampling, OffsetFormsOverwriteAndStayInsideTheOutput)
{
    CRender render;
    const ZMR::CImage<float> source = LinearSource(5, 6);
    // A 2 x 2 coordinate block placed at the output's bottom-right corner: only its
    // top-left pixel lands inside.
    ZMR::CImage<float> coords(2, 2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // The four coordinates point at source rows 1 .. 2 and columns 2 .. 3.
            coords(i, j, 0) = 1.0f + i;
            coords(i, j, 1) = 2.0f + j;
        }
    ZMR::CImage<float> out(3, 3, 2);
    out = 99.0f;
    ZMR::CImage<unsigned char> mask(3, 3, 1);
    // At offset (2, 2) in a 3 x 3 output, only coordinate (0, 0) lands inside. It reads source (1,
    // 2), which is 12.
    render.SampleImageBilinear(out, mask, coords, source, 2, 2);
    EXPECT_EQ(out(2, 2, 0), 12.0f);
    EXPECT_EQ(mask(2, 2, 0), 1);
    int marked = 0;
    for (int i = 0; i < mask.m_nData; ++i)
        marked += mask[i];
    EXPECT_EQ(marked, 1);
    // At offset (0, 0), out(1, 1) takes coordinate (1, 1), source (2, 3), which is 23. out(2, 2)
    // lies beyond the 2 x 2 block, so it keeps 12.
    render.SampleImageNearest(out, mask, coords, source, 0, 0);
    EXPECT_EQ(out(1, 1, 0), 23.0f);
    EXPECT_EQ(out(2, 2, 0), 12.0f);
}

// The weight is the product of a row tent and a column tent, each 1 at the centre and 0 on the
// border. At (25, 50) that is 25/50 × 50/100 = 0.25. The third size entry is ignored, and the grid
// has one band.
TEST(RenderSampling, TentWeights)
{
    CRender render;
    ZMR::CImage<float> grid;
    CZMRArray<int> size(3);
    size[0] = 101;
    size[1] = 201;
    size[2] = 3;
    render.ComputeWeightImage(grid, size);
    ASSERT_EQ(grid.nRows(), 101);
    ASSERT_EQ(grid.nCols(), 201);
    ASSERT_EQ(grid.nBands(), 1);
    EXPECT_EQ(grid(50, 100, 0), 1.0f);
    EXPECT_EQ(grid(50, 0, 0), 0.0f);
    EXPECT_EQ(grid(0, 100, 0), 0.0f);
    EXPECT_EQ(grid(100, 200, 0), 0.0f);
    EXPECT_FLOAT_EQ(grid(25, 50, 0), 0.25f);

    // Positions between -1 and 0 pass the weight's bounds test; beyond two borders
    // at once they must still weigh nothing.
    ZMR::CImage<float> weight;
    render.ComputeWeightImage(weight, Coords({{25.0f, 50.0f}, {-0.5f, -0.5f}, {-0.5f, 50.0f}}), size);
    EXPECT_FLOAT_EQ(weight(0, 0, 0), 0.25f);
    EXPECT_EQ(weight(0, 1, 0), 0.0f);
    EXPECT_EQ(weight(0, 2, 0), 0.0f);
}

TEST(RenderSampling, WeightIsMaxKeepsNearTiesAndDropsTheBorder)
{
    CRender render;
    // 5 x 5 grid: tent weight 1 at the centre, 0.25 at (1, 1), 0 on the border.
    ZMR::CImage<float> maxWeight(5, 5, 1);
    maxWeight(2, 2, 0) = 1.0009f;  // another image within 0.001: both own it
    maxWeight(1, 1, 0) = 0.2515f;  // beaten by more than 0.001
    maxWeight(1, 2, 0) = 0.5f;     // exactly this image's own weight
    maxWeight(0, 2, 0) = 0.0f;     // border: never owned
    ZMR::CImage<float> isMax;
    // The result has maxWeight's 5 x 5 size. A pixel is owned when its own tent weight is positive
    // and no more than 0.001 below maxWeight there. At (1, 1), 0.2515 beats 0.25 by 0.0015, so the
    // pixel is not owned.
    render.ComputeWeightIsMax(isMax, maxWeight);
    EXPECT_EQ(isMax(2, 2, 0), 1.0f);
    EXPECT_EQ(isMax(1, 1, 0), 0.0f);
    EXPECT_EQ(isMax(1, 2, 0), 1.0f);
    EXPECT_EQ(isMax(0, 2, 0), 0.0f);
    EXPECT_EQ(isMax(4, 4, 0), 0.0f);
}

}  // namespace
