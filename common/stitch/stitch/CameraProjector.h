#pragma once
// One camera's projection, prepared once for many points: the projection kind
// and the matrices it needs, copied into fixed-size storage, so that projecting
// a point allocates nothing. Image points are (x = column, y = row).

#include <string>

#include "CameraMatrix3.h"
#include "Projection.h"

class CCamera;

class CameraProjector {
public:
    explicit CameraProjector(const CCamera& camera);

    ProjectionKind Kind() const { return m_kind; }

    // Ray (or plane point, for planar cameras) to image point. A camera of
    // unknown projection gives (0, 0).
    void Project(float point[2], const float ray[3]) const;
    // Image point to ray; not normalised for rectilinear cameras.
    void ProjectInv(float ray[3], const float point[2]) const;

private:
    ProjectionKind m_kind;
    CameraMatrix3 m_H, m_Hinv;  // rectilinear
    CameraMatrix3 m_K, m_Kinv, m_M, m_Minv;  // angular
};

// The message every camera operation gives for a projection it cannot handle.
void ReportUnknownProjection(const std::string& projection);
