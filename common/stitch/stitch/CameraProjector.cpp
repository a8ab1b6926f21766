/*
 * Prepares one camera's projection and then maps single points between image coordinates and rays
 * without allocating; CCamera's matrix-wide Project and ProjectInv loop over it. The constructor
 * copies only the matrices the kind needs: H and its inverse for rectilinear cameras, and K, M and
 * their inverses for the angular kinds. An angular point goes from ray to the camera frame by M,
 * to angles by AnglesFromRay, then to the image by K, and ProjectInv runs those steps backwards.
 * CameraMatrix3::From throws when a needed matrix is not 3 x 3, so the camera's matrices must have
 * been built before it is projected.
 */
#include "CameraProjector.h"

#include <cstdio>

#include "Camera.h"
#include "EngineError.h"
#include "EngineLog.h"

CameraProjector::CameraProjector(const CCamera& camera) : m_kind(ProjectionKindOf(camera.m_projection))
{
    // An unknown projection copies no matrices; Project and ProjectInv then write zeros without
    // reading them.
    if (m_kind == ProjectionKind::None)
        return;
    if (m_kind == ProjectionKind::Rectilinear) {
        m_H = CameraMatrix3::From(camera.m_H);
        m_Hinv = CameraMatrix3::From(camera.m_Hinv);
        return;
    }
    m_K = CameraMatrix3::From(camera.m_K);
    m_Kinv = CameraMatrix3::From(camera.m_Kinv);
    m_M = CameraMatrix3::From(camera.m_M);
    m_Minv = CameraMatrix3::From(camera.m_Minv);
}

void CameraProjector::Project(float point[2], const float ray[3]) const
{
    float p[3];
    switch (m_kind) {
    case ProjectionKind::None:
        point[0] = 0, point[1] = 0;
        return;
    case ProjectionKind::Rectilinear:
        m_H.Apply(ray, p);
        break;
    default: {
        float inCamera[3], angles[3];
        m_M.Apply(ray, inCamera);
        AnglesFromRay(m_kind, angles, inCamera);
        // The third entry is set to 1, so K acts on (angle, angle, 1) as a homogeneous point.
        angles[2] = 1;
        m_K.Apply(angles, p);
        break;
    }
    }
    // Dividing by the third component turns the homogeneous result into (column, row).
    point[0] = p[0] / p[2];
    point[1] = p[1] / p[2];
}

void CameraProjector::ProjectInv(float ray[3], const float point[2]) const
{
    const float homogeneous[3] = {point[0], point[1], 1};
    switch (m_kind) {
    case ProjectionKind::None:
        ray[0] = 0, ray[1] = 0, ray[2] = 0;
        return;
    case ProjectionKind::Rectilinear:
        m_Hinv.Apply(homogeneous, ray);
        return;
    default: {
        float b[3], inCamera[3];
        m_Kinv.Apply(homogeneous, b);
        // Only the fisheye kinds divide by the third component here; spherical and cylindrical
        // pass the first two components of Kinv's result on as they come.
        if (m_kind == ProjectionKind::Fisheye || m_kind == ProjectionKind::Fisheyer) {
            b[0] /= b[2];
            b[1] /= b[2];
        }
        RayFromAngles(m_kind, inCamera, b);
        // Minv takes the ray from the camera's frame back to the common frame, undoing the M
        // applied in Project.
        m_Minv.Apply(inCamera, ray);
        return;
    }
    }
}

void ReportUnknownProjection(const std::string& projection)
{
    EngineLogf("CCamera::Project() - error type %s not implemented\n", projection.c_str());
}

void CCamera::Project(CMatrix<float>& points, const CMatrix<float>& rays) const
{
    const CameraProjector projector(*this);
    const int n = rays.nCols();
    // An empty input skips the shape check, so a 0-column matrix of any row count gives an empty 2
    // x 0 result.
    if (n > 0 && rays.nRows() != 3)
        throw CEngineError("CCamera::Project() takes 3 x n rays");
    points.Create(2, n);
    // The output is sized before an unknown projection is reported, so the caller still gets a 2 x
    // n matrix, which is not filled.
    if (projector.Kind() == ProjectionKind::None) {
        ReportUnknownProjection(m_projection);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float ray[3] = {rays(0, i), rays(1, i), rays(2, i)};
        float point[2];
        projector.Project(point, ray);
        points(0, i) = point[0];
        points(1, i) = point[1];
    }
}

void CCamera::ProjectInv(CMatrix<float>& rays, const CMatrix<float>& points) const
{
    const CameraProjector projector(*this);
    const int n = points.nCols();
    if (n > 0 && points.nRows() != 2)
        throw CEngineError("CCamera::ProjectInv() takes 2 x n points");
    rays.Create(3, n);
    if (projector.Kind() == ProjectionKind::None) {
        ReportUnknownProjection(m_projection);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float point[2] = {points(0, i), points(1, i)};
        float ray[3];
        projector.ProjectInv(ray, point);
        for (int r = 0; r < 3; ++r)
            rays(r, i) = ray[r];
    }
}
