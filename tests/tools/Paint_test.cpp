#include <gtest/gtest.h>

#include <cmath>

#include "Paint.h"

namespace {
// Sum over the picture of how much white was painted onto black (in pixels).
double PaintedArea(const ZMR::CImage<float>& im)
{
    double sum = 0.0;
    for (int r = 0; r < im.nRows(); ++r)
        for (int c = 0; c < im.nCols(); ++c)
            sum += im(r, c, 0) / 255.0;
    return sum;
}
const scangen::Rgb kWhite = {255, 255, 255};
}  // namespace

TEST(Paint, RectOnPixelEdgesIsExact)
{
    // Pixel (r, c) spans r - 0.5 .. r + 0.5, so these edges fall between pixels.
    ZMR::CImage<float> im(6, 6, 3);
    scangen::FillRect(im, 0.5f, 1.5f, 3.5f, 4.5f, kWhite);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const bool inside = r >= 1 && r <= 3 && c >= 2 && c <= 4;
            EXPECT_FLOAT_EQ(im(r, c, 1), inside ? 255.0f : 0.0f) << r << "," << c;
        }
}

TEST(Paint, EdgesCoverPixelsByTheirShare)
{
    // A half-pixel edge, a turned square and a disc: antialiased coverage adds up to
    // the true area, where a stair-stepped edge would be off by whole rows.
    {
        ZMR::CImage<float> im(8, 8, 3);
        scangen::FillRect(im, 1.5f, 1.5f, 4.0f, 5.5f, kWhite);
        EXPECT_NEAR(PaintedArea(im), 2.5 * 4.0, 0.01);
        EXPECT_NEAR(im(4, 3, 0), 127.5f, 0.5f);
    }
    {
        ZMR::CImage<float> im(40, 40, 3);
        const float h = 10.0f;  // half diagonal of a square turned 45 degrees
        const float corners[4][2] = {{20 - h, 20}, {20, 20 + h}, {20 + h, 20}, {20, 20 - h}};
        scangen::FillConvexPolygon(im, corners, 4, kWhite);
        EXPECT_NEAR(PaintedArea(im), 2.0 * h * h, 0.02 * 2.0 * h * h);
    }
    {
        ZMR::CImage<float> im(40, 40, 3);
        scangen::FillDisc(im, 19.3f, 20.6f, 9.0f, kWhite);
        EXPECT_NEAR(PaintedArea(im), 3.14159265 * 81.0, 0.01 * 3.14159265 * 81.0);
    }
}

TEST(Paint, BlendMixesAndIgnoresPointsOutside)
{
    ZMR::CImage<float> im(2, 2, 3);
    im = 100.0f;
    scangen::Blend(im, 1, 1, {200, 0, 100}, 0.25f);
    EXPECT_FLOAT_EQ(im(1, 1, 0), 125.0f);
    EXPECT_FLOAT_EQ(im(1, 1, 1), 75.0f);
    EXPECT_FLOAT_EQ(im(1, 1, 2), 100.0f);
    scangen::Blend(im, -1, 0, kWhite, 1.0f);
    scangen::Blend(im, 0, 2, kWhite, 1.0f);
    scangen::FillDisc(im, -50.0f, -50.0f, 10.0f, kWhite);
    EXPECT_FLOAT_EQ(im(0, 0, 0), 100.0f);
    EXPECT_FLOAT_EQ(im(0, 1, 0), 100.0f);
}
