/*
 * Tests for CRender::RenderCoordinates, which fills one two-band float image for an inclusive
 * block of target pixels: band 0 holds the source row and band 1 the source column for each pixel.
 * The helpers build turned cameras and render each block with a fresh CRender. The tests check the
 * identity and exact-translation cases, compare every projection pair against point-by-point
 * Transfer, require strips to match the whole block bit for bit, and require kInvalidCoordinate
 * where no source position exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "CameraTransfer.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "RenderFixtures.h"

namespace {

// Builds a camera of the given projection, focal length and centre, then turns it by rx, ry, rz in
// degrees. UpdateParams runs only after all three angles are set, as in Turned.
CCamera Camera(const char* type, float f, float cx, float cy, float rx = 0, float ry = 0, float rz = 0)
{
    CCamera camera;
    camera.Create(type, f, cx, cy, 1000);
    camera.SetParam("rx", Degrees(rx));
    camera.SetParam("ry", Degrees(ry));
    camera.SetParam("rz", Degrees(rz));
    camera.UpdateParams();
    return camera;
}

// The block is (row0, col0, row1, col1), inclusive at both ends, so the result has row1 - row0 + 1
// rows and col1 - col0 + 1 columns.
ZMR::CImage<float> Coordinates(const CCamera& target, const CCamera& source, const CZMRArray<int>& block)
{
    CRender render;
    ZMR::CImage<float> coords;
    render.RenderCoordinates(coords, target, source, block);
    return coords;
}

TEST(RenderCoordinates, IdenticalCamerasGiveTheTargetPixelRowFirst)
{
    const CCamera camera = Turned(600, 800, 3, -4, 1);
    // Block(0, 0, 1, 1) gives a 2 x 2 image in which pixel (i, j) maps to itself. For example,
    // corner(1, 0, 0) is 1 (the row) and corner(1, 0, 1) is 0 (the column).
    const ZMR::CImage<float> corner = Coordinates(camera, camera, Block(0, 0, 1, 1));
    ASSERT_EQ(corner.size()[0], 2);
    const float expected[2][2][2] = {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(corner(i, j, k), expected[i][j][k], 1e-3) << i << j << k;

    // The positions are absolute pixels, not offsets within the block: inside(0, 0) is (10, 20),
    // not (0, 0).
    const ZMR::CImage<float> inside = Coordinates(camera, camera, Block(10, 20, 11, 21));
    ASSERT_EQ(inside.nRows(), 2);
    ASSERT_EQ(inside.nCols(), 2);
    EXPECT_NEAR(inside(0, 0, 0), 10, 1e-3);
    EXPECT_NEAR(inside(0, 0, 1), 20, 1e-3);
    EXPECT_NEAR(inside(1, 1, 0), 11, 1e-3);
}

TEST(RenderCoordinates, PureTranslationIsExact)
{
    // f = 64 keeps every step a power of two: the positions carry no rounding.
    CCamera target, source;
    target.Create("translation", 64, 0, 0, 100);
    source.Create("translation", 64, 0, 0, 100);
    source.SetParam("tx", 0.5f);
    source.SetParam("ty", -0.25f);
    source.UpdateParams();
    // With f 64, tx 0.5 moves columns by +32 and ty -0.25 moves rows by -16. For example, target
    // pixel (100, 200) maps to source (84, 232).
    const ZMR::CImage<float> coords = Coordinates(target, source, Block(100, 200, 139, 399));
    for (int i = 0; i < coords.nRows(); ++i)
        for (int j = 0; j < coords.nCols(); ++j) {
            ASSERT_EQ(coords(i, j, 0), 100 + i - 16.0f) << i << "," << j;
            ASSERT_EQ(coords(i, j, 1), 200 + j + 32.0f) << i << "," << j;
        }
}

// The block lies in the target camera. A name that begins with "generic" marks the one pair
// expected to take the path that logs "render coords generic".
struct PairCase {
    const char* name;
    CCamera target, source;
    CZMRArray<int> block;
};

// Every fast loop agrees with moving the pixels one by one through the projections.
TEST(RenderCoordinates, FastLoopsAgreeWithPointTransfer)
{
    const CCamera scan = Turned(600, 800, 5, 10, 2);
    const PairCase cases[] = {
        {"spherical view of a scan", Camera("spherical", 500, 400, 300, 0, 5), scan, Block(250, 350, 269, 379)},
        {"cylindrical view of a scan", Camera("cylindrical", 500, 400, 300, 0, 5), scan, Block(250, 350, 269, 379)},
        {"fisheye view of a scan", Camera("fisheye", 500, 400, 300, 0, 5), scan, Block(250, 350, 269, 379)},
        {"fisheyer view of a scan", Camera("fisheyer", 500, 400, 300, 0, 5), scan, Block(250, 350, 269, 379)},
        {"scan into a spherical view", scan, Camera("spherical", 500, 400, 300, 0, 5), Block(280, 380, 299, 419)},
        {"scan into a cylindrical view", scan, Camera("cylindrical", 500, 400, 300, 0, 5), Block(280, 380, 299, 419)},
        {"scan into a fisheye view", scan, Camera("fisheye", 500, 400, 300, 0, 5), Block(280, 380, 299, 419)},
        {"scan into a fisheyer view", scan, Camera("fisheyer", 500, 400, 300, 0, 5), Block(280, 380, 299, 419)},
        {"two scans", scan, Turned(600, 800, -2, 4, 0), Block(0, 0, 19, 29)},
        {"generic: spherical into cylindrical", Camera("spherical", 500, 400, 300),
         Camera("cylindrical", 400, 300, 200, 0, 10), Block(250, 350, 259, 369)},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const ZMR::CImage<float> coords = Coordinates(c.target, c.source, c.block);
        const std::string log = testing::internal::GetCapturedStderr();
        // rfind with position 0 is a prefix test, so the log line must appear exactly for the
        // generic case.
        EXPECT_EQ(log.find("render coords generic") != std::string::npos,
                  std::string(c.name).rfind("generic", 0) == 0);
        ASSERT_EQ(coords.nRows(), c.block[2] - c.block[0] + 1);
        ASSERT_EQ(coords.nCols(), c.block[3] - c.block[1] + 1);
        // Transfer takes x first, so row 0 of points holds columns and row 1 holds rows, laid out
        // row-major over the block. The comparisons below swap them back to match the row-first
        // bands.
        CMatrix<float> points(2, coords.nRows() * coords.nCols()), moved;
        for (int i = 0; i < coords.nRows(); ++i)
            for (int j = 0; j < coords.nCols(); ++j) {
                points(0, i * coords.nCols() + j) = static_cast<float>(c.block[1] + j);
                points(1, i * coords.nCols() + j) = static_cast<float>(c.block[0] + i);
            }
        // The target pixels are moved into the source camera, which is the reference each fast
        // loop must match to 0.02 pixels.
        Transfer(moved, c.source, points, c.target);
        for (int i = 0; i < coords.nRows(); ++i)
            for (int j = 0; j < coords.nCols(); ++j) {
                const int p = i * coords.nCols() + j;
                ASSERT_NEAR(coords(i, j, 0), moved(1, p), 0.02) << i << "," << j;
                ASSERT_NEAR(coords(i, j, 1), moved(0, p), 0.02) << i << "," << j;
            }
        // Renders that work a strip of rows at a time rely on each row coming out the
        // same, to the bit, as in the whole block.
        testing::internal::CaptureStderr();
        // Each strip keeps the block's full column range, so only its row offset, strip[0] -
        // block[0], is needed to find the matching row of the whole block.
        ForEachStrip(c.block, 3, [&](const CZMRArray<int>& strip) {
            const ZMR::CImage<float> part = Coordinates(c.target, c.source, strip);
            for (int i = 0; i < part.nRows(); ++i)
                for (int j = 0; j < part.nCols(); ++j)
                    for (int k = 0; k < 2; ++k)
                        ASSERT_EQ(part(i, j, k), coords(strip[0] - c.block[0] + i, j, k)) << strip[0] + i << "," << j;
        });
        // Strip renders may log too; that output is discarded, so it cannot reach the next case's
        // capture.
        testing::internal::GetCapturedStderr();
    }
}

TEST(RenderCoordinates, NoSourcePositionBeyondTheDiscOrBehindTheScan)
{
    CRender render;
    // Radius pi lies 314.16 pixels from the fisheye's axis; a scan looking
    // backwards sees the directions near the back of the disc.
    const CCamera fisheye = Camera("fisheye", 100, 0, 0);
    const CCamera backwards = Turned(600, 800, 0, 180);
    ZMR::CImage<float> coords;
    // Column j of this one-row block is pixel 300 + j from the fisheye axis at f 100, so j = 0, 14
    // and 16 give radii 3.00, 3.14 and 3.16.
    render.RenderCoordinates(coords, fisheye, backwards, Block(0, 300, 0, 320));
    EXPECT_GT(coords(0, 0, 0), 0.0f);                   // radius 3.00: in front of the scan
    // Only NaN compares unequal to itself, so this fails if the position is NaN.
    EXPECT_EQ(coords(0, 14, 0), coords(0, 14, 0));      // radius 3.14: still a number
    EXPECT_EQ(coords(0, 16, 0), kInvalidCoordinate);    // radius 3.16: beyond pi
    EXPECT_EQ(coords(0, 16, 1), kInvalidCoordinate);
    EXPECT_EQ(coords(0, 20, 1), kInvalidCoordinate);

    ZMR::CImage<float> source(600, 800, 1), out(1, 21, 1);
    source = 5.0f;
    out = -1.0f;
    ZMR::CImage<unsigned char> mask(1, 21, 1);
    // Both samplers write into the same out and mask. Invalid positions must leave out at its -1
    // fill and set the mask to 0, while valid ones read the constant 5.
    render.SampleImageNearest(out, mask, coords, source, 0, 0);
    render.SampleImageBilinear(out, mask, coords, source, 0, 0);
    EXPECT_EQ(out(0, 0, 0), 5.0f);
    for (int j = 16; j <= 20; ++j) {
        EXPECT_EQ(out(0, j, 0), -1.0f) << j;
        EXPECT_EQ(mask(0, j, 0), 0) << j;
    }

    // A spherical view all round: the scan's own view axis lands on its centre,
    // the opposite direction is behind it and has no position, though the
    // homography alone would mirror it onto the same centre.
    const CCamera sphere = Camera("spherical", 100, 314, 157);
    const CCamera scan = Turned(600, 800, 0, 0);
    render.RenderCoordinates(coords, sphere, scan, Block(157, 0, 157, 628));
    // 299.5 and 399.5 are the centre of the 600 x 800 scan.
    EXPECT_NEAR(coords(0, 314, 0), 299.5f, 0.01);
    EXPECT_NEAR(coords(0, 314, 1), 399.5f, 0.01);
    EXPECT_EQ(coords(0, 0, 0), kInvalidCoordinate);
    EXPECT_EQ(coords(0, 628, 0), kInvalidCoordinate);
}

TEST(RenderCoordinates, UnknownProjectionGivesNoPosition)
{
    CCamera unknown = Turned(600, 800, 0, 0);
    // The target's projection is set to "auto", and no coordinate loop handles that projection.
    unknown.m_projection = "auto";
    testing::internal::CaptureStderr();
    const ZMR::CImage<float> coords = Coordinates(unknown, Turned(600, 800, 0, 0), Block(0, 0, 1, 2));
    testing::internal::GetCapturedStderr();
    // m_nData counts every element in both bands, so each row and each column must be invalid.
    for (int k = 0; k < coords.m_nData; ++k)
        EXPECT_EQ(coords[k], kInvalidCoordinate);
}

}  // namespace
