#include "Render.h"
#include "TentWeight.h"

void CRender::ComputeWeightIsMax(ZMR::CImage<float>& isMax, const ZMR::CImage<float>& maxWeight)
{
    const int rows = maxWeight.nRows(), cols = maxWeight.nCols();
    isMax.Create(rows, cols, 1);
    const TentWeight tent(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double e = tent.Exact(static_cast<float>(i), static_cast<float>(j));
            if (e <= 0)
                continue;
            // Near ties belong to every image concerned, so no seam pixel is orphaned.
            e += 0.001;
            isMax(i, j, 0) = e >= maxWeight(i, j, 0) ? 1.0f : 0.0f;
        }
}
