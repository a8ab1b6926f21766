#include "RenderLevel.h"

#include <algorithm>
#include <cstdio>

#include "Camera.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "ImageFun.h"

int RenderBandCount(const std::vector<CImageFile<float>>& images, const CZMRArray<int>& used)
{
    for (int i = 0; i < static_cast<int>(images.size()) && i < used.m_nData; ++i) {
        if (used[i] == 0)
            continue;
        const CZMRArray<int> size = images[i].OriginalSize();
        if (size.m_nData >= 3 && size[0] > 0 && size[1] > 0 && size[2] > 0)
            return size[2];
    }
    return 0;
}

void ReadRenderLevel(CImageFile<float>& image, float scaleRatio)
{
    if (image.OriginalSize().isEmpty())
        image.Get();  // the level is chosen from the full size
    const CZMRArray<int> size = image.OriginalSize();
    const float shorter = size.m_nData >= 2 ? static_cast<float>(std::min(size[0], size[1])) : 0.0f;
    // At least 1: halving towards a size of 0 would never stop.
    const float wanted = scaleRatio * shorter;
    const int minSize = wanted >= 1 ? static_cast<int>(std::min(wanted, 1.0e9f)) : 1;
    image.GetMinSize(minSize);
}

bool LoadRenderLevel(CImageFile<float>& image, CCamera& camera, float scaleRatio, int bands)
{
    ReadRenderLevel(image, scaleRatio);
    // The renderer works on these pixels from here on: no later call may take them
    // for a level of the scan.
    image.ForgetLevel();
    const float s = image.Scale();
    // Read before, at matching: a picture with a hole where the scan was is no stitch.
    if (s <= 0)
        throw CEngineError(image.OriginalFilename() + ": cannot be read any more (moved, changed or deleted during "
                                                      "the stitch); nothing is written");
    if (image.m_image.nBands() != bands) {
        if (image.m_image.nBands() != 1 || bands != 3) {
            EngineLogf("CRender -- %s has %d bands, the picture %d; the scan is left out\n",
                         image.OriginalFilename().c_str(), image.m_image.nBands(), bands);
            return false;
        }
        ZMR::CImage<float> colour;
        ConvertToColour(colour, image.m_image);
        image.m_image = std::move(colour);
    }
    // How much finer than the output the loaded level still is.
    const float sigma = scaleRatio > 0 ? (s / scaleRatio - 1) * 0.5f : 0.0f;
    if (sigma > 0.1f)
        ConvolveGaussian(image.m_image, sigma);
    camera.ScaleImage(s);
    return true;
}
