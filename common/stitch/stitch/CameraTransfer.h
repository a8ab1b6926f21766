#pragma once
// Moving image points from one camera's image into another's. The prepared form
// runs per observation in bundle adjustment and per output pixel in rendering, so
// applying it allocates nothing: two rectilinear cameras fold into one 3 x 3
// homography, any other pair goes through the ray.

#include "CameraProjector.h"
#include "Matrix.h"

class CCamera;

class CameraTransfer {
public:
    CameraTransfer(const CCamera& to, const CCamera& from);

    void Apply(float out[2], const float point[2]) const
    {
        if (!m_direct) {
            ApplyThroughRay(out, point);
            return;
        }
        const float homogeneous[3] = {point[0], point[1], 1};
        float p[3];
        m_homography.Apply(homogeneous, p);
        out[0] = p[0] / p[2];
        out[1] = p[1] / p[2];
    }

private:
    void ApplyThroughRay(float out[2], const float point[2]) const;

    CameraProjector m_to;
    CameraProjector m_from;
    bool m_direct;  // both rectilinear: m_homography does it all
    CameraMatrix3 m_homography;
};

// out 2 x n in the image of to, from points 2 x n in the image of from.
void Transfer(CMatrix<float>& out, const CCamera& to, const CMatrix<float>& points, const CCamera& from);
// Homogeneous 3 x n in and out, not normalised; rectilinear cameras only.
void TransferHom(CMatrix<float>& out, const CCamera& to, const CMatrix<float>& points, const CCamera& from);
