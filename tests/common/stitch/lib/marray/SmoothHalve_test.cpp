#include "SmoothHalve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ImageFun.h"

namespace {

ZMR::CImage<float> Noise(int rows, int cols, int bands, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    ZMR::CImage<float> im(rows, cols, bands);
    for (int i = 0; i < im.m_nData; ++i)
        im[i] = value(random);
    return im;
}

// Row by row, the same bits as smoothing and halving the whole image: odd and even
// sizes, images shorter than the kernel, no smoothing at all, one and three bands.
TEST(SmoothHalve, RowByRowEqualsSmoothingThenHalvingTheWholeImage)
{
    const struct {
        int rows, cols, bands;
        float sigma;
    } cases[] = {
        {9, 12, 3, 0.5f}, {10, 7, 3, 0.5f}, {1, 1, 3, 0.5f}, {2, 3, 1, 0.5f}, {3, 5, 3, 1.3f},
        {17, 6, 1, 1.3f}, {6, 9, 3, 0.1f},  {7, 8, 1, 2.0f}, {40, 33, 3, 0.5f},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        const ZMR::CImage<float> image = Noise(c.rows, c.cols, c.bands, seed++);
        ZMR::CImage<float> smoothed, expected;
        ConvolveGaussian(smoothed, image, c.sigma);
        DownSample2_3x3(expected, smoothed);

        ZMR::CImage<float> actual;
        CSmoothHalver halver(actual, c.rows, c.cols, c.bands, c.sigma);
        for (int r = 0; r < c.rows; ++r)
            halver.AddRow(image.pixelReference(r, 0, 0));
        ASSERT_EQ(actual.size().Dump(), expected.size().Dump()) << c.rows << "x" << c.cols;
        EXPECT_EQ(std::memcmp(actual.m_pData, expected.m_pData, sizeof(float) * expected.m_nData), 0)
            << c.rows << "x" << c.cols << "x" << c.bands << " sigma " << c.sigma;
    }
}

}  // namespace
