#pragma once
// Accumulating weighted samples and normalising them: the arithmetic that every
// band of the multi-band blending shares.

#include "Image.h"

// sum(row + i, col + j) += sample(i, j) * weight(i, j) for every band, and
// weightSum(row + i, col + j) += weight(i, j); cut at the far edges of sum.
void AddWeighted(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, int row, int col,
                 const ZMR::CImage<float>& sample, const ZMR::CImage<float>& weight);

// out += sum / (weightSum + 0.000001), pixel by pixel.
void AddNormalised(ZMR::CImage<float>& out, const ZMR::CImage<float>& sum, const ZMR::CImage<float>& weightSum);

void ClampTo255(ZMR::CImage<float>& im);

// 1 where the panorama's best weight is above 0.
void CoverageMask(ZMR::CImage<unsigned char>& mask, const ZMR::CImage<float>& maxWeight);
