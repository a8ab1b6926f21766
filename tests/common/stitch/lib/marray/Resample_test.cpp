/*
 * Tests the resampling functions DownSample2_3x3, DownSample2_2x2 and UpSample2_Bilinear on float,
 * int and byte images, built and read back through the fixtures helpers. DownSample2_3x3 is
 * checked against DownSampleReference, a direct per-pixel form of the same weighted window. The
 * in-place overloads must give the same sizes and values as the two-argument forms.
 */
#include "ImageFun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ImageFixtures.h"

namespace {

using fixtures::Dims;
using fixtures::ImageOf;
using fixtures::MakeImage;
using fixtures::Values;

TEST(DownSample2_3x3, SizesRoundUp)
{
    struct Case {
        int rows, cols, bands;
        std::vector<int> expected;
    };
    // Output size is (n + 1) / 2 in rows and columns, and bands are unchanged: 5 x 7 gives 3 x 4,
    // and 2 x 9 gives 1 x 5.
    for (const Case& t : {Case{5, 7, 3, {3, 4, 3}}, Case{4, 6, 1, {2, 3, 1}}, Case{1, 1, 2, {1, 1, 2}},
                          Case{2, 9, 1, {1, 5, 1}}}) {
        ZMR::CImage<float> out;
        DownSample2_3x3(out, ZMR::CImage<float>(t.rows, t.cols, t.bands));
        EXPECT_EQ(Dims(out), t.expected) << t.rows << " x " << t.cols;
        ZMR::CImage<unsigned char> bytes;
        DownSample2_3x3(bytes, ZMR::CImage<unsigned char>(t.rows, t.cols, t.bands));
        EXPECT_EQ(Dims(bytes), t.expected);
    }
    // An empty input gives an empty output rather than a 0 x 0 image with bands.
    ZMR::CImage<int> empty;
    DownSample2_3x3(empty, ZMR::CImage<int>());
    EXPECT_TRUE(empty.isEmpty());
}

// The naive definition: the 1 2 1 window centred on (2i, 2j), indices clamped.
ZMR::CImage<float> DownSampleReference(const ZMR::CImage<float>& in)
{
    // The outer product of 1 2 1 with itself sums to 16, hence the division by 16 below.
    const int w[3] = {1, 2, 1};
    return ImageOf<float>((in.nRows() + 1) / 2, (in.nCols() + 1) / 2, in.nBands(), [&](int i, int j, int k) {
        double sum = 0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Clamping repeats edge pixels, so row -1 reads row 0 and a single-row image puts
                // all row weights, 1 + 2 + 1 = 4, on row 0.
                const int r = std::clamp(2 * i + a - 1, 0, in.nRows() - 1);
                const int c = std::clamp(2 * j + b - 1, 0, in.nCols() - 1);
                sum += w[a] * w[b] * in(r, c, k);
            }
        return sum / 16;
    });
}

TEST(DownSample2_3x3, WindowCentredOnEvenPixels)
{
    // Row [0, 16, 32, 48]: pixel 0 sees (0, 0, 16), pixel 1 sees (16, 32, 48).
    ZMR::CImage<float> out;
    DownSample2_3x3(out, MakeImage<float>(1, 4, 1, {0, 16, 32, 48}));
    // With every row clamped to row 0, the row weights multiply by 4: (0 + 2 x 0 + 16) x 4 / 16 =
    // 4 and (16 + 2 x 32 + 48) x 4 / 16 = 32.
    EXPECT_EQ(Values(out), (std::vector<float>{4, 32}));

    // Small integers keep every float sum exact, so the comparison is exact.
    const ZMR::CImage<float> in = ImageOf<float>(7, 6, 3, [](int r, int c, int k) { return (r * 7 + c * 3 + k) % 10; });
    DownSample2_3x3(out, in);
    EXPECT_EQ(Values(out), Values(DownSampleReference(in)));

    ZMR::CImage<float> inPlace = in;
    DownSample2_3x3(inPlace);
    EXPECT_EQ(Dims(inPlace), Dims(out));
    EXPECT_EQ(Values(inPlace), Values(out));
}

TEST(DownSample2_3x3, IntegerFormsTruncate)
{
    // Column [1, 0]: the window sum is 4 + 8 = 12, so 12 / 16.
    ZMR::CImage<float> f;
    DownSample2_3x3(f, MakeImage<float>(2, 1, 1, {1, 0}));
    EXPECT_EQ(f[0], 0.75f);
    ZMR::CImage<int> i;
    DownSample2_3x3(i, MakeImage<int>(2, 1, 1, {1, 0}));
    // The int and byte forms truncate 12 / 16 to 0 instead of rounding up to 1.
    EXPECT_EQ(i[0], 0);
    ZMR::CImage<unsigned char> b;
    DownSample2_3x3(b, MakeImage<unsigned char>(2, 1, 1, {1, 0}));
    EXPECT_EQ(b[0], 0);

    // 16 x 255 fits the byte sum's int: a constant stays constant.
    DownSample2_3x3(b, ImageOf<unsigned char>(3, 5, 3, [](int, int, int) { return 255; }));
    EXPECT_EQ(Values(b), std::vector<unsigned char>(2 * 3 * 3, 255));
    // A negative constant survives: -7 x 16 / 16 is exact, so truncation has nothing to drop.
    DownSample2_3x3(i, ImageOf<int>(1, 1, 1, [](int, int, int) { return -7; }));
    EXPECT_EQ(i[0], -7);
}

TEST(DownSample2_2x2, DropsOddEdgeAndTruncatesMean)
{
    ZMR::CImage<unsigned char> out;
    // The 2 x 2 form rounds down instead, 5 / 2 = 2 and 7 / 2 = 3, dropping the odd last row and
    // column.
    DownSample2_2x2(out, ZMR::CImage<unsigned char>(5, 7, 3));
    EXPECT_EQ(Dims(out), (std::vector<int>{2, 3, 3}));

    // Two pixels of two bands each block: (1 + 2 + 3 + 5) / 4 and (4 x 255) / 4.
    DownSample2_2x2(out, MakeImage<unsigned char>(3, 2, 2, {1, 255, 2, 255, 3, 255, 5, 255, 99, 99, 99, 99}));
    EXPECT_EQ(Dims(out), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(Values(out), (std::vector<unsigned char>{2, 255}));
}

TEST(UpSample2_Bilinear, DoublesWithRepeatedLastRowAndColumn)
{
    struct Case {
        const char* name;
        ZMR::CImage<float> in;
        std::vector<float> expected;
    };
    // Even output pixels copy the input and odd ones average their two neighbours; past the last
    // input the row or column is repeated, so for 2 x 2 the last output row repeats the one before
    // it.
    const std::vector<Case> cases = {
        {"single pixel", MakeImage<float>(1, 1, 1, {5}), {5, 5, 5, 5}},
        {"one row", MakeImage<float>(1, 2, 1, {0, 2}), {0, 1, 2, 2, 0, 1, 2, 2}},
        {"one column", MakeImage<float>(2, 1, 1, {0, 2}), {0, 0, 1, 1, 2, 2, 2, 2}},
        {"2 x 2", MakeImage<float>(2, 2, 1, {0, 4, 8, 12}),
         {0, 2, 4, 4, 4, 6, 8, 8, 8, 10, 12, 12, 8, 10, 12, 12}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ZMR::CImage<float> out;
        UpSample2_Bilinear(out, t.in);
        EXPECT_EQ(Dims(out), (std::vector<int>{2 * t.in.nRows(), 2 * t.in.nCols(), 1}));
        EXPECT_EQ(Values(out), t.expected);
        ZMR::CImage<float> inPlace = t.in;
        UpSample2_Bilinear(inPlace);
        EXPECT_EQ(Values(inPlace), t.expected);
    }

    // Bands stay apart: band 1 is band 0 times -3.
    ZMR::CImage<float> bands = ImageOf<float>(2, 2, 2, [](int r, int c, int k) { return (r * 8 + c * 4) * (k ? -3 : 1); });
    ZMR::CImage<float> out;
    UpSample2_Bilinear(out, bands);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out(r, c, 1), -3 * out(r, c, 0)) << r << ", " << c;
    // Pixel (1, 1) lies between all four inputs 0, 4, 8 and 12, so it is their mean, 6.
    EXPECT_EQ(out(1, 1, 0), 6.0f);
}

TEST(UpSample2_Bilinear, RepeatedDoublings)
{
    const ZMR::CImage<float> in = ImageOf<float>(3, 2, 3, [](int r, int c, int k) { return r * 4 + c * 2 + k; });
    ZMR::CImage<float> twice, once, expected;
    UpSample2_Bilinear(once, in);
    UpSample2_Bilinear(expected, once);
    // The third argument counts the doublings: two turn 3 x 2 into 12 x 8, matching two single
    // calls.
    UpSample2_Bilinear(twice, in, 2);
    EXPECT_EQ(Dims(twice), (std::vector<int>{12, 8, 3}));
    EXPECT_EQ(Values(twice), Values(expected));

    // Zero or a negative count returns an unchanged copy.
    for (int k : {0, -1}) {
        ZMR::CImage<float> copy;
        UpSample2_Bilinear(copy, in, k);
        EXPECT_EQ(Dims(copy), Dims(in));
        EXPECT_EQ(Values(copy), Values(in));
    }
}

}  // namespace
