/*
 * Adds bilinear samples of a source straight into running per-pixel sums, weighted either by the
 * source's tent weight or by a sampled weight band, and finds which source rows a strip of
 * coordinates reads. Both adders go through ForOutputPixels, which places the coordinate image at
 * (row0, col0) of the sum, clips it to the sum's extent and hands over the flat output index with
 * the source row and column. Samples land in a stack array of kMaxBands floats.
 */
#include "RenderAccumulate.h"

#include "EngineAssert.h"
#include "TentWeight.h"

using render_detail::BilinearInside;
using render_detail::BilinearValue;
using render_detail::SourceRows;

namespace {

constexpr int kMaxBands = 16;
const char* const kModule = "common/stitch/stitch/RenderAccumulate";

// Visits the coordinate pixels whose output pixel (row0 + i, col0 + j) lies in out;
// visit gets the output pixel's index.
template <class Visit>
void ForOutputPixels(const ZMR::CImage<float>& coords, const ZMR::CImage<float>& out, int row0, int col0, Visit visit)
{
    // Clip to the output: with 32 coordinate rows, 100 output rows and row0 80, iEnd = min(32, 20)
    // = 20, so coordinate rows 20 to 31 are skipped.
    const int iEnd = std::min(coords.nRows(), out.nRows() - row0);
    const int jEnd = std::min(coords.nCols(), out.nCols() - col0);
    // A negative row0 or col0 skips the coordinates that fall above or left of the output.
    for (int i = std::max(0, -row0); i < iEnd; ++i) {
        const float* c = coords.pixelReference(i, 0, 0);
        // Computed in long long so that row times width cannot overflow int on a large picture.
        const long long rowStart = static_cast<long long>(row0 + i) * out.nCols() + col0;
        for (int j = std::max(0, -col0); j < jEnd; ++j)
            visit(static_cast<std::size_t>(rowStart + j), c[2 * j], c[2 * j + 1]);
    }
}

}  // namespace

void AddTentWeightedSamples(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, const ZMR::CImage<float>& coords,
                            const ZMR::CImage<float>& source, int row0, int col0)
{
    const int rows = source.nRows(), cols = source.nCols(), bands = source.nBands();
    // The per-pixel value array below holds kMaxBands floats, so more bands cannot be sampled.
    ENGINE_ASSERT(kModule, bands <= kMaxBands);
    const TentWeight tent(rows, cols);
    const SourceRows whole(source);
    ForOutputPixels(coords, sum, row0, col0, [&](std::size_t p, float y, float x) {
        if (!BilinearInside(y, x, rows, cols))
            return;
        const float w = tent(y, x);
        float value[kMaxBands];
        BilinearValue(value, whole, y, x);
        float* o = sum.m_pData + p * bands;
        for (int k = 0; k < bands; ++k) {
            const float weighted = value[k] * w;
            o[k] += weighted;
        }
        // The weight counts once per pixel, whatever the band count.
        weightSum.m_pData[p] += w;
    });
}

void AddBandWeightedSamples(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, const ZMR::CImage<float>& coords,
                            const SourceRows& band, const SourceRows& weight, int row0, int col0)
{
    const int bands = band.bands;
    ENGINE_ASSERT(kModule, bands <= kMaxBands && weight.bands == 1);
    // The band and its weights may differ in size by a row or column (doubled from
    // an odd size): each has its own bounds test, and where the weight is outside
    // nothing is added.
    ForOutputPixels(coords, sum, row0, col0, [&](std::size_t p, float y, float x) {
        // Weight first: a sample whose weight lies outside adds nothing, while one whose band
        // alone lies outside still adds its weight to weightSum.
        if (!BilinearInside(y, x, weight.fullRows, weight.cols))
            return;
        float w;
        BilinearValue(&w, weight, y, x);
        weightSum.m_pData[p] += w;
        if (!BilinearInside(y, x, band.fullRows, band.cols))
            return;
        float value[kMaxBands];
        BilinearValue(value, band, y, x);
        float* o = sum.m_pData + p * bands;
        for (int k = 0; k < bands; ++k) {
            const float weighted = value[k] * w;
            o[k] += weighted;
        }
    });
}

bool BilinearRowRange(const ZMR::CImage<float>& coords, int rows, int cols, int& first, int& last)
{
    // Start inverted, so that when no coordinate is inside, last stays -1 and the result is false.
    first = rows;
    last = -1;
    const float* c = coords.m_pData;
    for (int p = 0; p < coords.nRows() * coords.nCols(); ++p, c += 2) {
        if (!BilinearInside(c[0], c[1], rows, cols))
            continue;
        // Bilinear sampling reads row u and the row after it, hence last is u + 1.
        const int u = static_cast<int>(c[0]);
        first = std::min(first, u);
        last = std::max(last, u + 1);
    }
    return last >= 0;
}
