/*
 * Maps image points of one camera into another camera's image, per point through CameraTransfer
 * and for whole matrices through Transfer and TransferHom. When both cameras are rectilinear the
 * constructor folds the target's homography and the source's inverse into one matrix, to.H times
 * from.Hinv, so a point costs one 3 x 3 product and a divide; any other pair unprojects each point
 * to a ray with the source projector and projects it with the target's. Transfer reports an
 * unknown projection once per call rather than once per point. TransferHom keeps points
 * homogeneous and handles only rectilinear pairs.
 */
#include "CameraTransfer.h"

#include <iostream>
#include <string>

#include "Camera.h"
#include "EngineError.h"
#include "EngineLog.h"

namespace {

// Empty input skips the check; for example 3 x 5 points given to Transfer throw "Transfer takes 2
// x n points, not 3 x n".
void RequireRows(const CMatrix<float>& points, int rows, const char* caller)
{
    if (points.nCols() > 0 && points.nRows() != rows)
        throw CEngineError(std::string(caller) + " takes " + std::to_string(rows) + " x n points, not " +
                           std::to_string(points.nRows()) + " x n");
}

bool BothRectilinear(const CCamera& to, const CCamera& from)
{
    return to.m_projection == "rectilinear" && from.m_projection == "rectilinear";
}

}  // namespace

// Both projectors are prepared even for the direct case, so each camera's matrices must be 3 x 3
// whichever path Apply takes.
CameraTransfer::CameraTransfer(const CCamera& to, const CCamera& from)
    : m_to(to), m_from(from), m_direct(BothRectilinear(to, from))
{
    if (m_direct)
        m_homography = CameraMatrix3::From(to.m_H) * CameraMatrix3::From(from.m_Hinv);
}

// The path for any pair that is not both rectilinear: from's inverse projection gives a ray in the
// common frame, and to's projection maps it into its image.
void CameraTransfer::ApplyThroughRay(float out[2], const float point[2]) const
{
    float ray[3];
    m_from.ProjectInv(ray, point);
    m_to.Project(out, ray);
}

void Transfer(CMatrix<float>& out, const CCamera& to, const CMatrix<float>& points, const CCamera& from)
{
    if (&out == &points) {  // out is re-created below: keep the points first
        const CMatrix<float> copy(points);
        Transfer(out, to, copy, from);
        return;
    }
    RequireRows(points, 2, "Transfer");
    const CameraTransfer transfer(to, from);
    if (!BothRectilinear(to, from)) {
        // Unprojecting, then projecting: each step names a projection it lacks.
        if (ProjectionKindOf(from.m_projection) == ProjectionKind::None)
            ReportUnknownProjection(from.m_projection);
        if (ProjectionKindOf(to.m_projection) == ProjectionKind::None)
            ReportUnknownProjection(to.m_projection);
    }
    const int n = points.nCols();
    out.Create(2, n);
    for (int i = 0; i < n; ++i) {
        const float point[2] = {points(0, i), points(1, i)};
        float moved[2];
        transfer.Apply(moved, point);
        out(0, i) = moved[0];
        out(1, i) = moved[1];
    }
}

void TransferHom(CMatrix<float>& out, const CCamera& to, const CMatrix<float>& points, const CCamera& from)
{
    // The camera types are checked before the aliasing copy and the shape check, so an unsupported
    // pair only logs and leaves out untouched, whatever the shape of the input.
    if (!BothRectilinear(to, from)) {
        EngineLogStream() << "TransferHom - camera types " << to.m_projection << from.m_projection << " not supported\n";
        return;
    }
    // out is re-created below, so when it is the same matrix as points, the points are copied
    // first and the call repeats on the copy.
    if (&out == &points) {
        const CMatrix<float> copy(points);
        TransferHom(out, to, copy, from);
        return;
    }
    RequireRows(points, 3, "TransferHom");
    // The homography is built here directly; a CameraTransfer would also prepare both projectors,
    // which this path never uses.
    const CameraMatrix3 homography = CameraMatrix3::From(to.m_H) * CameraMatrix3::From(from.m_Hinv);
    const int n = points.nCols();
    out.Create(3, n);
    for (int i = 0; i < n; ++i) {
        const float point[3] = {points(0, i), points(1, i), points(2, i)};
        float moved[3];
        homography.Apply(point, moved);
        for (int r = 0; r < 3; ++r)
            out(r, i) = moved[r];
    }
}
