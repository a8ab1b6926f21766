/*
 * Writes a diagnostic JPEG for one image and iteration. For each track the image sees, it draws
 * the measured point, where the current cameras put the track's reference point, and a line
 * joining them. It also dumps the parameters of the cameras in use to the engine log.
 */
#include <algorithm>
#include <iostream>

#include "BundleAdjust.h"
#include "CameraTransfer.h"
#include "EngineLog.h"
#include "JpegFile.h"
#include "NGraphics.h"
#include "NumberText.h"
#include "PictureLimits.h"

namespace {

constexpr int kResidualJpegQuality = 80;

}  // namespace

void CBundleAdjust::DrawResiduals(int image, int iteration)
{
    CImageFile<float>& file = m_imageFiles[image];
    file.GetMinSize(DrawImageDim(m_params));
    if (file.m_image.nRows() == 0) {
        EngineLogStream() << "DrawResiduals -- no pixels for " << file.OriginalFilename() << "\n";
        return;
    }
    // A copy: the marks must never reach pixels that the renderer may reuse.
    ZMR::CImage<float> canvas = file.m_image;
    const float s = file.Scale();

    const float u = static_cast<float>(std::max(canvas.nCols(), canvas.nRows()));
    // The mark radii grow with the larger image side and double each step: a 2000-pixel side gives
    // 3, 6, 12 and 24.
    const float r1 = 0.0015f * u, r2 = 2 * r1, r3 = 2 * r2, r4 = 2 * r3;
    const ZMR::CImage<float> mark1 = NGraphics::CreateBlurCircle(r1, 0.5f);
    const ZMR::CImage<float> mark2 = NGraphics::CreateBlurCircle(r2, 0.5f);
    const ZMR::CImage<float> mark3 = NGraphics::CreateBlurCircle(r3, 0.5f);
    const ZMR::CImage<float> mark4 = NGraphics::CreateBlurCircle(r4, 0.5f);
    const CMatrix<float>& points = m_interestPoints[image];

    for (const CMatrix<int>& seen : m_visible[image]) {
        const int t = seen[0];
        const int ref = m_refImage[t];
        // Tracks with no reference image, or whose reference image is not in use, have no transfer
        // to draw.
        if (ref < 0 || !m_inUse[ref])
            continue;
        const float refPoint[2] = {m_refPoints(0, t), m_refPoints(1, t)};
        float q[2];
        CameraTransfer(m_cameras[image], m_cameras[ref]).Apply(q, refPoint);
        // Drawing takes (row, column): (y, x).
        const float oRow = points(1, seen[1]) * s, oCol = points(0, seen[1]) * s;
        const float qRow = q[1] * s, qCol = q[0] * s;
        // Each shape is drawn first in black with a wider mark, then in a colour with a narrower
        // mark on top, so it shows on light and dark pixels alike.
        NGraphics::DrawLine(canvas, oRow, oCol, qRow, qCol, NGraphics::black(), mark2);
        NGraphics::DrawLine(canvas, oRow, oCol, qRow, qCol, NGraphics::green(), mark1);
        NGraphics::DrawCross(canvas, qRow, qCol, 1.5f * r3, NGraphics::black(), mark3);
        NGraphics::DrawCross(canvas, qRow, qCol, 1.5f * r3, NGraphics::green(), mark1);
        NGraphics::DrawMark(canvas, oRow, oCol, NGraphics::black(), mark4);
        // Red marks the observations that are their track's reference, which land on themselves.
        NGraphics::DrawMark(canvas, oRow, oCol, image == ref ? NGraphics::red() : NGraphics::white(), mark3);
    }

    // The image and iteration numbers are written two digits wide in the file name.
    const std::string name = m_params.Gets("resultsDir") + "residual\\" + m_params.Gets("resultsName") + "im" +
                             NumToStringWidth(image, 2) + "_it" + NumToStringWidth(iteration, 2) + ".jpg";
    WriteDiagnosticJPEG(canvas, name, kResidualJpegQuality);
}

void CBundleAdjust::DumpCameraParams(const std::vector<CCamera>& cameras) const
{
    for (int i = 0; i < m_nImages; ++i)
        if (m_inUse[i]) {
            EngineLogStream() << "Camera " << i << "\n";
            cameras[i].DumpParams();
        }
}
