/*
 * Finds which parts of the render view each input image can reach: first as boxes in the
 * normalised view's coordinates, then as inclusive pixel blocks of the output, together with a
 * scale ratio. FindRenderExtentsCam transfers the image's corners (rectilinear view) or its
 * sampled border (other views) into the normalised view and summarises them. Angular views need
 * extra handling for the longitude wrap, the poles and the fisheye disc. FindRenderExtents maps
 * each box through the view's K into output pixels and clips it. Only rectilinear source cameras
 * get boxes.
 */
#include <cmath>
#include <cstdio>
#include <limits>

#include "Camera.h"
#include "CameraMatrix3.h"
#include "CameraProjector.h"
#include "CameraTransfer.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "Render.h"
#include "RenderBoundary.h"

namespace {

const float kPi = 3.14159265358979f;
const float kLowest = std::numeric_limits<float>::lowest();
const float kLargest = std::numeric_limits<float>::max();

// The order [ymin, xmin, ymax, xmax] is the one FindRenderExtents reads back.
CZMRArray<float> Box(float ymin, float xmin, float ymax, float xmax)
{
    CZMRArray<float> box(4);
    box[0] = ymin;
    box[1] = xmin;
    box[2] = ymax;
    box[3] = xmax;
    return box;
}

// Where a point of the normalised render view lands in the image. A direction
// behind a rotational camera has no place in its image, though the homography
// would mirror it into one.
bool LandsInImage(float landed[2], const CameraProjector& view, const CCamera& camera, float x, float y)
{
    const float point[2] = {x, y};
    float ray[3], p[3];
    view.ProjectInv(ray, point);
    CameraMatrix3::From(camera.m_H).Apply(ray, p);
    // Written as !(w > 0) so that w = 0 and NaN are rejected too.
    if (!camera.m_planar && !(p[2] > 0))
        return false;
    landed[0] = p[0] / p[2];
    landed[1] = p[1] / p[2];
    return true;
}

// xminPositive and xmaxNonPositive, filled by GetMaxMin, bound the two sides of a longitude wrap
// in LongitudeBoxes.
struct Summary {
    float xmax, xmin, xminPositive, xmaxNonPositive;
    float ymax, ymin;
    bool wraps;
};

Summary Summarise(const CMatrix<float>& points)
{
    Summary s;
    float unused1, unused2;
    GetMaxMin(points.row(0), s.xmax, s.xmin, s.xminPositive, s.xmaxNonPositive);
    GetMaxMin(points.row(1), s.ymax, s.ymin, unused1, unused2);
    float largestJump = 0;
    // wraps is set when two neighbouring border points differ in x by more than pi; longitudes 3.1
    // then -3.1 jump 6.2, which is a crossing of +-pi and not a real sweep.
    for (int k = 0; k + 1 < points.nCols(); ++k) {
        const float jump = std::fabs(points(0, k + 1) - points(0, k));
        if (jump > largestJump)
            largestJump = jump;
    }
    s.wraps = largestJump > kPi;
    return s;
}

// Cylindrical and spherical views: one box, or two when the border crosses
// longitude +-pi.
void LongitudeBoxes(std::vector<CZMRArray<float>>& boxes, const Summary& s)
{
    // On a wrap the image spans [-pi, xmaxNonPositive] and [xminPositive, pi] in longitude.
    if (s.wraps) {
        boxes.push_back(Box(s.ymin, -kPi, s.ymax, s.xmaxNonPositive));
        boxes.push_back(Box(s.ymin, s.xminPositive, s.ymax, kPi));
    } else {
        boxes.push_back(Box(s.ymin, s.xmin, s.ymax, s.xmax));
    }
}

void SphericalBoxes(std::vector<CZMRArray<float>>& boxes, const CMatrix<float>& border, const CCamera& view,
                    const CCamera& camera, int rows, int cols)
{
    const Summary s = Summarise(border);
    const CameraProjector projector(view);
    // A pole counts when the view's point (0, latitude) lands inside the image's pixel range; at a
    // pole the longitude does not change the direction.
    const auto poleInImage = [&](float latitude) {
        float p[2];
        return LandsInImage(p, projector, camera, 0.0f, latitude) && p[0] >= 0 && p[0] < cols && p[1] >= 0 &&
               p[1] < rows;
    };
    const bool southPole = poleInImage(-kPi / 2);
    const bool northPole = poleInImage(kPi / 2);
    // A visible pole whose side the whole border lies on gives a full-width box from the pole to
    // the border's far latitude. With neither pole visible the longitude boxes apply, and any
    // other case adds no box.
    if (southPole && s.ymax < 0)
        boxes.push_back(Box(-kPi / 2, -kPi, s.ymax, kPi));
    else if (northPole && s.ymin > 0)
        boxes.push_back(Box(s.ymin, -kPi, kPi / 2, kPi));
    else if (!southPole && !northPole)
        LongitudeBoxes(boxes, s);
}

void FisheyeBoxes(std::vector<CZMRArray<float>>& boxes, const CMatrix<float>& border, const CCamera& view,
                  const CCamera& camera, int rows, int cols)
{
    const Summary s = Summarise(border);
    float centre[2];
    // The view's axis is probed at (0.001, 0.001) and counts only if it lands within the image's
    // pixel range.
    bool centreCounts = LandsInImage(centre, CameraProjector(view), camera, 0.001f, 0.001f) && centre[0] >= 0 &&
                        centre[0] <= cols - 1 && centre[1] >= 0 && centre[1] <= rows - 1;
    float rmin = kLargest;
    for (int k = 0; k < border.nCols(); ++k) {
        const float r = std::sqrt(border(0, k) * border(0, k) + border(1, k) * border(1, k));
        if (r < rmin)
            rmin = r;
    }
    // Any border point closer to the axis than pi / 2 cancels centreCounts.
    if (rmin < kPi / 2)
        centreCounts = false;
    // large: the border spans more than 2 pi / 3 in either coordinate.
    const bool large = !centreCounts && (s.ymax - s.ymin > 2 * kPi / 3 || s.xmax - s.xmin > 2 * kPi / 3);
    if (!centreCounts && !large) {
        boxes.push_back(Box(s.ymin, s.xmin, s.ymax, s.xmax));
        return;
    }
    // A 20 x 20 grid over the whole angular disc; the cells the image may reach.
    const float side = 2 * kPi / 20 + 0.001f;
    float y0 = -kPi;
    for (int row = 0; row < 20; ++row, y0 += side) {
        float x0 = -kPi;
        for (int col = 0; col < 20; ++col, x0 += side) {
            const float cornersX[4] = {x0, x0 + side, x0, x0 + side};
            const float cornersY[4] = {y0, y0, y0 + side, y0 + side};
            bool inside = false, beyondBorder = false;
            for (int k = 0; k < 4; ++k) {
                const float r = std::sqrt(cornersX[k] * cornersX[k] + cornersY[k] * cornersY[k]);
                // A cell is kept when one corner lies within radius pi and one lies farther out
                // than the nearest border point rmin; when large holds it must also overlap the
                // border's bounding box.
                inside = inside || r < kPi + 0.001f;
                beyondBorder = beyondBorder || r > rmin;
            }
            if (!inside || !beyondBorder)
                continue;
            if (large && (x0 > s.xmax || y0 > s.ymax || x0 + side < s.xmin || y0 + side < s.ymin))
                continue;
            boxes.push_back(Box(y0, x0, y0 + side, x0 + side));
        }
    }
}

}  // namespace

void CRender::FindRenderExtentsCam(std::vector<CZMRArray<float>>& boxes, const CCamera& renderCam,
                                   const CCamera& camera, const CZMRArray<int>& imageSize)
{
    const ProjectionKind view = ProjectionKindOf(renderCam.m_projection);
    // Any other source projection, or a None view, logs and leaves boxes unchanged.
    if (ProjectionKindOf(camera.m_projection) != ProjectionKind::Rectilinear || view == ProjectionKind::None) {
        EngineLogf("FindRenderExtents -- %s, %s not implemented\n", renderCam.m_projection.c_str(),
                     camera.m_projection.c_str());
        return;
    }
    if (imageSize.m_nData < 2 || imageSize[0] < 1 || imageSize[1] < 1)
        return;  // an image that could not be read has no extent
    const int rows = imageSize[0], cols = imageSize[1];
    const CCamera normalised = Normalised(renderCam);
    // For a rectilinear view only the four image corners are transferred, and their bounding box
    // is the one box.
    if (view == ProjectionKind::Rectilinear) {
        CMatrix<float> corners(2, 4), moved;
        const float xs[4] = {0, cols - 1.0f, 0, cols - 1.0f}, ys[4] = {0, 0, rows - 1.0f, rows - 1.0f};
        for (int k = 0; k < 4; ++k)
            corners(0, k) = xs[k], corners(1, k) = ys[k];
        Transfer(moved, normalised, corners, camera);
        const Summary s = Summarise(moved);
        boxes.push_back(Box(s.ymin, s.xmin, s.ymax, s.xmax));
        return;
    }
    CMatrix<float> border;
    // Transfer runs in place, replacing the border's image pixels with view coordinates.
    GetBoundary(border, rows, cols, 1.0f);
    Transfer(border, normalised, border, camera);
    if (view == ProjectionKind::Cylindrical)
        LongitudeBoxes(boxes, Summarise(border));
    else if (view == ProjectionKind::Spherical)
        SphericalBoxes(boxes, border, normalised, camera, rows, cols);
    else
        FisheyeBoxes(boxes, border, normalised, camera, rows, cols);
}

void CRender::FindRenderExtentsCam(std::vector<std::vector<CZMRArray<float>>>& boxes, const CCamera& renderCam,
                                   const std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras)
{
    // One list per image, left empty for unused images and those without a camera.
    boxes.assign(images.size(), {});
    for (std::size_t i = 0; i < images.size() && i < cameras.size(); ++i)
        if (IsUsed(static_cast<int>(i)))
            FindRenderExtentsCam(boxes[i], renderCam, cameras[i], images[i].OriginalSize());
}

void CRender::FindRenderExtents(std::vector<CZMRArray<int>>& blocks, float& scaleRatio, const CCamera& renderCam,
                                const CZMRArray<int>& outputSize, const CCamera& camera,
                                const CZMRArray<int>& imageSize)
{
    std::vector<CZMRArray<float>> boxes;
    FindRenderExtentsCam(boxes, renderCam, camera, imageSize);
    // Boxes are in normalised view coordinates; the view's K maps a corner (x, y, 1) to output
    // pixels.
    const CameraMatrix3 K = CameraMatrix3::From(renderCam.m_K);
    const float lastRow = outputSize[0] - 1.0f, lastCol = outputSize[1] - 1.0f;
    float heightSum = 0, widthSum = 0;
    for (const CZMRArray<float>& box : boxes) {
        const float low[3] = {box[1], box[0], 1}, high[3] = {box[3], box[2], 1};
        float p0[3], p1[3];
        K.Apply(low, p0);
        K.Apply(high, p1);
        const float xmin = p0[0] / p0[2], ymin = p0[1] / p0[2];
        const float xmax = p1[0] / p1[2], ymax = p1[1] / p1[2];
        // Sums include boxes that are later clipped away.
        heightSum += ymax - ymin;
        widthSum += xmax - xmin;

        // A box from 0 to 10 covers pixels 0 to 9. Everything stays in float until
        // the block is known to lie in the output, so no wild value meets a cast.
        float row0 = std::ceil(ymin), col0 = std::ceil(xmin);
        float row1 = std::floor(ymax), col1 = std::floor(xmax);
        // Examples: ymin 2.3 and ymax 10 give rows 3 to 9; ymax 10.4 gives rows 3 to 10.
        if (row1 == ymax)
            row1 -= 1;
        if (col1 == xmax)
            col1 -= 1;
        row0 = std::fmax(row0, 0.0f);
        col0 = std::fmax(col0, 0.0f);
        row1 = std::fmin(row1, lastRow);
        col1 = std::fmin(col1, lastCol);
        if (!(row0 <= row1 && col0 <= col1))
            continue;  // outside the output, or not a number
        CZMRArray<int> block(4);
        block[0] = static_cast<int>(row0);
        block[1] = static_cast<int>(col0);
        block[2] = static_cast<int>(row1);
        block[3] = static_cast<int>(col1);
        blocks.push_back(block);
    }
    // scaleRatio is the smaller of summed box height over image rows and summed width over image
    // columns; an image of 1000 x 2000 with boxes 500 tall and 800 wide gives 0.5 and 0.4, so 0.4.
    // It stays 0 when there is no box.
    scaleRatio = 0;
    if (boxes.empty())
        return;
    // boxes is non-empty only when the size check accepted at least 1 x 1, so neither division is
    // by zero.
    const float heightRatio = heightSum / imageSize[0], widthRatio = widthSum / imageSize[1];
    scaleRatio = heightRatio < widthRatio ? heightRatio : widthRatio;
}

void CRender::FindRenderExtents(std::vector<std::vector<CZMRArray<int>>>& blocks, CZMRArray<float>& scaleRatios,
                                const CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                                const std::vector<CCamera>& cameras)
{
    const int n = static_cast<int>(images.size());
    blocks.assign(n, {});
    scaleRatios.Create(n);
    CZMRArray<int> outputSize(2);
    // The same output size, from the height and width parameters, is used for every image.
    outputSize[0] = m_params.Geti("height");
    outputSize[1] = m_params.Geti("width");
    for (int i = 0; i < n && i < static_cast<int>(cameras.size()); ++i)
        if (IsUsed(i))
            FindRenderExtents(blocks[i], scaleRatios[i], renderCam, outputSize, cameras[i],
                              images[i].OriginalSize());
}
