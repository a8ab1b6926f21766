/*
 * Sums the pixel counts of the included scans and uses that total to cap the output scale, so that
 * total times scale does not exceed kMaxOutputPixels.
 */
#include "OutputScale.h"

#include <string>

#include "Render.h"

std::int64_t TotalScanPixels(const std::vector<CImageFile<float>>& images, const CZMRArray<int>& included)
{
    std::int64_t total = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Images past the end of included, or marked 0 in it, add nothing.
        if (static_cast<int>(i) >= included.m_nData || included[static_cast<int>(i)] == 0)
            continue;
        const CZMRArray<int> size = images[i].OriginalSize();
        // A size with fewer than two entries adds nothing.
        if (size.m_nData >= 2)
            total += static_cast<std::int64_t>(size[0]) * size[1];
    }
    return total;
}

float CapOutputScale(CParameter& renderParams, std::int64_t totalPixels)
{
    if (renderParams.Gets("sizeSelector") != "scale")
        return 1.0f;
    float scale = OutputScaleSetting(renderParams);
    if (static_cast<float>(totalPixels) * scale > static_cast<float>(kMaxOutputPixels)) {
        // The capped factor follows from the scans' size alone, not from the request.
        const std::int64_t q = (2 * totalPixels + kMaxOutputPixels - 1) / kMaxOutputPixels;
        scale = 2.0f / static_cast<float>(q);
        renderParams.Set("scale", scale);
    }
    return scale;
}
