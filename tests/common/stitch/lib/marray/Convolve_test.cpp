/*
 * Checks one-dimensional convolution of lines, rows, columns and whole images with float, int and
 * byte elements, plus Gaussian kernels and Gaussian smoothing. Line results are fixed by
 * hand-worked values. The image forms are checked against each other, with columns defined as the
 * rows of the transposed image and separable filtering as rows then columns. Kernel builds a
 * one-dimensional array from taps, and Varied fills an image with uneven values.
 */
#include "ImageFun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImageFixtures.h"

namespace {

using fixtures::ImageOf;
using fixtures::Values;

CZMRArray<float> Kernel(const std::vector<float>& taps)
{
    CZMRArray<float> k(static_cast<int>(taps.size()));
    for (int i = 0; i < k.m_nData; ++i)
        k[i] = taps[i];
    return k;
}

// Uneven values, so that any mix-up of pixels, bands or taps shows.
ZMR::CImage<float> Varied(int rows, int cols, int bands)
{
    // (r*37 + c*11 + k*5) mod 23, less 7.5, gives values from -7.5 to 14.5 with no simple pattern
    // across rows, columns or bands.
    return ImageOf<float>(rows, cols, bands, [](int r, int c, int k) { return (r * 37 + c * 11 + k * 5) % 23 - 7.5f; });
}

TEST(GaussKernel, SizesSumsAndShape)
{
    struct Case {
        float sigma;
        int h;
    };
    // Each kernel must have 2h + 1 taps, sum to 1, and fall off from the centre like a Gaussian of
    // the given sigma. h = 0 gives the single tap 1.
    for (const Case& t : {Case{1, 0}, Case{0.2f, 1}, Case{1, 3}, Case{2.5f, 8}}) {
        SCOPED_TRACE("sigma " + std::to_string(t.sigma) + " h " + std::to_string(t.h));
        const CZMRArray<float> k = GaussKernel(t.sigma, t.h);
        ASSERT_EQ(k.m_nDims, 1);
        ASSERT_EQ(k.m_nData, 2 * t.h + 1);
        double sum = 0;
        for (int i = 0; i < k.m_nData; ++i)
            sum += k[i];
        EXPECT_NEAR(sum, 1.0, 1e-6);
        for (int i = 1; i <= t.h; ++i) {
            EXPECT_EQ(k[t.h - i], k[t.h + i]) << "symmetric at " << i;
            EXPECT_LT(k[t.h + i], k[t.h + i - 1]) << "falls away from the centre at " << i;
            // Tap ratios are those of the Gaussian of sigma.
            EXPECT_NEAR(k[t.h + i] / k[t.h], std::exp(-0.5 * i * i / (t.sigma * t.sigma)), 1e-6);
        }
    }
    EXPECT_EQ(Values(GaussKernel(0.7f, 0)), std::vector<float>{1.0f});
}

// A line of four values and what each kernel makes of it: true convolution (the
// kernel reversed), the end values repeated, an even kernel padded at its end.
struct LineCase {
    const char* name;
    std::vector<float> kernel;
    std::vector<float> expected;
};
const std::vector<float> kLine = {1, 2, 4, 8};
// With the kernel reversed and the ends repeated, {1, 2, 3} gives out[0] = 1*2 + 2*1 + 3*1 = 7 and
// out[3] = 1*8 + 2*8 + 3*4 = 36. {1, 10} gives out[i] = x[i+1] + 10*x[i], so out[3] = 8 + 80 = 88.
// The five-tap shift gives out[i] = x[i-2], which repeats 1 for the first three outputs.
const std::vector<LineCase> kLineCases = {
    {"identity", {1}, {1, 2, 4, 8}},
    {"reversed kernel, both ends repeated", {1, 2, 3}, {7, 11, 22, 36}},
    {"even kernel centred on its second tap", {1, 10}, {12, 24, 48, 88}},
    {"shift by two from a repeated first value", {0, 0, 0, 0, 1}, {1, 1, 1, 2}},
    {"kernel longer than the line", {0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1}},
};

TEST(ConvolveLine, KnownRowsWithEdgeRepetition)
{
    for (const LineCase& t : kLineCases) {
        SCOPED_TRACE(t.name);
        const CZMRArray<float> k = Kernel(t.kernel);
        std::vector<float> out(4, -1);
        // The pixel form takes a band count, here 1, and the other form takes none.
        Convolve(out.data(), kLine.data(), 4, 1, k);
        EXPECT_EQ(out, t.expected) << "pixel form";
        std::vector<float> single(4, -1);
        Convolve(single.data(), kLine.data(), 4, k);
        EXPECT_EQ(single, t.expected) << "one-band form";
        std::vector<float> inPlace = kLine;
        // Source and destination are the same buffer, so writing a result must not disturb values
        // still to be read.
        Convolve(inPlace.data(), inPlace.data(), 4, 1, k);
        EXPECT_EQ(inPlace, t.expected) << "in place";
        inPlace = kLine;
        Convolve(inPlace.data(), inPlace.data(), 4, k);
        EXPECT_EQ(inPlace, t.expected) << "one-band form in place";

        // Three interleaved bands: the line, the line times 10, the line negated.
        std::vector<float> bands, expected;
        for (int i = 0; i < 4; ++i) {
            bands.insert(bands.end(), {kLine[i], 10 * kLine[i], -kLine[i]});
            expected.insert(expected.end(), {t.expected[i], 10 * t.expected[i], -t.expected[i]});
        }
        std::vector<float> bandOut(12);
        // Bands are filtered separately, so each band's result is the single-line result scaled
        // the same way as its input.
        Convolve(bandOut.data(), bands.data(), 4, 3, k);
        EXPECT_EQ(bandOut, expected) << "three bands";
    }
}

TEST(ConvolveLine, FixedPointTruncatesTapsAndResults)
{
    // 0.25 and 0.5 scale to 2097151 and 4194303, which sum to 8388605: below the
    // scale, so even a constant line comes out one less.
    const CZMRArray<float> k = Kernel({0.25f, 0.5f, 0.25f});
    struct Case {
        std::vector<int> in;
        std::vector<int> expected;
    };
    // In {0, 200, 0, 0}, the middle tap times 200 lands just under 100 and truncates to 99, and a
    // quarter of 200 truncates to 49. Negative values truncate toward zero, giving -99.
    for (const Case& t : {Case{{100, 100, 100}, {99, 99, 99}}, Case{{0, 200, 0, 0}, {49, 99, 49, 0}},
                          Case{{-100, -100}, {-99, -99}}}) {
        std::vector<int> out(t.in.size());
        Convolve(out.data(), t.in.data(), static_cast<int>(t.in.size()), 1, k);
        EXPECT_EQ(out, t.expected);
    }
    const std::vector<int> twoBands = {100, 0, 100, 200, 100, 0};
    std::vector<int> out(6);
    Convolve(out.data(), twoBands.data(), 3, 2, k);
    // Band 0 is 100 100 100 and band 1 is 0 200 0. They are filtered separately, to 99 99 99 and
    // 49 99 49.
    EXPECT_EQ(out, (std::vector<int>{99, 49, 99, 99, 99, 49}));

    const std::vector<unsigned char> bytes = {255, 255, 0, 200, 0};
    std::vector<unsigned char> byteOut(5);
    Convolve(byteOut.data(), bytes.data(), 5, 1, k);
    // Bytes work the same way: 0.25*255 + 0.5*255 + 0.25*0 = 191.25 truncates to 191.
    EXPECT_EQ(byteOut, (std::vector<unsigned char>{254, 191, 113, 99, 49}));
}

// Columns filtered as the rows of the transposed image, the defining form.
ZMR::CImage<float> ColumnsThroughTranspose(const ZMR::CImage<float>& im, const CZMRArray<float>& k)
{
    ZMR::CImage<float> t, back;
    Transpose(t, im);
    ConvolveRows(t, k);
    Transpose(back, t);
    return back;
}

TEST(ConvolveImage, ColumnsEqualRowsOfTheTranspose)
{
    const std::vector<std::vector<float>> kernels = {
        {0.25f, 0.5f, 0.25f}, {0.1f, 0.2f, 0.3f, 0.4f}, {1, -2, 3, -4, 5, -6, 7, -8, 9}};
    struct Size {
        int rows, cols, bands;
    };
    for (const Size& s : {Size{1, 5, 3}, Size{3, 4, 1}, Size{7, 3, 2}, Size{12, 9, 3}}) {
        for (const auto& taps : kernels) {
            SCOPED_TRACE(std::to_string(s.rows) + " rows, " + std::to_string(taps.size()) + " taps");
            const CZMRArray<float> k = Kernel(taps);
            const ZMR::CImage<float> in = Varied(s.rows, s.cols, s.bands);
            ZMR::CImage<float> cols = in;
            ConvolveCols(cols, k);
            EXPECT_EQ(Values(cols), Values(ColumnsThroughTranspose(in, k)));

            CMatrix<float> m(s.rows, s.cols * s.bands);
            for (int i = 0; i < m.m_nData; ++i)
                m[i] = in[i];
            // A matrix has no bands, so it is filtered like a one-band image with cols*bands
            // columns.
            ConvolveCols(m, k);
            ZMR::CImage<float> oneBand = ImageOf<float>(s.rows, s.cols * s.bands, 1,
                                                        [&](int r, int c, int) { return in[r * s.cols * s.bands + c]; });
            EXPECT_EQ(Values(m), Values(ColumnsThroughTranspose(oneBand, k))) << "matrix form";
        }
    }
}

TEST(ConvolveImage, InPlaceEqualsOutOfPlace)
{
    const CZMRArray<float> k = Kernel({0.1f, 0.2f, 0.3f, 0.4f});
    const ZMR::CImage<float> in = Varied(6, 7, 3);

    // The in-place form must give the same values as the two-argument form, and the output takes
    // the input's shape.
    ZMR::CImage<float> rows, rowsInPlace = in;
    ConvolveRows(rows, in, k);
    ConvolveRows(rowsInPlace, k);
    EXPECT_EQ(Values(rows), Values(rowsInPlace));
    EXPECT_EQ(fixtures::Dims(rows), (std::vector<int>{6, 7, 3}));

    ZMR::CImage<float> separable, separableInPlace = in, byHand;
    // Separable filtering must equal filtering the rows and then the columns.
    ConvolveSeparable(separable, in, k);
    ConvolveSeparable(separableInPlace, k);
    ConvolveRows(byHand, in, k);
    ConvolveCols(byHand, k);
    EXPECT_EQ(Values(separable), Values(byHand));
    EXPECT_EQ(Values(separableInPlace), Values(byHand));

    CMatrix<float> m(5, 8), mRows, mRowsInPlace, mSeparable;
    for (int i = 0; i < m.m_nData; ++i)
        m[i] = in[i];
    mRowsInPlace = m;
    ConvolveRows(mRows, m, k);
    ConvolveRows(mRowsInPlace, k);
    EXPECT_EQ(Values(mRows), Values(mRowsInPlace));
    ConvolveSeparable(mSeparable, m, k);
    ConvolveCols(mRows, k);
    EXPECT_EQ(Values(mSeparable), Values(mRows));
}

TEST(ConvolveGaussian, HalfWidthFromSigma)
{
    struct Case {
        float sigma;
        int h;
    };
    const ZMR::CImage<float> in = Varied(5, 6, 3);
    // Each sigma maps to the half-width listed. h = 0 leaves the image unchanged; otherwise the
    // result must equal separable filtering with GaussKernel(sigma, h).
    for (const Case& t : {Case{0.1f, 0}, Case{0.2f, 1}, Case{0.5f, 2}, Case{1, 3}, Case{1.2f, 4}}) {
        SCOPED_TRACE("sigma " + std::to_string(t.sigma));
        ZMR::CImage<float> expected = in;
        if (t.h > 0)
            ConvolveSeparable(expected, GaussKernel(t.sigma, t.h));
        ZMR::CImage<float> out, inPlace = in;
        ConvolveGaussian(out, in, t.sigma);
        ConvolveGaussian(inPlace, t.sigma);
        EXPECT_EQ(Values(out), Values(expected));
        EXPECT_EQ(Values(inPlace), Values(expected));
    }
}

TEST(ConvolveGaussian, ConstantImageStaysConstantToTheEdges)
{
    const ZMR::CImage<float> in = ImageOf<float>(9, 11, 3, [](int, int, int k) { return 40.0f + k; });
    ZMR::CImage<float> out;
    // The kernel taps sum to 1 and the edge values are repeated, so a constant band stays within
    // 1e-4 of its value even at border pixels.
    ConvolveGaussian(out, in, 2.0f);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 11; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out(r, c, k), 40.0f + k, 1e-4) << r << ", " << c;

    ZMR::CImage<float> empty, emptyOut;
    // An empty input gives an empty output in both the two-argument and the in-place forms.
    ConvolveGaussian(emptyOut, empty, 2.0f);
    ConvolveGaussian(empty, 2.0f);
    EXPECT_TRUE(emptyOut.isEmpty());
}

TEST(ConvolveGaussian, MatrixFormAnnouncesItselfAndSmoothsLikeOneBand)
{
    const ZMR::CImage<float> im = Varied(6, 5, 1);
    CMatrix<float> m(6, 5), out;
    for (int i = 0; i < m.m_nData; ++i)
        m[i] = im[i];
    testing::internal::CaptureStderr();
    ConvolveGaussian(out, m, 0.8f);
    // The matrix form writes its own signature to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "void ConvolveGaussian(CMatrixf &CM, const CMatrixf &M, float sigma)\n");
    ZMR::CImage<float> expected;
    // A 6 x 5 one-band image holds the same values, so its result must match exactly.
    ConvolveGaussian(expected, im, 0.8f);
    EXPECT_EQ(out.nRows(), 6);
    EXPECT_EQ(Values(out), Values(expected));
}

}  // namespace
