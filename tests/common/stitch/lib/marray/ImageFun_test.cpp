/*
 * Tests the image block operations and helpers from ImageFun on small images whose values tell
 * their position. Copy, Add and Max take a destination offset and an optional source block given
 * as first row, first column, last row and last column. They cut the block to the destination, and
 * Copy moves only the bands both images have. Further tests cover Select, Transpose, Swap,
 * ConvertToColour, TrivialImage, ExtendZeroOrder, PixelColour and DrawRect, along with DrawRect's
 * assertion on the colour's length.
 */
#include "ImageFun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ImageFixtures.h"

namespace {

using fixtures::Dims;
using fixtures::ImageOf;
using fixtures::MakeImage;
using fixtures::Values;

// Every pixel's value names its position: 100 r + 10 c + band.
template <class T>
ZMR::CImage<T> Numbered(int rows, int cols, int bands)
{
    // The cast wraps values of 256 and more for unsigned char, so the unsigned char tests keep to
    // positions whose value stays below 256.
    return ImageOf<T>(rows, cols, bands, [](int r, int c, int k) { return 100 * r + 10 * c + k; });
}

template <class T>
class BlockCopy : public ::testing::Test {};
using PixelTypes = ::testing::Types<float, int, unsigned char>;
// Every BlockCopy typed test runs once for each of float, int and unsigned char.
TYPED_TEST_SUITE(BlockCopy, PixelTypes);

TYPED_TEST(BlockCopy, CutAtTheDestinationsFarEdges)
{
    using T = TypeParam;
    // A 4 x 4 source at (2, 3) of a 5 x 5 destination: only 3 x 2 fits.
    const ZMR::CImage<T> src = ImageOf<T>(4, 4, 2, [](int r, int c, int k) { return 1 + 10 * r + 2 * c + k; });
    ZMR::CImage<T> dst = ImageOf<T>(5, 5, 2, [](int, int, int) { return 200; });
    // src placed at (2, 3) fills destination rows 2 to 4 and columns 3 to 4 from src rows 0 to 2
    // and columns 0 to 1; everything else keeps 200.
    Copy(dst, 2, 3, src);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < 2; ++k) {
                const bool inside = r >= 2 && c >= 3;
                EXPECT_EQ(dst(r, c, k), inside ? src(r - 2, c - 3, k) : T(200)) << r << ", " << c;
            }

    // A block out of the middle of the source, and a destination offset past the
    // far edge, which copies nothing.
    ZMR::CImage<T> small(2, 3, 2);
    // Source rows 1 to 2 and columns 2 to 3 land at destination columns 1 to 2, and column 0 stays
    // 0. The first pixel written, src(1, 2), holds 1 + 10 + 4 = 15 and 16 in its two bands.
    Copy(small, 0, 1, src, 1, 2, 2, 3);
    EXPECT_EQ(Values(small), (std::vector<T>{0, 0, 15, 16, 17, 18, 0, 0, 25, 26, 27, 28}));
    const std::vector<T> before = Values(small);
    // Offsets equal to the row count (2) or the column count (3) start past the far edge, so
    // nothing is written.
    Copy(small, 2, 0, src);
    Copy(small, 0, 3, src);
    EXPECT_EQ(Values(small), before);
}

TEST(BlockCopy, DifferentBandCountsCopyTheBandsBothHave)
{
    const ZMR::CImage<int> three = Numbered<int>(2, 2, 3);
    ZMR::CImage<int> one(3, 3, 1);
    // Only band 0 of the three-band source reaches the one-band destination; there Numbered holds
    // 100 r + 10 c, so the 2 x 2 block at (1, 1) reads 0, 10, 100, 110.
    Copy(one, 1, 1, three);
    EXPECT_EQ(Values(one), (std::vector<int>{0, 0, 0, 0, 0, 10, 0, 100, 110}));

    ZMR::CImage<int> four(2, 3, 4);
    Copy(four, 0, 2, three, 1, 0, 1, 1);  // row 1 of three; one pixel fits
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(four(0, 2, k), k < 3 ? 100 + k : 0) << k;
    EXPECT_EQ(four(1, 2, 0), 0);
    EXPECT_EQ(four(0, 1, 0), 0);
}

TEST(BlockCopy, OverlappingBlockOfTheSameImage)
{
    ZMR::CImage<int> im = Numbered<int>(3, 3, 1);
    // The block shifted onto itself must hold the values as they were before any write: (2, 2)
    // gets the original (1, 1), 110, not the 0 copied into (1, 1).
    Copy(im, 1, 1, im, 0, 0, 1, 1);
    EXPECT_EQ(Values(im), (std::vector<int>{0, 10, 20, 100, 0, 10, 200, 100, 110}));
}

TEST(BlockCopy, WholeSourceAtOriginKeepsDestinationSize)
{
    const ZMR::CImage<float> src = Numbered<float>(3, 4, 3);
    ZMR::CImage<float> dst(2, 5, 3);
    // The short form copies all of src at (0, 0), cut to dst, and never resizes dst: its fifth
    // column has no source pixel and stays 0.
    Copy(dst, src);
    EXPECT_EQ(Dims(dst), (std::vector<int>{2, 5, 3}));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(dst(r, c, 2), c < 4 ? src(r, c, 2) : 0.0f) << r << ", " << c;
}

TEST(BlockAddAndMax, CutBlocksCombineElementByElement)
{
    const ZMR::CImage<float> src = MakeImage<float>(2, 2, 1, {1, -2, 3, 4});
    ZMR::CImage<float> sum = MakeImage<float>(2, 3, 1, {10, 10, 10, 10, 10, 10});
    // src's 2 x 2 is added at column 1; for example sum(0, 2) = 10 + (-2) = 8.
    Add(sum, 0, 1, src);
    EXPECT_EQ(Values(sum), (std::vector<float>{10, 11, 8, 10, 13, 14}));
    // (1, 0) gains 3 to become 13, and (1, 1) gains 4 to become 17.
    Add(sum, 1, 0, src, 1, 0, 1, 1);  // the second source row only
    EXPECT_EQ(Values(sum), (std::vector<float>{10, 11, 8, 13, 17, 14}));

    ZMR::CImage<float> most = MakeImage<float>(2, 3, 1, {0, 0, 0, 0, 0, 0});
    // Where src is -2 the 0 already in the destination is kept.
    Max(most, 0, 1, src);
    EXPECT_EQ(Values(most), (std::vector<float>{0, 1, 0, 0, 3, 4}));
    Max(most, 1, 1, src, 0, 0, 0, 1);
    EXPECT_EQ(Values(most), (std::vector<float>{0, 1, 0, 0, 3, 4}));
}

TEST(BlockAddAndMax, MaxKeepsDestinationUnlessLess)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZMR::CImage<float> dst = MakeImage<float>(1, 3, 1, {-0.0f, nan, 1});
    // The destination is replaced only when the source is greater: -0 and 0 compare equal, so -0
    // stays. A NaN destination stays because no comparison with NaN is true, and a NaN source
    // never replaces 1.
    Max(dst, 0, 0, MakeImage<float>(1, 3, 1, {0.0f, 5, nan}));
    EXPECT_TRUE(std::signbit(dst[0])) << "equal values keep the destination's";
    EXPECT_TRUE(std::isnan(dst[1]));
    EXPECT_EQ(dst[2], 1.0f);
}

TEST(Select, CopiesTheInclusiveBlock)
{
    ZMR::CImage<unsigned char> out;
    // Rows 1 to 2 and columns 2 to 4, both inclusive, give a 2 x 3 result; the first row and
    // column come before the last ones.
    Select(out, Numbered<unsigned char>(4, 5, 2), 1, 2, 2, 4);
    EXPECT_EQ(Dims(out), (std::vector<int>{2, 3, 2}));
    EXPECT_EQ(Values(out), (std::vector<unsigned char>{120, 121, 130, 131, 140, 141, 220, 221, 230, 231, 240, 241}));
    ZMR::CImage<float> f;
    // A single pixel, with first and last row both 2 and first and last column both 0.
    Select(f, Numbered<float>(3, 3, 1), 2, 0, 2, 0);
    EXPECT_EQ(Values(f), std::vector<float>{200});
}

TEST(Transpose, KeepsEachPixelsColour)
{
    ZMR::CImage<float> out;
    // Output pixel (r, c) holds input (c, r) with its bands in order, so output (0, 1) is input
    // (1, 0): 100, 101, 102.
    Transpose(out, Numbered<float>(2, 3, 3));
    EXPECT_EQ(Dims(out), (std::vector<int>{3, 2, 3}));
    EXPECT_EQ(Values(out), (std::vector<float>{0, 1, 2, 100, 101, 102, 10, 11, 12, 110, 111, 112, 20, 21, 22,
                                               120, 121, 122}));

    // Larger than the tiles it is copied in, with one, three and two bands.
    for (int bands : {1, 3, 2}) {
        const ZMR::CImage<int> in = ImageOf<int>(45, 70, bands, [](int r, int c, int k) { return r * 1000 + c * 10 + k; });
        ZMR::CImage<int> t;
        Transpose(t, in);
        ASSERT_EQ(Dims(t), (std::vector<int>{70, 45, bands}));
        for (int r = 0; r < 70; ++r)
            for (int c = 0; c < 45; ++c)
                for (int k = 0; k < bands; ++k)
                    ASSERT_EQ(t(r, c, k), in(c, r, k)) << bands << " bands at " << r << ", " << c;
    }
}

TEST(Swap, ExchangesShapesAndValues)
{
    ZMR::CImage<float> a = Numbered<float>(2, 3, 1), b = Numbered<float>(1, 1, 3);
    const std::vector<float> va = Values(a), vb = Values(b);
    // Both the shapes and the values change places.
    Swap(a, b);
    EXPECT_EQ(Dims(a), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(Values(a), vb);
    EXPECT_EQ(Dims(b), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Values(b), va);
}

TEST(ConvertToColour, GreyBecomesThreeEqualBands)
{
    ZMR::CImage<int> out;
    ConvertToColour(out, MakeImage<int>(1, 2, 1, {7, -3}));
    EXPECT_EQ(Dims(out), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(out), (std::vector<int>{7, 7, 7, -3, -3, -3}));

    // An input with more bands gives the grey of its first band and never writes
    // past the three-band output.
    ZMR::CImage<float> colour;
    // Only band 0 of each input pixel (1 and 2) is read; the 9s in band 1 never appear.
    ConvertToColour(colour, MakeImage<float>(1, 2, 2, {1, 9, 2, 9}));
    EXPECT_EQ(Values(colour), (std::vector<float>{1, 1, 1, 2, 2, 2}));
}

TEST(TrivialImage, OnlyAnnouncesItself)
{
    ZMR::CImage<float> a = Numbered<float>(1, 2, 1);
    testing::internal::CaptureStderr();
    // TrivialImage prints its signature and leaves im1 as it was, even though im2 has another size
    // and band count.
    TrivialImage(a, Numbered<float>(3, 3, 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "void TrivialImage(CImagef &im1, const CImagef &im2)\n");
    EXPECT_EQ(Values(a), (std::vector<float>{0, 10}));
}

TEST(ExtendZeroOrder, RepeatsEdgesAndCorners)
{
    ZMR::CImage<int> out;
    // A 1 x 1 image extended by 2 on every side is 5 x 5, and every pixel copies both bands of the
    // single input pixel.
    ExtendZeroOrder(out, MakeImage<int>(1, 1, 2, {4, -1}), 2);
    EXPECT_EQ(Dims(out), (std::vector<int>{5, 5, 2}));
    for (int p = 0; p < 25; ++p) {
        EXPECT_EQ(out[2 * p], 4);
        EXPECT_EQ(out[2 * p + 1], -1);
    }

    const ZMR::CImage<unsigned char> in = Numbered<unsigned char>(2, 3, 2);
    ZMR::CImage<unsigned char> wide;
    // 2 x 3 grows by 2 on each side to 6 x 7; each output pixel repeats the nearest input pixel,
    // found by clamping r - 2 into 0 to 1 and c - 2 into 0 to 2.
    ExtendZeroOrder(wide, in, 2);
    ASSERT_EQ(Dims(wide), (std::vector<int>{6, 7, 2}));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(wide(r, c, k), in(std::clamp(r - 2, 0, 1), std::clamp(c - 2, 0, 2), k)) << r << ", " << c;

    ZMR::CImage<float> same;
    // A width of 0 gives an exact copy.
    ExtendZeroOrder(same, Numbered<float>(2, 2, 3), 0);
    EXPECT_EQ(Values(same), Values(Numbered<float>(2, 2, 3)));
}

TEST(PixelColour, ReadsEveryBand)
{
    // Row 2, column 1, read across all three bands: 210, 211, 212.
    const CZMRArray<float> colour = PixelColour(Numbered<float>(3, 4, 3), 2, 1);
    EXPECT_EQ(colour.m_nDims, 1);
    EXPECT_EQ(Values(colour), (std::vector<float>{210, 211, 212}));
}

TEST(DrawRect, FillsTheRectangleCutToTheImage)
{
    CZMRArray<int> colour(2);
    colour[0] = 7, colour[1] = 8;
    struct Case {
        const char* name;
        int r0, c0, r1, c1;
        std::vector<int> paintedRows, paintedCols;  // inclusive ranges
    };
    // Corners are inclusive. The painted ranges are what remains after cutting to the 4 x 4 image,
    // so rows -2 to 1 and columns 2 to 9 become rows 0 to 1 and columns 2 to 3. An empty range
    // means nothing is drawn, as happens for reversed rows.
    const std::vector<Case> cases = {
        {"inside", 1, 1, 2, 2, {1, 2}, {1, 2}},
        {"partly outside", -2, 2, 1, 9, {0, 1}, {2, 3}},
        {"reversed rows", 2, 0, 1, 3, {}, {}},
        {"wholly below", 5, 0, 7, 3, {}, {}},
        {"wholly left", 0, -4, 3, -1, {}, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each case starts from a new image, and pixels left unpainted are expected to read 0.
        ZMR::CImage<int> im(4, 4, 2);
        DrawRect(im, t.r0, t.c0, t.r1, t.c1, colour);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const bool painted = !t.paintedRows.empty() && r >= t.paintedRows[0] && r <= t.paintedRows[1] &&
                                     c >= t.paintedCols[0] && c <= t.paintedCols[1];
                EXPECT_EQ(im(r, c, 0), painted ? 7 : 0) << r << ", " << c;
                EXPECT_EQ(im(r, c, 1), painted ? 8 : 0) << r << ", " << c;
            }
    }
}

TEST(DrawRectDeathTest, ColourNeedsOneValuePerBand)
{
    ZMR::CImage<float> im(2, 2, 3);
    // A one-value colour for a three-band image breaks the band-count condition, which is reported
    // with the ImageFun module name.
    EXPECT_DEATH(DrawRect(im, 0, 0, 1, 1, CZMRArray<float>(1)),
                 "Assertion failed: im.nBands\\(\\) == colour.m_nData, file common/stitch/lib/marray/ImageFun, line");
}

}  // namespace
