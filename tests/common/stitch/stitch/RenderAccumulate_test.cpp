/*
 * Checks that the fused accumulation routines produce the same float bits as sampling with
 * CRender::SampleImageBilinear and then calling Add or AddWeighted. The positions include invalid
 * and NaN entries, and the offsets include both ones that fit in the output and one that runs past
 * it. It also checks BilinearRowRange, which finds the span of source rows that bilinear sampling
 * reads, and RenderStripRows, which picks a strip height for each pair of camera projections.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Camera.h"
#include "ImageFun.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "RenderBlend.h"

namespace {

using render_detail::SourceRows;

// A seeded generator, so calls with the same seed give the same image and any failure repeats.
ZMR::CImage<float> Noise(int rows, int cols, int bands, float low, float high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(low, high);
    ZMR::CImage<float> im(rows, cols, bands);
    for (int i = 0; i < im.m_nData; ++i)
        im[i] = value(random);
    return im;
}

// Positions spread over and beyond a source of 9 x 11 pixels, with invalid markers
// and NaN among them.
ZMR::CImage<float> Positions(int rows, int cols)
{
    // Positions from -2 to 12 fall both inside and outside the 9 x 11 source.
    ZMR::CImage<float> coords = Noise(rows, cols, 2, -2.0f, 12.0f, 5);
    coords(1, 2, 0) = std::numeric_limits<float>::lowest();
    coords(1, 2, 1) = std::numeric_limits<float>::lowest();
    coords(2, 3, 0) = std::numeric_limits<float>::quiet_NaN();
    coords(0, 0, 0) = 7.5f;  // between the last rows of a 9-row band, outside an 8-row one
    coords(0, 0, 1) = 3.0f;
    return coords;
}

bool SameBits(const ZMR::CImage<float>& a, const ZMR::CImage<float>& b)
{
    // A bitwise comparison passes only if both paths do the same float operations in the same
    // order, and unlike == it accepts matching NaN bits.
    return a.m_nData == b.m_nData && std::memcmp(a.m_pData, b.m_pData, sizeof(float) * a.m_nData) == 0;
}

// Offsets inside the output and one that runs over its far edge.
const int kOffsets[][2] = {{0, 0}, {3, 2}, {8, 9}};

TEST(RenderAccumulate, TentWeightedSamplesAddUpAsSampledBlocksDo)
{
    const ZMR::CImage<float> source = Noise(9, 11, 3, 0.0f, 255.0f, 1);
    const ZMR::CImage<float> coords = Positions(6, 7);
    CRender render;
    for (const auto& offset : kOffsets) {
        ZMR::CImage<float> expected = Noise(12, 14, 3, 0.0f, 50.0f, 2), expectedWeight = Noise(12, 14, 1, 0, 1, 3);
        // Both paths start from the same nonzero images, so the test checks that values are added
        // and not overwritten.
        ZMR::CImage<float> actual = expected, actualWeight = expectedWeight;
        ZMR::CImage<float> sample, weight;
        render.SampleImageBilinear(sample, weight, coords, source);
        Add(expected, offset[0], offset[1], sample);
        Add(expectedWeight, offset[0], offset[1], weight);
        AddTentWeightedSamples(actual, actualWeight, coords, source, offset[0], offset[1]);
        EXPECT_TRUE(SameBits(actual, expected)) << offset[0] << "," << offset[1];
        EXPECT_TRUE(SameBits(actualWeight, expectedWeight)) << offset[0] << "," << offset[1];
    }
}

TEST(RenderAccumulate, BandSamplesFromARowWindowAddUpAsWholeBandsDo)
{
    // Band-pass values of both signs; the weights one row taller, as a band doubled
    // from an odd size comes out.
    const ZMR::CImage<float> band = Noise(8, 11, 3, -40.0f, 40.0f, 6);
    const ZMR::CImage<float> weight = Noise(9, 11, 1, 0.0f, 1.0f, 7);
    const ZMR::CImage<float> coords = Positions(6, 7);
    CRender render;
    ZMR::CImage<float> bandSample, weightSample;
    render.SampleImageBilinear(bandSample, coords, band);
    render.SampleImageBilinear(weightSample, coords, weight);

    int first = 0, last = 0;
    ASSERT_TRUE(BilinearRowRange(coords, 8, 11, first, last));
    // The window copies only rows first to last of the band, so the fused routine must read
    // through SourceRows offset by first instead of from row 0.
    const std::vector<float> window(band.pixelReference(first, 0, 0), band.pixelReference(last, 10, 2) + 1);
    const SourceRows bandRows(window.data(), first, 8, 11, 3);
    for (const auto& offset : kOffsets) {
        ZMR::CImage<float> expected = Noise(12, 14, 3, 0.0f, 50.0f, 8), expectedWeight = Noise(12, 14, 1, 0, 1, 9);
        ZMR::CImage<float> actual = expected, actualWeight = expectedWeight;
        AddWeighted(expected, expectedWeight, offset[0], offset[1], bandSample, weightSample);
        AddBandWeightedSamples(actual, actualWeight, coords, bandRows, SourceRows(weight), offset[0], offset[1]);
        EXPECT_TRUE(SameBits(actual, expected)) << offset[0] << "," << offset[1];
        EXPECT_TRUE(SameBits(actualWeight, expectedWeight)) << offset[0] << "," << offset[1];
    }
}

TEST(RenderAccumulate, RowRangeCoversEveryRowASampleReads)
{
    ZMR::CImage<float> coords(1, 3, 2);
    const float positions[] = {2.5f, 1.0f, 6.0f, 0.0f, -1.0f, 4.0f};  // (row, col) triples
    std::memcpy(coords.m_pData, positions, sizeof positions);
    int first = -5, last = -5;
    ASSERT_TRUE(BilinearRowRange(coords, 8, 6, first, last));
    // Row 2.5 reads rows 2 and 3, and row 6.0 reaches row 7; row -1 is outside the source, so the
    // range is 2 to 7.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 7);
    // With a source only 2 rows tall, no sample reads a row, and the call returns false.
    EXPECT_FALSE(BilinearRowRange(coords, 2, 6, first, last));  // every row at or past the last
}

// Pairs without a loop of their own log on every call: they take the block whole.
TEST(RenderAccumulate, StripsOnlyForPairsWithALoopOfTheirOwn)
{
    auto camera = [](const char* projection) {
        CCamera c;
        c.Create(projection, 500, 400, 300, 1000);
        return c;
    };
    CZMRArray<int> block(4);
    block[0] = 10;
    block[1] = 0;
    block[2] = 209;
    block[3] = 50;
    // Every camera has the same f, centre and size, so only the pair of projections decides the
    // strip height, and only spherical into cylindrical expects 200.
    EXPECT_EQ(RenderStripRows(camera("rectilinear"), camera("rectilinear"), block), kRenderStripRows);
    EXPECT_EQ(RenderStripRows(camera("spherical"), camera("rectilinear"), block), kRenderStripRows);
    EXPECT_EQ(RenderStripRows(camera("rectilinear"), camera("fisheye"), block), kRenderStripRows);
    EXPECT_EQ(RenderStripRows(camera("spherical"), camera("cylindrical"), block), 200);
}

}  // namespace
