/*
 * Chooses the camera the panorama is seen through. SetRenderCamera stores the used flags first,
 * since IsUsed reads them in the methods it calls, then lends the camera of the first placed image
 * whose original file name contains the "renderCam" text, or else calls FindRenderCamera, which
 * goes planar when most used cameras are planar and rotational otherwise; ScaleRenderView runs in
 * both cases. The planar choice takes the mean image centre on the plane, the mean height and the
 * images' mean x direction.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "Camera.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "ArrayFun.h"
#include "Matrixf.h"
#include "Render.h"

void CRender::SetRenderCamera(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                              const std::vector<CCamera>& cameras, const CZMRArray<int>& used)
{
    m_usedImages = used;
    const std::string named = m_params.Gets("renderCam");
    bool found = false;
    for (std::size_t i = 0; i < images.size() && i < cameras.size(); ++i) {
        // A scan not placed yet (a debug render of the first cameras files) has no
        // camera to lend: there is nothing to see through.
        if (images[i].OriginalFilename().find(named) == std::string::npos || cameras[i].m_paramNames.empty())
            continue;
        renderCam = cameras[i];
        // "auto" names no projection: the lent camera keeps its own.
        const std::string geom = m_params.Gets("geom");
        if (geom != "auto")
            renderCam.m_projection = geom;
        EngineLogf("setting render cam to %d\n", static_cast<int>(i));
        found = true;
        break;
    }
    if (!found) {
        EngineLogf("[ Finding Render Camera ]\n");
        FindRenderCamera(renderCam, images, cameras);
    }
    ScaleRenderView(renderCam, images, cameras);
}

void CRender::FindRenderCamera(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                               const std::vector<CCamera>& cameras)
{
    int planar = 0, usedCount = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (!IsUsed(static_cast<int>(i)))
            continue;
        ++usedCount;
        if (cameras[i].m_planar)
            ++planar;
    }
    // Half of the images planar is not enough for the planar method.
    if (static_cast<double>(planar) > 0.5 * usedCount)
        FindRenderCameraPlanar(renderCam, images, cameras);
    else
        FindRenderCameraRotational(renderCam, images, cameras);
}

void CRender::FindRenderCameraPlanar(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                                     const std::vector<CCamera>& cameras)
{
    const std::string geom = m_params.Gets("geom");
    // "auto" means rectilinear for a planar render.
    renderCam.Create(geom == "auto" ? std::string("rectilinear") : geom);
    renderCam.m_planar = true;

    // Means over all cameras: an image that is not used counts with zeros.
    const int n = static_cast<int>(cameras.size());
    CMatrix<float> centres(2, n), directions(2, n), heights(1, n);
    for (int i = 0; i < n && i < static_cast<int>(images.size()); ++i) {
        if (!IsUsed(i))
            continue;
        const CZMRArray<int> size = images[i].OriginalSize();
        const float rows = static_cast<float>(size[0]), cols = static_cast<float>(size[1]);
        CMatrix<float> points(2, 2), rays;
        // x in row 0 and y in row 1: the image centre and the middle of its right edge, in
        // full-size pixels.
        points(0, 0) = cols / 2, points(1, 0) = rows / 2;  // centre
        points(0, 1) = cols, points(1, 1) = rows / 2;      // middle of the right edge
        cameras[i].ProjectInv(rays, points);
        const CMatrix<float> onPlane = UnHom(rays);
        centres(0, i) = onPlane(0, 0);
        centres(1, i) = onPlane(1, 0);
        // Centre to right-edge midpoint: the image's x direction on the plane.
        directions(0, i) = onPlane(0, 1) - onPlane(0, 0);
        directions(1, i) = onPlane(1, 1) - onPlane(1, 0);
        heights(0, i) = cameras[i].GetParam("tz");
    }
    const CMatrix<float> m = ColMean(centres);
    const CMatrix<float> d = ColMean(directions);
    renderCam.SetParam("tx", -m[0]);
    renderCam.SetParam("ty", -m[1]);
    renderCam.SetParam("tz", Mean(heights));
    // acos gives 0 to pi and the sign of d[1] extends it to -pi to pi: d = (0, -1) gives -pi/2,
    // and rz becomes pi/2.
    const float angle = (d[1] < 0 ? -1.0f : 1.0f) *
                        static_cast<float>(std::acos(d[0] / std::sqrt(d[0] * d[0] + d[1] * d[1])));
    renderCam.SetParam("rz", -angle);
    renderCam.UpdateParams();
}
