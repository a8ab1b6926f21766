/*
 * Tests whether a camera set read back from a file can stand for the current run's images.
 * CamerasFitRun checks the set's shape against the group, using IsComplete on each included
 * camera. CamerasFitImageSizes then checks each included camera's principal point against the
 * centre of its image's size.
 */
#include "BundleCamerasFit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Camera.h"
#include "Projection.h"

namespace {

bool IsSquare3(const CMatrix<float>& m)
{
    return m.m_nDims == 2 && m.nRows() == 3 && m.nCols() == 3;
}

bool IsComplete(const CCamera& camera)
{
    // Complete means a projection, five parameter lists of one length naming at least the nine
    // listed parameters, a free count equal to the flags set, eight 3 x 3 matrices and a 3 x 1
    // translation.
    if (ProjectionKindOf(camera.m_projection) == ProjectionKind::None)
        return false;
    const size_t n = camera.m_paramNames.size();
    if (camera.m_paramValues.size() != n || camera.m_paramSteps.size() != n || camera.m_paramFree.size() != n ||
        camera.m_paramDefaultFree.size() != n)
        return false;
    for (const char* name : {"f", "cx", "cy", "rx", "ry", "rz", "tx", "ty", "tz"})
        if (std::find(camera.m_paramNames.begin(), camera.m_paramNames.end(), name) == camera.m_paramNames.end())
            return false;
    if (camera.m_nFree != std::count(camera.m_paramFree.begin(), camera.m_paramFree.end(), true))
        return false;
    for (const CMatrix<float>* m : {&camera.m_R, &camera.m_K, &camera.m_H, &camera.m_M, &camera.m_Rinv,
                                    &camera.m_Kinv, &camera.m_Hinv, &camera.m_Minv})
        if (!IsSquare3(*m))
            return false;
    return camera.m_T.m_nDims == 2 && camera.m_T.nRows() == 3 && camera.m_T.nCols() == 1;
}

}  // namespace

bool CamerasFitRun(const std::vector<CCamera>& cameras, const CZMRArray<int>& included,
                   const CZMRArray<int>& group, bool wholeGroup)
{
    const int n = group.m_nData;
    if (static_cast<int>(cameras.size()) != n || included.m_nDims != 1 || included.m_nData != n)
        return false;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // Any flag other than 0 or 1 fails the whole set.
        if (included[i] != 0 && included[i] != 1)
            return false;
        if (wholeGroup && included[i] != (group[i] ? 1 : 0))
            return false;
        if (included[i] && (!group[i] || !IsComplete(cameras[i])))
            return false;
        count += included[i];
    }
    // A set with nothing included never fits.
    return count > 0;
}

bool CamerasFitImageSizes(const std::vector<CCamera>& cameras, const CZMRArray<int>& included,
                          const std::vector<CZMRArray<int>>& sizes)
{
    // Centres of sizes a pixel apart lie half a pixel apart.
    constexpr float kHalfPixel = 0.5f;
    const int n = included.m_nData;
    if (static_cast<int>(cameras.size()) < n || static_cast<int>(sizes.size()) < n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!included[i])
            continue;
        if (sizes[i].m_nData < 2)
            return false;
        // For 480 rows and 640 columns the centre is (319.5, 239.5); a camera made for 481 rows
        // has cy 240, off by exactly half a pixel, and fails the strict test.
        const float centreX = (sizes[i][1] - 1) / 2.0f, centreY = (sizes[i][0] - 1) / 2.0f;
        if (!(std::fabs(cameras[i].GetParam("cx") - centreX) < kHalfPixel) ||
            !(std::fabs(cameras[i].GetParam("cy") - centreY) < kHalfPixel))
            return false;
    }
    return true;
}
