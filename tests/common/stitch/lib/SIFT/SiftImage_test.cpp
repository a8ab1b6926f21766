/*
 * Checks the pyramid resampling helpers (ReduceSize, DoubleSize, HalfImageSize, CopyImage,
 * SampleBilinear) and the per-level Gaussian of CSiftBlur. Ramps, impulses, flat images and steps
 * are used because their outputs can be worked by hand. kKernels lists each level's expected
 * separable taps, and both the impulse and the edge checks derive their expectations from them.
 */
#include "SiftBlur.h"
#include "SiftImage.h"
#include "SiftTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using sift_test::MakeImage;

TEST(SiftImage, ReduceSizeKeepsTwoOfEveryThreeSamplesAtTheirTruePositions)
{
    // Sizes include values not divisible by 3 and a tiny 5x8 image.
    const int sizes[][2] = {{27, 40}, {30, 31}, {62, 41}, {5, 8}};
    for (const auto& size : sizes) {
        CStoragePools pools;
        const int rows = size[0], cols = size[1];
        // On a ramp every output equals the input position it stands for: 1.5x + 0.25.
        ImageSt* rowRamp = MakeImage(pools, rows, cols, [](int r, int) { return float(r); });
        ImageSt* colRamp = MakeImage(pools, rows, cols, [](int, int c) { return float(c); });
        ImageSt* reducedRows = ReduceSize(rowRamp, kPoolImages, pools);
        ImageSt* reducedCols = ReduceSize(colRamp, kPoolImages, pools);
        // Output size is 2n/3 rounded down, for example 27 -> 18 and 40 -> 26.
        ASSERT_EQ(reducedRows->rows, 2 * rows / 3);
        ASSERT_EQ(reducedRows->cols, 2 * cols / 3);
        for (int r = 0; r < reducedRows->rows; ++r)
            for (int c = 0; c < reducedRows->cols; ++c) {
                // Output sample 2 stands for input position 3.25, between inputs 3 and 4, which
                // takes weights 0.75 and 0.25.
                ASSERT_FLOAT_EQ(reducedRows->pixels[r][c], 1.5f * r + 0.25f) << rows << "x" << cols;
                ASSERT_FLOAT_EQ(reducedCols->pixels[r][c], 1.5f * c + 0.25f) << rows << "x" << cols;
            }
    }
}

TEST(SiftImage, ReduceSizeWeighsTheNearSampleMost)
{
    CStoragePools pools;
    ImageSt* impulse = MakeImage(pools, 3, 3, [](int r, int c) { return r == 0 && c == 0 ? 16.0f : 0.0f; });
    ImageSt* out = ReduceSize(impulse, kPoolImages, pools);
    ASSERT_EQ(out->rows, 2);
    // Output (0, 0) stands for input (0.25, 0.25), so the impulse gets weight 0.75 on each axis:
    // 0.75 * 0.75 * 16 = 9.
    EXPECT_FLOAT_EQ(out->pixels[0][0], 9.0f);  // 0.5625 * 16
    // Output column 1 stands for input 1.75, which mixes inputs 1 and 2 and so never reaches the
    // impulse at column 0.
    EXPECT_FLOAT_EQ(out->pixels[0][1], 0.0f);
    EXPECT_FLOAT_EQ(out->pixels[1][1], 0.0f);
}

TEST(SiftImage, DoubleSizeInterpolatesBetweenSamples)
{
    CStoragePools pools;
    ImageSt* image = MakeImage(pools, 4, 5, [](int r, int c) { return float(10 * r + c); });
    ImageSt* doubled = DoubleSize(image, kPoolImages, pools);
    // Doubling gives 2n-2 samples, 4 -> 6 and 5 -> 8. Even outputs repeat the input and odd
    // outputs fall midway between neighbours.
    ASSERT_EQ(doubled->rows, 6);
    ASSERT_EQ(doubled->cols, 8);
    for (int r = 0; r < doubled->rows; ++r)
        for (int c = 0; c < doubled->cols; ++c)
            ASSERT_FLOAT_EQ(doubled->pixels[r][c], 10.0f * r / 2 + c / 2.0f) << r << "," << c;
}

TEST(SiftImage, CopyAndHalfSize)
{
    CStoragePools pools;
    ImageSt* image = MakeImage(pools, 5, 7, [](int r, int c) { return float(100 * r + c); });
    ImageSt* copy = CopyImage(image, kPoolKeypoints, pools);
    ASSERT_EQ(copy->rows, 5);
    EXPECT_TRUE(std::equal(image->pixels[0], image->pixels[0] + 35, copy->pixels[0]));
    // HalfImageSize keeps every second sample: 5x7 becomes 2x3, and output (1, 2) is input (2, 4),
    // worth 100*2 + 4 = 204.
    ImageSt* half = HalfImageSize(image, kPoolImages, pools);
    ASSERT_EQ(half->rows, 2);
    ASSERT_EQ(half->cols, 3);
    EXPECT_FLOAT_EQ(half->pixels[1][2], 204.0f);
}

TEST(SiftImage, SampleBilinearMixesTheFourNeighbours)
{
    CStoragePools pools;
    ImageSt* image = MakeImage(pools, 3, 3, [](int r, int c) { return float(4 * r + c * c); });
    // At integer position (1, 1) the value is exact: 4*1 + 1*1 = 5.
    EXPECT_FLOAT_EQ(SampleBilinear(image, 1.0f, 1.0f), 5.0f);
    // Row 0 at column 1.5 is midway between 1 and 4, giving 2.5. Row 1 gives 6.5, and half a row
    // between them mixes the two.
    EXPECT_FLOAT_EQ(SampleBilinear(image, 0.5f, 1.5f), 0.5f * 2.5f + 0.5f * 6.5f);
    // This form takes integer row, row fraction, integer column, column fraction. Row 1 at column
    // 0.75 is 4.75 and row 2 is 8.75, so a quarter row later gives 5.75.
    EXPECT_FLOAT_EQ(SampleBilinear(image, 1, 0.25f, 0, 0.75f), 5.0f + 0.75f);
}

// Holds a blur level and the 1-D taps that level is expected to apply along each axis.
struct KernelCase {
    int level;
    std::vector<float> weights;
};

float Sum(const std::vector<float>& weights)
{
    float sum = 0.0f;
    for (float w : weights)
        sum += w;
    return sum;
}

// Levels 0, 1 and 2 use 5, 7 and 9 taps.
const KernelCase kKernels[] = {
    {0, {0.06f, 0.24f, 0.4f, 0.24f, 0.06f}},
    {1, {0.04f, 0.1f, 0.22f, 0.28f, 0.22f, 0.1f, 0.04f}},
    {2, {0.02f, 0.0514f, 0.1183f, 0.1951f, 0.2305f, 0.1951f, 0.1183f, 0.0514f, 0.02f}},
};

TEST(SiftBlur, ImpulseSpreadsAsTheKernelInBothDirections)
{
    for (const KernelCase& kernel : kKernels) {
        CStoragePools pools;
        CSiftBlur blur;
        // An impulse at (7, 8) lies at least 4 samples from every edge, so even the 9-tap kernel
        // sees no padding.
        ImageSt* image = MakeImage(pools, 15, 17, [](int r, int c) { return r == 7 && c == 8 ? 1.0f : 0.0f; });
        blur.GaussianBlur(image, kernel.level);
        const int half = static_cast<int>(kernel.weights.size()) / 2;
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 17; ++c) {
                const int dr = r - 7 + half, dc = c - 8 + half;
                const bool inside = dr >= 0 && dr < 2 * half + 1 && dc >= 0 && dc < 2 * half + 1;
                // The blur is separable, so the output at an offset (dr, dc) within the kernel is
                // weights[dr] * weights[dc].
                const float expected = inside ? kernel.weights[dr] * kernel.weights[dc] : 0.0f;
                ASSERT_NEAR(image->pixels[r][c], expected, 1e-7f) << "level " << kernel.level << " at " << r << "," << c;
            }
    }
}

TEST(SiftBlur, EdgesRepeatTheEndSample)
{
    for (const KernelCase& kernel : kKernels) {
        CStoragePools pools;
        CSiftBlur blur;
        // A flat image stays flat (up to the kernel's own sum, 1.0001 for 9 taps) only if
        // the padding repeats the end samples.
        const float gain = Sum(kernel.weights) * Sum(kernel.weights);
        ImageSt* flat = MakeImage(pools, 6, 9, [](int, int) { return 50.0f; });
        blur.GaussianBlur(flat, kernel.level);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 9; ++c)
                ASSERT_NEAR(flat->pixels[r][c], 50.0f * gain, 1e-4f) << "level " << kernel.level;

        // A step at the first column: the first output sees the first sample repeated.
        ImageSt* step = MakeImage(pools, 1, 9, [](int, int c) { return c == 0 ? 1.0f : 0.0f; });
        blur.GaussianBlur(step, kernel.level);
        const int half = static_cast<int>(kernel.weights.size()) / 2;
        float expected = 0.0f;
        // At column 0, the centre tap and the half taps to its left all read the first sample
        // (itself or its repeats). This gives the sum of weights 0 to half, then times the full
        // column sum, because the single row is repeated vertically.
        for (int k = 0; k <= half; ++k)
            expected += kernel.weights[k];
        EXPECT_NEAR(step->pixels[0][0], expected * Sum(kernel.weights), 1e-6f) << "level " << kernel.level;
    }
}

TEST(SiftBlur, RowsLongerThanFourThousandSamplesAreBlurredWhole)
{
    CStoragePools pools;
    CSiftBlur blur;
    const int cols = 5000;
    // A single impulse at column 4990, near the far end of a 5000-column row.
    ImageSt* strip = MakeImage(pools, 3, cols, [](int, int c) { return c == 4990 ? 1.0f : 0.0f; });
    blur.GaussianBlur(strip, 2);
    const float* w = kKernels[2].weights.data();
    const float columnGain = Sum(kKernels[2].weights);
    for (int r = 0; r < 3; ++r) {
        // Each of the 3 rows sees the repeated rows above and below, so every row carries the full
        // column sum. Column 4994 is 4 away, the 9-tap kernel's outermost weight.
        EXPECT_NEAR(strip->pixels[r][4990], w[4] * columnGain, 1e-7f);
        EXPECT_NEAR(strip->pixels[r][4994], w[0] * columnGain, 1e-7f);
        // Column 4999 lies beyond the kernel's reach of 4, and the end sample it repeats is zero.
        EXPECT_NEAR(strip->pixels[r][4999], 0.0f, 1e-7f);
        EXPECT_NEAR(strip->pixels[r][100], 0.0f, 1e-7f);
    }
}

}  // namespace
