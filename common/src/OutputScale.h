#pragma once
// How much larger than the scans the stitched picture may be drawn: a picture of
// more than 34,560,000 pixels at the requested scale is drawn smaller.

#include <cstdint>
#include <vector>

#include "ImageFile.h"
#include "Parameter.h"

constexpr std::int64_t kMaxOutputPixels = 34560000;

// Sum of rows times columns at full size of the scans that are drawn (`included` set):
// a scan left out of the picture must not make it smaller.
std::int64_t TotalScanPixels(const std::vector<CImageFile<float>>& images, const CZMRArray<int>& included);

// The resolution factor of the picture. With "sizeSelector" "scale": "scale", unless
// totalPixels times it exceeds the cap; then 2 / ceil(2 * totalPixels / cap), which is
// written back as "scale". Other selectors: 1, "scale" untouched.
float CapOutputScale(CParameter& renderParams, std::int64_t totalPixels);
