#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "ArrayFun.h"
#include "Camera.h"
#include "CameraTransfer.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "Geometry.h"
#include "ImageFile.h"
#include "PictureLimits.h"
#include "Render.h"
#include "RenderBoundary.h"

namespace {

// The JPEG format's own limit on a side.
const float kMaxOutputSide = 65500.0f;
const float kMaxOutputPixels = static_cast<float>(kMaxPicturePixels);

struct Extent {
    float ymin = std::numeric_limits<float>::max(), xmin = std::numeric_limits<float>::max();
    float ymax = std::numeric_limits<float>::lowest(), xmax = std::numeric_limits<float>::lowest();

    void Add(const CZMRArray<float>& box)
    {
        ymin = std::fmin(ymin, box[0]);
        xmin = std::fmin(xmin, box[1]);
        ymax = std::fmax(ymax, box[2]);
        xmax = std::fmax(xmax, box[3]);
    }
    bool IsEmpty() const { return !(ymax > ymin) || !(xmax > xmin); }
    float Diagonal() const { return std::sqrt((ymax - ymin) * (ymax - ymin) + (xmax - xmin) * (xmax - xmin)); }
};

float Diagonal(const CZMRArray<int>& size)
{
    return std::sqrt(static_cast<float>(size[0]) * size[0] + static_cast<float>(size[1]) * size[1]);
}

// The mean length of an image's two diagonals in the normalised view. A scan
// swept at a turn to the view has a box larger than itself, so the box's own
// diagonal would lower the output's resolution by up to a third.
float ViewDiagonal(const CCamera& view, const CCamera& camera, const CZMRArray<int>& size)
{
    const CameraTransfer toView(view, camera);
    const float right = static_cast<float>(size[1] - 1), bottom = static_cast<float>(size[0] - 1);
    const float corners[4][2] = {{0, 0}, {right, bottom}, {right, 0}, {0, bottom}};
    float landed[4][2];
    for (int k = 0; k < 4; ++k)
        toView.Apply(landed[k], corners[k]);
    const float first = static_cast<float>(std::hypot(static_cast<double>(landed[1][0] - landed[0][0]),
                                                      static_cast<double>(landed[1][1] - landed[0][1])));
    const float second = static_cast<float>(std::hypot(static_cast<double>(landed[3][0] - landed[2][0]),
                                                       static_cast<double>(landed[3][1] - landed[2][1])));
    return 0.5f * (first + second);
}

// The sizes stay floats until they are known to be sane, and are then scaled
// down to what the picture types and the JPEG writer can hold.
void BoundOutputSize(float& width, float& height)
{
    if (!(width >= 1 && height >= 1) || !std::isfinite(width) || !std::isfinite(height))
        throw CEngineError("CRender -- the render view gives an output of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels");
    float shrink = 1;
    shrink = std::fmin(shrink, kMaxOutputSide / width);
    shrink = std::fmin(shrink, kMaxOutputSide / height);
    shrink = std::fmin(shrink, std::sqrt(kMaxOutputPixels / width / height));
    if (shrink >= 1)
        return;
    const float reducedWidth = std::fmax(1.0f, std::floor(width * shrink));
    const float reducedHeight = std::fmax(1.0f, std::floor(height * shrink));
    EngineLogf("CRender -- output %.0f x %.0f is too large, reduced to %.0f x %.0f\n", width, height,
                 reducedWidth, reducedHeight);
    width = reducedWidth;
    height = reducedHeight;
}

}  // namespace

void CRender::ScaleRenderView(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                              const std::vector<CCamera>& cameras)
{
    std::vector<std::vector<CZMRArray<float>>> boxes;
    FindRenderExtentsCam(boxes, renderCam, images, cameras);

    // Its boxes are the images' transferred corners, so the diagonals lie in it too.
    const bool flatView = renderCam.m_projection == "rectilinear";
    const CCamera view = Normalised(renderCam);
    Extent all;
    std::vector<float> ratios, wrappedRatios;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!IsUsed(static_cast<int>(i)) || boxes[i].empty())
            continue;
        Extent own;
        for (const CZMRArray<float>& box : boxes[i]) {
            all.Add(box);
            own.Add(box);
        }
        // Full-size pixels per normalised unit.
        const float size = flatView && boxes[i].size() == 1 ? ViewDiagonal(view, cameras[i], images[i].OriginalSize())
                                                            : own.Diagonal();
        const float ratio = Diagonal(images[i].OriginalSize()) / size;
        (boxes[i].size() == 1 ? ratios : wrappedRatios).push_back(ratio);
    }
    if (all.IsEmpty())
        throw CEngineError("CRender -- no used image lands in the render view");

    const std::string selector = m_params.Gets("sizeSelector");
    float width, height;
    if (selector == "scale") {
        // Only images that wrap (or fill the fisheye grid) give no plain ratio; their
        // whole extent still tells the resolution better than nothing.
        CZMRArray<float> list;
        Convert(list, ratios.empty() ? wrappedRatios : ratios);
        const float m = Median(list);
        const float scale = OutputScaleSetting(m_params);
        width = std::trunc(std::trunc((all.xmax - all.xmin) * m) * scale);
        height = std::trunc(std::trunc((all.ymax - all.ymin) * m) * scale);
    } else if (selector == "height") {
        height = static_cast<float>(m_params.GetInRange("height", 1, kMaxOutputSide));
        width = std::trunc(height * (all.xmax - all.xmin) / (all.ymax - all.ymin));
    } else {
        width = static_cast<float>(m_params.GetInRange("width", 1, kMaxOutputSide));
        height = std::trunc(width * (all.ymax - all.ymin) / (all.xmax - all.xmin));
    }
    BoundOutputSize(width, height);
    const int W = static_cast<int>(width), H = static_cast<int>(height);
    m_params.Set("height", H);
    m_params.Set("width", W);
    EngineLogf("width height = %d %d\n", W, H);

    CMatrix<float> from(2, 4), to(2, 4);
    const float fromX[4] = {all.xmin, all.xmax, all.xmin, all.xmax};
    const float fromY[4] = {all.ymin, all.ymin, all.ymax, all.ymax};
    const float toX[4] = {0, W - 1.0f, 0, W - 1.0f};
    const float toY[4] = {0, 0, H - 1.0f, H - 1.0f};
    for (int k = 0; k < 4; ++k) {
        from(0, k) = fromX[k], from(1, k) = fromY[k];
        to(0, k) = toX[k], to(1, k) = toY[k];
    }
    const CMatrix<float> fit = ComputeTranslationScale(from, to);
    renderCam.SetParam("f", fit(0, 0));
    renderCam.SetParam("cx", fit(0, 2));
    renderCam.SetParam("cy", fit(1, 2));
    renderCam.UpdateParams();
}
