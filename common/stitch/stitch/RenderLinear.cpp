/*
 * Warps every used scan into one float picture in index order. It either paints samples directly
 * or, with linear blending, sums tent-weighted samples and divides by the summed weights once all
 * scans are in. Both outputs are sized from the height and width parameters. Each scan is loaded
 * at its level through LoadRenderLevel on a copy of its camera, and its pixels are dropped as soon
 * as it has been warped.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "Camera.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "ImageFile.h"
#include "ImageFun.h"
#include "LogTime.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "RenderLevel.h"

void CRender::RenderLinear(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                           const std::vector<std::vector<CZMRArray<int>>>& blocks,
                           const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                           std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                           CPanoramaStatus& status)
{
    logTime(false);
    EngineLogf("RenderLinear\n");
    // LoadRenderLevel rescales each camera to its loaded level, so the copies change and the
    // caller's cameras stay as given.
    std::vector<CCamera> levelCameras = cameras;
    const int height = m_params.Geti("height"), width = m_params.Geti("width");
    const std::string blending = m_params.Gets("blending");
    const bool linear = blending == "linear";
    const bool nearest = m_params.Gets("sampling") == "nearest";
    const int bands = RenderBandCount(images, m_usedImages);
    // Zeroed a band of rows a thread: the first touch of fresh pages is what costs.
    out.CreateForOverwrite(height, width, bands);
    mask.Create(height, width, 1);
    ZMR::CImage<float> weightSum;
    if (linear)
        weightSum.CreateForOverwrite(height, width, 1);
    ParallelFor(height, [&](int row) {
        const std::size_t first = static_cast<std::size_t>(row) * width;
        std::fill_n(out.m_pData + first * bands, static_cast<std::size_t>(width) * bands, 0.0f);
        if (linear)
            std::fill_n(weightSum.m_pData + first, width, 0.0f);
    });

    const int n = static_cast<int>(images.size());
    for (int i = 0; i < n; ++i) {
        if (!IsUsed(i))
            continue;
        // A cancel returns with the picture partly painted and, for linear blending, not yet
        // divided.
        if (status.IsCanceled())
            return;
        logTime(false);
        EngineLogf(" Image %d\n", i);
        status.Update(eStageRenderImage, i + 1, n);
        // A scan with no blocks, or whose bands do not fit, is skipped without painting anything.
        if (blocks[i].empty() || !LoadRenderLevel(images[i], levelCameras[i], scaleRatios[i], bands))
            continue;
        const ZMR::CImage<float>& pixels = images[i].m_image;
        for (const CZMRArray<int>& block : blocks[i]) {
            const int stripRows = RenderStripRows(renderCam, levelCameras[i], block);
            ForEachStripInParallel(block, stripRows, [&](const CZMRArray<int>& strip, ZMR::CImage<float>& coords) {
                RenderCoordinates(coords, renderCam, levelCameras[i], strip);
                // Painted in index order: in an overlap the later scan wins.
                if (linear)
                    AddTentWeightedSamples(out, weightSum, coords, pixels, strip[0], strip[1]);
                else if (nearest)
                    SampleImageNearest(out, mask, coords, pixels, strip[0], strip[1]);
                else
                    SampleImageBilinear(out, mask, coords, pixels, strip[0], strip[1]);
            });
        }
        // Nothing reads the warped level again; at four scans it would double the peak.
        images[i].m_image.Clear();
    }
    if (!linear)
        return;
    ParallelFor(height, [&](int row) {
        const int end = (row + 1) * width;
        for (int p = row * width; p < end; ++p) {
            const float w = weightSum[p];
            // The small addend keeps a zero weight from dividing by zero; such a pixel has a zero
            // sum and stays 0. A weight of 2 over a sum of 200 gives just under 100.
            const double divisor = static_cast<double>(w) + 0.000001;
            float* pixel = out.m_pData + static_cast<std::size_t>(p) * bands;
            for (int k = 0; k < bands; ++k)
                pixel[k] = static_cast<float>(pixel[k] / divisor);
            // Coverage is marked only where some scan gave weight.
            if (w > 0)
                mask[p] = 1;
        }
    });
}
