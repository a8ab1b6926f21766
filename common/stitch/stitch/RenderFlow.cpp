/*
 * Runs a whole render. It checks the blending parameter, makes sure each used image's size is
 * known, sets the render camera unless fixedCamera is set, and finds each image's output blocks
 * and scale ratio. It then blends with one of four renderers and crops to coverage if asked. An
 * unknown blending, or no used image with pixels, leaves out cleared.
 */
#include <cstdio>
#include <string>

#include "ArrayFun.h"
#include "Camera.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "LogTime.h"
#include "Render.h"
#include "RenderLevel.h"

void CRender::Render(ZMR::CImage<unsigned char>& out, CCamera& renderCam, std::vector<CImageFile<float>>& images,
                     const std::vector<CCamera>& cameras, const CZMRArray<int>& used, bool fixedCamera,
                     CPanoramaStatus& status)
{
    m_usedImages = used;
    const std::string blending = m_params.Gets("blending");
    // "none" reaches a linear renderer only through the whole-picture path; the tiled linear path
    // needs "linear" exactly, and "none" with minimiseMemory renders whole.
    const bool linear = blending == "none" || blending == "linear";
    if (!linear && blending != "multiband") {
        // An empty picture, so that the caller cannot take it for a stitch.
        EngineLogf("CRender::Render -- blending type %s unknown\n", blending.c_str());
        out.Clear();
        return;
    }
    for (int i = 0; i < static_cast<int>(images.size()); ++i)
        if (IsUsed(i) && images[i].OriginalSize().isEmpty()) {
            // Sizes decide the whole layout; a scan never read yet is read once for it.
            images[i].Get();
            images[i].m_image.Clear();
        }
    if (RenderBandCount(images, m_usedImages) == 0) {
        EngineLogf("CRender::Render -- no used image with pixels to render\n");
        out.Clear();
        return;
    }
    if (!fixedCamera)
        SetRenderCamera(renderCam, images, cameras, used);
    std::vector<std::vector<CZMRArray<int>>> blocks;
    CZMRArray<float> scaleRatios;
    FindRenderExtents(blocks, scaleRatios, renderCam, images, cameras);
    logTime(false);
    EngineLogf("[ Rendering %d x %d Output ]\n", m_params.Geti("width"), m_params.Geti("height"));

    ZMR::CImage<unsigned char> mask;
    const bool minimiseMemory = m_params.Getb("minimiseMemory");
    // With minimiseMemory the block- or tile-wise renderers write out directly; otherwise a float
    // picture is rendered whole and then converted.
    if (blending == "multiband" && minimiseMemory) {
        RenderMultiBandInBlocks(out, mask, blocks, scaleRatios, renderCam, images, cameras, status);
    } else if (blending == "linear" && minimiseMemory) {
        RenderLinearInTiles(out, mask, blocks, scaleRatios, renderCam, images, cameras, status);
    } else {
        ZMR::CImage<float> picture;
        if (linear)
            RenderLinear(picture, mask, blocks, scaleRatios, renderCam, images, cameras, status);
        else
            RenderMultiBand(picture, mask, blocks, scaleRatios, renderCam, images, cameras, status);
        Convert(out, picture);
    }
    // mask comes from whichever renderer ran; an empty output is not cropped.
    if (m_params.Getb("crop") && !out.isEmpty())
        CropToCoverage(out, mask);
}
