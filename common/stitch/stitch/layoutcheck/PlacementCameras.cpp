/*
 * Turns each included camera's plane-to-image matrix into a placement relative to the reference
 * camera, and turns a placement back into a camera's parameters. PlacementsOfCameras composes the
 * reference's matrix with the inverse of each camera's matrix, then PlacementOfSimilarity checks
 * that the result is a similarity and reads it off. SetCameraPlacement goes the other way,
 * rebuilding the plane-to-image matrix from the placement and the reference's matrix. Both
 * directions depend on LaysFlat: only planar rectilinear cameras with zero rx and ry are handled.
 */
#include "PlacementCameras.h"

#include <cmath>

#include "CameraMatrix3.h"

namespace {

// (x, y) similarity [[p, -q, tx], [q, p, ty], [0, 0, 1]] as a placement on (row, column):
// r' = p r + q c + ty, c' = -q r + p c + tx.
bool PlacementOfSimilarity(const CameraMatrix3& g, ScanPlacement& placement)
{
    // Every entry is divided by g(2,2), so a zero there leaves nothing to normalise and the matrix
    // is rejected.
    const float w = g(2, 2);
    if (!(std::fabs(w) > 0.0f))
        return false;
    const float p = g(0, 0) / w, q = g(1, 0) / w;
    const float scale = std::hypot(p, q);
    // Anything but a similarity: a tilt, a shear, a mirror.
    const float tolerance = 1e-3f * scale;
    if (!(scale > 0.0f) || std::fabs(g(2, 0) / w) * 1e4f > tolerance || std::fabs(g(2, 1) / w) * 1e4f > tolerance ||
        std::fabs(g(1, 1) / w - p) > tolerance || std::fabs(g(0, 1) / w + q) > tolerance)
        return false;
    // Placement fields are a = p, b = q, row = ty, col = tx; the column shift comes from g(0, 2).
    placement = {p, q, g(1, 2) / w, g(0, 2) / w};
    return true;
}

CameraMatrix3 SimilarityOfPlacement(const ScanPlacement& s)
{
    return CameraMatrix3{{s.a, -s.b, s.col, s.b, s.a, s.row, 0.0f, 0.0f, 1.0f}};
}

CameraMatrix3 Inverse(const CameraMatrix3& m)
{
    // The inverse is the adjugate divided by this determinant.
    const float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                      m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                      m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    CameraMatrix3 r;
    r.m[0] = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / det;
    r.m[1] = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / det;
    r.m[2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / det;
    r.m[3] = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) / det;
    r.m[4] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / det;
    r.m[5] = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / det;
    r.m[6] = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) / det;
    r.m[7] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / det;
    r.m[8] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / det;
    return r;
}

bool LaysFlat(const CCamera& camera)
{
    return camera.m_planar && camera.m_projection == "rectilinear" && camera.GetParam("rx") == 0.0f &&
           camera.GetParam("ry") == 0.0f;
}

}  // namespace

bool PlacementsOfCameras(const std::vector<CCamera>& cameras, const CZMRArray<int>& included, int reference,
                         std::vector<ScanPlacement>& placements)
{
    const int n = static_cast<int>(cameras.size());
    // Excluded scans keep a default placement, and so does every scan when this returns false.
    placements.assign(n, ScanPlacement());
    if (reference < 0 || reference >= n || !included[reference] || !LaysFlat(cameras[reference]))
        return false;
    const CameraMatrix3 toReference = CameraMatrix3::From(cameras[reference].m_H);
    for (int i = 0; i < n; ++i) {
        if (!included[i])
            continue;
        if (!LaysFlat(cameras[i]))
            return false;
        // Image i -> plane -> the reference's image, in (x, y).
        const CameraMatrix3 g = toReference * Inverse(CameraMatrix3::From(cameras[i].m_H));
        if (!PlacementOfSimilarity(g, placements[i]))
            return false;
    }
    return true;
}

void SetCameraPlacement(CCamera& camera, const ScanPlacement& placement, const CCamera& reference)
{
    // The plane onto the image: (reference image onto this one) after (plane onto the reference).
    const CameraMatrix3 h =
        Inverse(SimilarityOfPlacement(placement)) * CameraMatrix3::From(reference.m_H);
    // The scale gives f, with cx and cy read before any parameter changes; tx and ty are then the
    // centre's offset in units of f.
    const float f = std::hypot(h(0, 0), h(1, 0)) / h(2, 2);
    const float cx = camera.GetParam("cx"), cy = camera.GetParam("cy");
    camera.SetParam("f", f);
    camera.SetParam("rz", static_cast<float>(std::atan2(static_cast<double>(h(1, 0)), static_cast<double>(h(0, 0)))));
    camera.SetParam("tx", (h(0, 2) / h(2, 2) - cx) / f);
    camera.SetParam("ty", (h(1, 2) / h(2, 2) - cy) / f);
    camera.UpdateParams();
}
