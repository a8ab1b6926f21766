#include <cstdio>

#include "Camera.h"
#include "ImageFun.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "TentWeight.h"

namespace {

// Rows firstRow .. of isMax (a scan's own grid, whole) from the best weight
// sampled at those rows.
void MarkOwnedRows(ZMR::CImage<float>& isMax, const ZMR::CImage<float>& maxHere, int firstRow, const TentWeight& tent)
{
    for (int i = 0; i < maxHere.nRows(); ++i)
        for (int j = 0; j < maxHere.nCols(); ++j) {
            double e = tent.Exact(static_cast<float>(firstRow + i), static_cast<float>(j));
            if (e <= 0)
                continue;
            // Near ties belong to every image concerned, so no seam pixel is orphaned.
            e += 0.001;
            isMax(firstRow + i, j, 0) = e >= maxHere(i, j, 0) ? 1.0f : 0.0f;
        }
}

}  // namespace

void CRender::ComputeWeightIsMax(ZMR::CImage<float>& isMax, const ZMR::CImage<float>& maxWeight)
{
    const int rows = maxWeight.nRows(), cols = maxWeight.nCols();
    isMax.Create(rows, cols, 1);
    MarkOwnedRows(isMax, maxWeight, 0, TentWeight(rows, cols));
}

void CRender::AddToMaxWeight(ZMR::CImage<float>& maxWeight, ZMR::CImage<float>& coords, ZMR::CImage<float>& weight,
                             const CZMRArray<int>& block, const CCamera& renderCam, const CCamera& levelCamera,
                             const CZMRArray<int>& loadedSize)
{
    RenderCoordinates(coords, renderCam, levelCamera, block);
    ComputeWeightImage(weight, coords, loadedSize);
    Max(maxWeight, block[0], block[1], weight);
}

void CRender::SeamMask(ZMR::CImage<float>& seam, const ZMR::CImage<float>& maxWeight, const CCamera& renderCam,
                       const CCamera& levelCamera, const CZMRArray<int>& loadedSize)
{
    // The best weight carried back into the scan's own grid, a strip of rows at a time.
    const int rows = loadedSize[0], cols = loadedSize[1];
    CZMRArray<int> whole(4);
    whole[2] = rows - 1;
    whole[3] = cols - 1;
    seam.Create(rows, cols, 1);
    const TentWeight tent(rows, cols);
    ZMR::CImage<float> coords, maxHere;
    ForEachStrip(whole, RenderStripRows(levelCamera, renderCam, whole), [&](const CZMRArray<int>& strip) {
        RenderCoordinates(coords, levelCamera, renderCam, strip);
        SampleImageBilinear(maxHere, coords, maxWeight);
        MarkOwnedRows(seam, maxHere, strip[0], tent);
    });
}

int CRender::BlendingBands()
{
    return static_cast<int>(m_params.GetInRange("nBlendingBands", 1, 10));
}

int CRender::BlockSize()
{
    // Each block reads its bands back from disk: tiny blocks take hours.
    return static_cast<int>(m_params.GetInRange("blockSize", 64, 65536));
}

float CRender::BlendSigma()
{
    // Wider smoothings cost seconds per band and blur nothing further that shows.
    return static_cast<float>(m_params.GetInRange("blendSigma", 0.1, 50));
}
