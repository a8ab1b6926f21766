#include "Projection.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ArrayArithmetic.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "Matrixf.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Lets NaN through, so that a bad ray is still noticed afterwards.
float Clamp(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

float Root(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
float Asin(float v) { return static_cast<float>(std::asin(static_cast<double>(v))); }
float Acos(float v) { return static_cast<float>(std::acos(static_cast<double>(v))); }

// The angle whose cosine is c / |(s, c)|, signed like s (and + for s = 0). The
// same angle as acos(clamp(c / |(s, c)|)), but acos of a float near 1 is off by
// up to 3.5e-4 rad (a third of a pixel at f = 1000), so it is taken from atan2.
float SignedAngle(float s, float c)
{
    const float angle = static_cast<float>(std::fabs(std::atan2(static_cast<double>(s), static_cast<double>(c))));
    return Sgn(s) * angle;
}

// The fisheye forms divide by the distance from the optical axis. On the axis
// the direction is taken along +x: the principal point in front, a point on the
// outer circle behind (where every direction is equally right).
void OnRadius(float out[2], float radius, float x, float y, float rho)
{
    if (rho == 0) {
        out[0] = radius;
        out[1] = 0;
        return;
    }
    out[0] = radius * x / rho;
    out[1] = radius * y / rho;
}

// The fisheye inverses: the ray with sideways length s and forward part c in the
// direction of the image vector (a0, a1) of length radius; the optical axis at
// the centre, where that direction is undefined.
void AtRadius(float ray[3], float s, float c, const float angles[2], float radius)
{
    if (radius == 0) {
        ray[0] = 0, ray[1] = 0, ray[2] = 1;
        return;
    }
    ray[0] = s * angles[0] / radius;
    ray[1] = s * angles[1] / radius;
    ray[2] = c;
}

using PointFunction = void (*)(float*, const float*);

void ForEachColumn(CMatrix<float>& out, int outRows, const CMatrix<float>& in, int inRows,
                   PointFunction f)
{
    const int n = in.nCols();
    if (n > 0 && in.nRows() < inRows)
        throw CEngineError("Projection input has " + std::to_string(in.nRows()) + " rows, needs " +
                           std::to_string(inRows));
    out.Create(outRows, n);
    float a[3], b[3];
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < inRows; ++r)
            a[r] = in(r, i);
        f(b, a);
        for (int r = 0; r < outRows; ++r)
            out(r, i) = b[r];
    }
}

}  // namespace

ProjectionKind ProjectionKindOf(const std::string& projection)
{
    if (projection == "rectilinear")
        return ProjectionKind::Rectilinear;
    if (projection == "spherical")
        return ProjectionKind::Spherical;
    if (projection == "cylindrical")
        return ProjectionKind::Cylindrical;
    if (projection == "fisheye")
        return ProjectionKind::Fisheye;
    if (projection == "fisheyer")
        return ProjectionKind::Fisheyer;
    return ProjectionKind::None;
}

void SphericalPoint(float angles[2], const float ray[3])
{
    float sumsq = 0;
    for (int k = 0; k < 3; ++k)
        sumsq += ray[k] * ray[k];
    const float norm = Root(sumsq);
    const float u = ray[0] / norm, v = ray[1] / norm, w = ray[2] / norm;
    const float phi = Asin(Clamp(v));
    const float theta = SignedAngle(u, w);
    if (std::isnan(theta) || std::isnan(phi)) {
        EngineLogText("theta or phi = nan\n");
        throw CEngineError("theta or phi = nan");
    }
    angles[0] = theta;
    angles[1] = phi;
}

void CylindricalPoint(float angles[2], const float ray[3])
{
    const float x = ray[0], y = ray[1], z = ray[2];
    const float r = Root(x * x + z * z);
    angles[0] = SignedAngle(x / r, z / r);
    angles[1] = y / r;
}

void FisheyePoint(float angles[2], const float ray[3])
{
    const float x = ray[0], y = ray[1], z = ray[2];
    const float rho = Root(x * x + y * y);
    // atan2 for the same reason as SignedAngle: acos loses the small angles.
    const float t = static_cast<float>(std::atan2(static_cast<double>(rho), static_cast<double>(z)));
    OnRadius(angles, t, x, y, rho);
}

void FisheyerPoint(float angles[2], const float ray[3])
{
    const float x = ray[0], y = ray[1], z = ray[2];
    const float rho = Root(x * x + y * y);
    const float e = static_cast<float>(kHalfPi * (1 - z / Root(x * x + y * y + z * z)));
    OnRadius(angles, e, x, y, rho);
}

void SphericalInvPoint(float ray[3], const float angles[2])
{
    const float c1 = CosOf(angles[1]);
    ray[0] = c1 * SinOf(angles[0]);
    ray[1] = SinOf(angles[1]);
    ray[2] = c1 * CosOf(angles[0]);
}

void CylindricalInvPoint(float ray[3], const float angles[2])
{
    ray[0] = SinOf(angles[0]);
    ray[1] = angles[1];
    ray[2] = CosOf(angles[0]);
}

void FisheyeInvPoint(float ray[3], const float angles[2])
{
    const float t = Root(angles[0] * angles[0] + angles[1] * angles[1]);
    AtRadius(ray, SinOf(t), CosOf(t), angles, t);
}

void FisheyerInvPoint(float ray[3], const float angles[2])
{
    const float rho = Root(angles[0] * angles[0] + angles[1] * angles[1]);
    const float c = static_cast<float>(1 - 2 * rho / kPi);
    AtRadius(ray, SinOf(Acos(c)), c, angles, rho);
}

void AnglesFromRay(ProjectionKind kind, float angles[2], const float ray[3])
{
    switch (kind) {
    case ProjectionKind::Spherical: SphericalPoint(angles, ray); return;
    case ProjectionKind::Cylindrical: CylindricalPoint(angles, ray); return;
    case ProjectionKind::Fisheye: FisheyePoint(angles, ray); return;
    case ProjectionKind::Fisheyer: FisheyerPoint(angles, ray); return;
    default: angles[0] = 0, angles[1] = 0; return;
    }
}

void RayFromAngles(ProjectionKind kind, float ray[3], const float angles[2])
{
    switch (kind) {
    case ProjectionKind::Spherical: SphericalInvPoint(ray, angles); return;
    case ProjectionKind::Cylindrical: CylindricalInvPoint(ray, angles); return;
    case ProjectionKind::Fisheye: FisheyeInvPoint(ray, angles); return;
    case ProjectionKind::Fisheyer: FisheyerInvPoint(ray, angles); return;
    default: ray[0] = 0, ray[1] = 0, ray[2] = 0; return;
    }
}

void Spherical(CMatrix<float>& angles, const CMatrix<float>& rays) { ForEachColumn(angles, 2, rays, 3, SphericalPoint); }
void Cylindrical(CMatrix<float>& angles, const CMatrix<float>& rays) { ForEachColumn(angles, 2, rays, 3, CylindricalPoint); }
void Fisheye(CMatrix<float>& angles, const CMatrix<float>& rays) { ForEachColumn(angles, 2, rays, 3, FisheyePoint); }
void Fisheyer(CMatrix<float>& angles, const CMatrix<float>& rays) { ForEachColumn(angles, 2, rays, 3, FisheyerPoint); }
void SphericalInv(CMatrix<float>& rays, const CMatrix<float>& angles) { ForEachColumn(rays, 3, angles, 2, SphericalInvPoint); }
void CylindricalInv(CMatrix<float>& rays, const CMatrix<float>& angles) { ForEachColumn(rays, 3, angles, 2, CylindricalInvPoint); }
void FisheyeInv(CMatrix<float>& rays, const CMatrix<float>& angles) { ForEachColumn(rays, 3, angles, 2, FisheyeInvPoint); }
void FisheyerInv(CMatrix<float>& rays, const CMatrix<float>& angles) { ForEachColumn(rays, 3, angles, 2, FisheyerInvPoint); }
