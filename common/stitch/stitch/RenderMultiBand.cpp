/*
 * Blends all used scans in memory by splitting each into detail bands. Each pass smooths the
 * current level and blends the difference at the loaded size, using smoothed seam weights. It then
 * keeps the smoothed image, halved, for the next pass, and the last pass blends what remains with
 * the plain tent weights. Coordinates and weights are computed once per block and reused by every
 * band. Each scan's level and seam mask carry from one band to the next in images[i].m_image and
 * seams[i].
 */
#include <cstdio>

#include "ArrayFun.h"
#include "Camera.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "ImageFun.h"
#include "LogTime.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "RenderBlend.h"
#include "RenderLevel.h"

void CRender::RenderMultiBand(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                              const std::vector<std::vector<CZMRArray<int>>>& blocks,
                              const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                              std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                              CPanoramaStatus& status)
{
    std::vector<CCamera> levelCameras = cameras;
    const int height = m_params.Geti("height"), width = m_params.Geti("width");
    const int bands = RenderBandCount(images, m_usedImages);
    const int nBands = BlendingBands();
    const float sigma = BlendSigma();
    ZMR::CImage<float> maxWeight(height, width, 1);
    out.Create(height, width, bands);
    mask.Create(height, width, 1);

    // Every scan's coordinate and weight images, block by block, for all bands.
    const int n = static_cast<int>(images.size());
    // Held for the whole blend, one image per block of each scan, since every band samples at the
    // same coordinates.
    std::vector<std::vector<ZMR::CImage<float>>> coords(n), weights(n);
    std::vector<int> ready;
    EngineLogf(" Compute render coords\n");
    for (int i = 0; i < n; ++i) {
        if (!IsUsed(i))
            continue;
        logTime(false);
        EngineLogf(" Image %d\n", i);
        if (blocks[i].empty() || !LoadRenderLevel(images[i], levelCameras[i], scaleRatios[i], bands))
            continue;
        ready.push_back(i);
        coords[i].resize(blocks[i].size());
        weights[i].resize(blocks[i].size());
        for (std::size_t b = 0; b < blocks[i].size(); ++b)
            AddToMaxWeight(maxWeight, coords[i][b], weights[i][b], blocks[i][b], renderCam, levelCameras[i],
                           images[i].m_image.size());
    }
    logTime(false);
    EngineLogf(" Find image seams\n");
    CoverageMask(mask, maxWeight);
    std::vector<ZMR::CImage<float>> seams(n);
    for (int i : ready)
        SeamMask(seams[i], maxWeight, renderCam, levelCameras[i], images[i].m_image.size());
    maxWeight.Clear();

    ZMR::CImage<float> sum, weightSum, smooth, band, bandUp, seamUp, bandSample, seamSample;
    for (int r = 0; r < nBands - 1; ++r) {
        logTime(false);
        EngineLogf(" Band %d\n", r);
        status.Update2(r + 1, nBands);
        sum.Create(height, width, bands);
        weightSum.Create(height, width, 1);
        for (int i : ready) {
            logTime(false);
            EngineLogf("  Image %d\n", i);
            status.Update(eStageBlendBand, i + 1, n);
            ZMR::CImage<float>& pixels = images[i].m_image;
            ConvolveGaussian(smooth, pixels, sigma);
            // Smoothed in place each pass, so the seam mask softens further with each coarser
            // band.
            ConvolveGaussian(seams[i], sigma);
            Subtract(band, pixels, smooth);
            if (r > 0) {
                // Brought back up by the r halvings made so far, so the coordinates computed at
                // the loaded level still address it.
                UpSample2_Bilinear(bandUp, band, r);
                UpSample2_Bilinear(seamUp, seams[i], r);
            }
            const ZMR::CImage<float>& bandHere = r > 0 ? bandUp : band;
            const ZMR::CImage<float>& seam = r > 0 ? seamUp : seams[i];
            for (std::size_t b = 0; b < blocks[i].size(); ++b) {
                SampleImageBilinear(bandSample, coords[i][b], bandHere);
                SampleImageBilinear(seamSample, coords[i][b], seam);
                AddWeighted(sum, weightSum, blocks[i][b][0], blocks[i][b][1], bandSample, seamSample);
            }
            pixels = std::move(smooth);
            // The last detail pass leaves its level unhalved. With 4 bands, passes 0 and 1 halve
            // and pass 2 does not, and the remainder is brought up 2 times, matching the two
            // halvings.
            if (r < nBands - 2) {
                DownSample2_3x3(pixels);
                DownSample2_3x3(seams[i]);
            }
        }
        // sum and weightSum are fresh for each band and are folded into out here.
        AddNormalised(out, sum, weightSum);
    }

    // The remainder, blended with the plain tent weights.
    logTime(false);
    EngineLogf(" Band %d\n", nBands - 1);
    sum.Create(height, width, bands);
    weightSum.Create(height, width, 1);
    for (int i : ready) {
        logTime(false);
        EngineLogf("  Image %d\n", i);
        const ZMR::CImage<float>* lowPass = &images[i].m_image;
        // With 2 bands or fewer nothing was halved, and the remainder is sampled as it stands.
        if (nBands > 2) {
            UpSample2_Bilinear(band, images[i].m_image, nBands - 2);
            lowPass = &band;
        }
        for (std::size_t b = 0; b < blocks[i].size(); ++b) {
            SampleImageBilinear(bandSample, coords[i][b], *lowPass);
            AddWeighted(sum, weightSum, blocks[i][b][0], blocks[i][b][1], bandSample, weights[i][b]);
        }
    }
    AddNormalised(out, sum, weightSum);
    ClampTo255(out);
    // Releases every used scan's pixels, including those that never became ready.
    for (int i = 0; i < n; ++i)
        if (IsUsed(i))
            images[i].m_image.Clear();
}
