/*
 * Resamples a source picture at per-pixel source coordinates and builds feathering weights. Each
 * coords image carries a source (y, x) pair per pixel, read as two interleaved floats.
 * ForOutputPixels walks those pairs. The samplers either write into a larger output at an offset,
 * marking a mask, or fill fresh images sized to coords. The weighted bilinear overload multiplies
 * each sample by its TentWeight and stores that weight beside it.
 */
#include <algorithm>
#include <cmath>

#include "BilinearSample.h"
#include "Render.h"
#include "TentWeight.h"

namespace {

using render_detail::BilinearInside;
using render_detail::NearestInside;
using render_detail::SourceRows;

void BilinearValue(float* out, const ZMR::CImage<float>& source, float y, float x)
{
    render_detail::BilinearValue(out, SourceRows(source), y, x);
}

// Visits the coordinate pixels whose output pixel (row0 + i, col0 + j) lies in out.
template <class Visit>
void ForOutputPixels(const ZMR::CImage<float>& coords, const ZMR::CImage<float>& out, int row0, int col0, Visit visit)
{
    // Clipping keeps row0 + i inside out. E.g. row0 = -3 with 10 coord rows and 5 output rows
    // gives i from 3 to min(10, 8) = 8, which is output rows 0 to 4.
    const int iEnd = std::min(coords.nRows(), out.nRows() - row0);
    const int jEnd = std::min(coords.nCols(), out.nCols() - col0);
    for (int i = std::max(0, -row0); i < iEnd; ++i) {
        const float* c = coords.pixelReference(i, 0, 0);
        for (int j = std::max(0, -col0); j < jEnd; ++j)
            visit(i, j, c[2 * j], c[2 * j + 1]);
    }
}

}  // namespace

void CRender::SampleImageNearest(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                                 const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source, int row0,
                                 int col0)
{
    const int rows = source.nRows(), cols = source.nCols(), bands = source.nBands();
    ForOutputPixels(coords, out, row0, col0, [&](int i, int j, float y, float x) {
        if (!NearestInside(y, x, rows, cols))
            return;
        // The casts truncate, so an admitted position (2.7, 4.2) copies source pixel (2, 4) for
        // every band.
        const float* s = source.pixelReference(static_cast<int>(y), static_cast<int>(x), 0);
        float* o = out.pixelReference(row0 + i, col0 + j, 0);
        for (int k = 0; k < bands; ++k)
            o[k] = s[k];
        // Pixels failing the test leave out and mask untouched; only written pixels get mask 1.
        mask(row0 + i, col0 + j, 0) = 1;
    });
}

void CRender::SampleImageBilinear(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                                  const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source, int row0,
                                  int col0)
{
    const int rows = source.nRows(), cols = source.nCols();
    ForOutputPixels(coords, out, row0, col0, [&](int i, int j, float y, float x) {
        if (!BilinearInside(y, x, rows, cols))
            return;
        BilinearValue(out.pixelReference(row0 + i, col0 + j, 0), source, y, x);
        mask(row0 + i, col0 + j, 0) = 1;
    });
}

void CRender::SampleImageBilinear(ZMR::CImage<float>& sample, ZMR::CImage<float>& weight,
                                  const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source)
{
    const int rows = source.nRows(), cols = source.nCols(), bands = source.nBands();
    // sample and weight are recreated on the coords grid. Pixels that fail BilinearInside are not
    // written and keep what Create left.
    sample.Create(coords.nRows(), coords.nCols(), bands);
    weight.Create(coords.nRows(), coords.nCols(), 1);
    const TentWeight tent(rows, cols);
    ForOutputPixels(coords, sample, 0, 0, [&](int i, int j, float y, float x) {
        if (!BilinearInside(y, x, rows, cols))
            return;
        // For a 5 x 5 source the centre is (2, 2) and norm is 4, so (1, 2) weighs 1 * 2 / 4 = 0.5,
        // and every border position weighs 0.
        const float w = tent(y, x);
        float* s = sample.pixelReference(i, j, 0);
        BilinearValue(s, source, y, x);
        for (int k = 0; k < bands; ++k)
            s[k] *= w;
        weight(i, j, 0) = w;
    });
}

void CRender::SampleImageBilinear(ZMR::CImage<float>& sample, const ZMR::CImage<float>& coords,
                                  const ZMR::CImage<float>& source)
{
    const int rows = source.nRows(), cols = source.nCols();
    sample.Create(coords.nRows(), coords.nCols(), source.nBands());
    ForOutputPixels(coords, sample, 0, 0, [&](int i, int j, float y, float x) {
        if (BilinearInside(y, x, rows, cols))
            BilinearValue(sample.pixelReference(i, j, 0), source, y, x);
    });
}

void CRender::ComputeWeightImage(ZMR::CImage<float>& weight, const ZMR::CImage<float>& coords,
                                 const CZMRArray<int>& sourceSize)
{
    // Only the source's size is used, with sourceSize[0] as rows and sourceSize[1] as columns.
    // Pixels outside the tested range keep what Create left.
    const int rows = sourceSize[0], cols = sourceSize[1];
    weight.Create(coords.nRows(), coords.nCols(), 1);
    const TentWeight tent(rows, cols);
    // trunc(y) in [0, rows - 1), tested in float.
    const float rowEnd = static_cast<float>(rows - 1), colEnd = static_cast<float>(cols - 1);
    ForOutputPixels(coords, weight, 0, 0, [&](int i, int j, float y, float x) {
        if (y > -1.0f && y < rowEnd && x > -1.0f && x < colEnd)
            weight(i, j, 0) = tent(y, x);
    });
}

void CRender::ComputeWeightImage(ZMR::CImage<float>& weight, const CZMRArray<int>& size)
{
    const int rows = size[0], cols = size[1];
    // These are weights on the source's own grid. A single-row or single-column grid gives all
    // zeros, since Exact returns before dividing by its zero norm.
    weight.Create(rows, cols, 1);
    const TentWeight tent(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            weight(i, j, 0) = tent(static_cast<float>(i), static_cast<float>(j));
}
