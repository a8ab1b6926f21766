/*
 * Arithmetic of the weighted blend: AddWeighted builds sums of samples times a one-band weight,
 * AddNormalised turns them into averages added to the output, ClampTo255 limits values to 0 to
 * 255, and CoverageMask marks where any image had weight. sum, weightSum and the mask must share
 * one pixel layout.
 */
#include "RenderBlend.h"

#include <algorithm>

void AddWeighted(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, int row, int col,
                 const ZMR::CImage<float>& sample, const ZMR::CImage<float>& weight)
{
    const int bands = sample.nBands();
    // Only the far edges are cut, so row and col must not be negative: a 10-row sample at row 95
    // of a 100-row sum adds 5 rows.
    const int rows = std::min(sample.nRows(), sum.nRows() - row);
    const int cols = std::min(sample.nCols(), sum.nCols() - col);
    for (int i = 0; i < rows; ++i) {
        const float* s = sample.pixelReference(i, 0, 0);
        const float* w = weight.pixelReference(i, 0, 0);
        float* o = sum.pixelReference(row + i, col, 0);
        float* ow = weightSum.pixelReference(row + i, col, 0);
        for (int j = 0; j < cols; ++j) {
            for (int k = 0; k < bands; ++k)
                o[j * bands + k] += s[j * bands + k] * w[j];
            ow[j] += w[j];
        }
    }
}

void AddNormalised(ZMR::CImage<float>& out, const ZMR::CImage<float>& sum, const ZMR::CImage<float>& weightSum)
{
    const int bands = sum.nBands();
    const int pixels = sum.nRows() * sum.nCols();
    for (int p = 0; p < pixels; ++p) {
        // The small constant keeps the division finite where weightSum is 0.
        const float divisor = weightSum[p] + 0.000001f;
        for (int k = 0; k < bands; ++k)
            out[p * bands + k] += sum[p * bands + k] / divisor;
    }
}

void ClampTo255(ZMR::CImage<float>& im)
{
    for (int i = 0; i < im.m_nData; ++i)
        im[i] = std::min(255.0f, std::max(0.0f, im[i]));
}

void CoverageMask(ZMR::CImage<unsigned char>& mask, const ZMR::CImage<float>& maxWeight)
{
    // Only sets 1 and never clears, so coverage already in mask stays.
    for (int p = 0; p < maxWeight.m_nData; ++p)
        if (maxWeight[p] > 0)
            mask[p] = 1;
}
