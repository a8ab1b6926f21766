/*
 * Fills a two-channel float image with the source image position (row, column) that each pixel of
 * one block of the target camera's output samples, or kInvalidCoordinate in both channels where
 * there is none. RenderCoordinates picks one of five ways through WayOf from the two projection
 * kinds: a homography between rectilinear cameras, a per-ray map from a rectilinear target to an
 * angular source, table-driven maps from an angular target to a rectilinear source, an all-invalid
 * fill, or a per-pixel CameraTransfer for every other pair. RenderStripRows tells the caller how
 * many rows to pass per call, so the generic and unknown ways, which log on every call, run once
 * per block. Block corners arrive inclusive, as [row0, col0, row1, col1].
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Camera.h"
#include "CameraMatrix3.h"
#include "CameraProjector.h"
#include "CameraTransfer.h"
#include "EngineLog.h"
#include "LogTime.h"
#include "Projection.h"
#include "Render.h"
#include "RenderAccumulate.h"

// One loop per pair of projections that rendering meets. Per pixel they do one
// 3 x 3 product at most, advanced along the row by adding a matrix column, and
// read the separable angles from tables made once per block.

namespace {

const double kPi = 3.141592653589793;

// One block in output pixels: first row and column plus its size; rows and columns of coords are
// counted from row0 and col0.
struct Block {
    int row0, col0, rows, cols;
};

// Row goes first, the channel order every way writes, although rays and homographies carry x (the
// column) first.
void SetPosition(float* c, float row, float col)
{
    c[0] = row;
    c[1] = col;
}

void SetInvalid(float* c)
{
    c[0] = kInvalidCoordinate;
    c[1] = kInvalidCoordinate;
}

// Keeps asin and acos arguments in their domain when float rounding pushes a ratio such as Y / n
// just past 1, which would otherwise yield NaN.
float ClampUnit(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// Rectilinear target: (X, Y, W) = A (x, y, 1) for each pixel, row by row.
template <class PerRay>
void ForTargetRays(ZMR::CImage<float>& coords, const Block& b, const CameraMatrix3& A, PerRay perRay)
{
    for (int i = 0; i < b.rows; ++i) {
        // Each row starts at the block's first column: x = col0, y = row0 + i, w = 1.
        const float start[3] = {static_cast<float>(b.col0), static_cast<float>(b.row0 + i), 1};
        float ray[3];
        A.Apply(start, ray);
        // The row's pixels are walked by stepping c two floats at a time, row value then column
        // value, as SetPosition writes them.
        float* c = coords.pixelReference(i, 0, 0);
        for (int j = 0; j < b.cols; ++j, c += 2) {
            perRay(c, ray);
            // A is linear, so one column to the right adds A's first column; the ray at x = col0 +
            // 2 is A(col0, y, 1) plus twice that column. Rounding builds up along a row and
            // restarts with each row's full product.
            ray[0] += A(0, 0);
            ray[1] += A(1, 0);
            ray[2] += A(2, 0);
        }
    }
}

// Angular target, rectilinear source: the ray of each target pixel through A to the
// source image. A direction behind a rotational source has no place in it.
struct RectilinearSource {
    // Maps a direction in the target's angular frame to homogeneous source pixels (x, y, w).
    CameraMatrix3 A;
    // Set for a non-planar source; only then is a direction with w <= 0 rejected.
    bool rotational;

    void operator()(float* c, const float ray[3]) const
    {
        float p[3];
        A.Apply(ray, p);
        // Written as !(w > 0) so that w = 0 and NaN are rejected too.
        if (rotational && !(p[2] > 0)) {
            SetInvalid(c);
            return;
        }
        SetPosition(c, p[1] / p[2], p[0] / p[2]);
    }
};

struct AngleTables {
    std::vector<float> sinCol, cosCol, sinRow, cosRow, uCol, vRow;
};

// theta = x/f - cx/f per column, and the same for the rows.
void AngleOfColumns(std::vector<float>& angles, const CameraMatrix3& Kinv, int first, int count)
{
    // Only Kinv(0,0) and Kinv(0,2) are read. With f = 500 and cx = 1000, column 1250 gives 1250 /
    // 500 - 2 = 0.5.
    angles.resize(count);
    for (int j = 0; j < count; ++j)
        angles[j] = Kinv(0, 0) * static_cast<float>(first + j) + Kinv(0, 2);
}

// The same for rows from Kinv(1,1) and Kinv(1,2): latitude for a spherical target, height for a
// cylindrical one, the vertical plane coordinate for a fisheye.
void AngleOfRows(std::vector<float>& angles, const CameraMatrix3& Kinv, int first, int count)
{
    angles.resize(count);
    for (int i = 0; i < count; ++i)
        angles[i] = Kinv(1, 1) * static_cast<float>(first + i) + Kinv(1, 2);
}

// Computed in double once per column and once per row of the block, so the pixel loops read tables
// instead of calling sin and cos per pixel.
void SinCos(std::vector<float>& s, std::vector<float>& c, const std::vector<float>& angles)
{
    s.resize(angles.size());
    c.resize(angles.size());
    for (std::size_t k = 0; k < angles.size(); ++k) {
        s[k] = static_cast<float>(std::sin(static_cast<double>(angles[k])));
        c[k] = static_cast<float>(std::cos(static_cast<double>(angles[k])));
    }
}

void SphericalToRectilinear(ZMR::CImage<float>& coords, const Block& b, const CameraMatrix3& Kinv,
                            const RectilinearSource& source)
{
    std::vector<float> theta, phi, sinT, cosT, sinP, cosP;
    AngleOfColumns(theta, Kinv, b.col0, b.cols);
    AngleOfRows(phi, Kinv, b.row0, b.rows);
    SinCos(sinT, cosT, theta);
    SinCos(sinP, cosP, phi);
    for (int i = 0; i < b.rows; ++i) {
        float* c = coords.pixelReference(i, 0, 0);
        for (int j = 0; j < b.cols; ++j, c += 2) {
            // Unit direction for longitude theta and latitude phi, with x to the right, y growing
            // with the row and z along the axis; theta = phi = 0 gives (0, 0, 1).
            const float ray[3] = {cosP[i] * sinT[j], sinP[i], cosP[i] * cosT[j]};
            source(c, ray);
        }
    }
}

void CylindricalToRectilinear(ZMR::CImage<float>& coords, const Block& b, const CameraMatrix3& Kinv,
                              const RectilinearSource& source)
{
    std::vector<float> theta, h, sinT, cosT;
    AngleOfColumns(theta, Kinv, b.col0, b.cols);
    AngleOfRows(h, Kinv, b.row0, b.rows);
    SinCos(sinT, cosT, theta);
    for (int i = 0; i < b.rows; ++i) {
        float* c = coords.pixelReference(i, 0, 0);
        for (int j = 0; j < b.cols; ++j, c += 2) {
            // The cylinder point (sin theta, h, cos theta) is not unit length; the source map
            // divides by w, so only its direction matters.
            const float point[3] = {sinT[j], h[i], cosT[j]};
            source(c, point);
        }
    }
}

// Both fisheye forms: the radius is the angle from the axis ("fisheye") or gives
// its cosine as 1 - 2 rho / pi ("fisheyer"); beyond pi there is no direction.
void FisheyeToRectilinear(ZMR::CImage<float>& coords, const Block& b, const CameraMatrix3& Kinv,
                          const RectilinearSource& source, bool equalArea)
{
    // u and v are the fisheye plane coordinates of each column and row; their squares are tabled
    // so rho needs one sqrt per pixel.
    std::vector<float> u, v, u2, v2;
    AngleOfColumns(u, Kinv, b.col0, b.cols);
    AngleOfRows(v, Kinv, b.row0, b.rows);
    u2.resize(u.size());
    v2.resize(v.size());
    for (std::size_t k = 0; k < u.size(); ++k)
        u2[k] = u[k] * u[k];
    for (std::size_t k = 0; k < v.size(); ++k)
        v2[k] = v[k] * v[k];
    const float pi = static_cast<float>(kPi);
    for (int i = 0; i < b.rows; ++i) {
        float* c = coords.pixelReference(i, 0, 0);
        for (int j = 0; j < b.cols; ++j, c += 2) {
            const float rho = static_cast<float>(std::sqrt(static_cast<double>(u2[j] + v2[i])));
            // Written as !(rho <= pi) so that NaN is rejected too.
            if (!(rho <= pi)) {
                SetInvalid(c);
                continue;
            }
            float sinA, cosA;
            if (equalArea) {
                // rho = pi / 2 gives cosA = 0, a direction at right angles to the axis; rho = pi
                // gives cosA = -1, straight back.
                cosA = 1 - 2 * rho / pi;
                sinA = static_cast<float>(std::sin(std::acos(static_cast<double>(cosA))));
            } else {
                sinA = static_cast<float>(std::sin(static_cast<double>(rho)));
                cosA = static_cast<float>(std::cos(static_cast<double>(rho)));
            }
            // On the axis itself the direction is the axis.
            const float ray[3] = {rho > 0 ? sinA * u[j] / rho : 0.0f, rho > 0 ? sinA * v[i] / rho : 0.0f, cosA};
            source(c, ray);
        }
    }
}

// Rectilinear target, angular source: the ray in the source's frame to its angles
// and on to its pixels (f, cx, cy of the source).
void RectilinearToAngular(ZMR::CImage<float>& coords, const Block& b, const CameraMatrix3& A,
                          const CameraMatrix3& K, ProjectionKind kind)
{
    // Only f, cx and cy of the source's K are read; both axes use K(0,0) as the focal length.
    const float f = K(0, 0), cx = K(0, 2), cy = K(1, 2);
    const float halfPi = static_cast<float>(kPi / 2);
    ForTargetRays(coords, b, A, [&](float* c, const float r[3]) {
        const float X = r[0], Y = r[1], Z = r[2];
        switch (kind) {
        case ProjectionKind::Spherical: {
            // Latitude is asin(Y / n). The size of theta comes from acos of Z over the ray's
            // horizontal length n cos phi, its sign from X (X = 0 counts as negative), so theta
            // lies in [-pi, pi]. The ray (1, 0, 1) gives phi = 0 and theta = pi / 4, column f pi /
            // 4 + cx.
            const float n = static_cast<float>(std::sqrt(static_cast<double>(X * X + Y * Y + Z * Z)));
            const float phi = static_cast<float>(std::asin(static_cast<double>(ClampUnit(Y / n))));
            const float cosPhi = static_cast<float>(std::cos(static_cast<double>(phi)));
            const float theta = (X > 0 ? 1.0f : -1.0f) *
                                static_cast<float>(std::acos(static_cast<double>(ClampUnit(Z / (n * cosPhi)))));
            SetPosition(c, f * phi + cy, f * theta + cx);
            break;
        }
        case ProjectionKind::Cylindrical: {
            // r2 is the horizontal length of the ray and h = Y / r2 its height on the unit
            // cylinder; the ray (0, 1, 1) gives h = 1 and theta = 0, so row f + cy and column cx.
            const float r2 = static_cast<float>(std::sqrt(static_cast<double>(X * X + Z * Z)));
            const float h = Y / r2;
            const float theta =
                (X > 0 ? 1.0f : -1.0f) * static_cast<float>(std::acos(static_cast<double>(ClampUnit(Z / r2))));
            SetPosition(c, f * h + cy, f * theta + cx);
            break;
        }
        default: {
            // Every other angular kind lands here. The radius is the angle from the axis for
            // Fisheye, and otherwise (1 - Z / n) pi / 2, the inverse of cosA = 1 - 2 rho / pi in
            // FisheyeToRectilinear; the ray (1, 0, 0) gives pi / 2 in both forms.
            const float n = static_cast<float>(std::sqrt(static_cast<double>(X * X + Y * Y + Z * Z)));
            const float d = static_cast<float>(std::sqrt(static_cast<double>(X * X + Y * Y)));
            const float radius = kind == ProjectionKind::Fisheye
                                     ? static_cast<float>(std::acos(static_cast<double>(Z / n)))
                                     : (1 - Z / n) * halfPi;
            // On the axis itself: the principal point.
            if (d > 0)
                SetPosition(c, f * radius * Y / d + cy, f * radius * X / d + cx);
            else
                SetPosition(c, cy, cx);
            break;
        }
        }
    });
}

// Serves projection pairs with no dedicated loop: each target pixel (x, y) goes through a
// CameraTransfer built from the two cameras, and the result is stored as (row, column).
void Generic(ZMR::CImage<float>& coords, const Block& b, const CCamera& target, const CCamera& source)
{
    logTime(false);
    EngineLogf("render coords generic\n");
    const CameraTransfer transfer(source, target);
    for (int i = 0; i < b.rows; ++i) {
        float* c = coords.pixelReference(i, 0, 0);
        for (int j = 0; j < b.cols; ++j, c += 2) {
            const float point[2] = {static_cast<float>(b.col0 + j), static_cast<float>(b.row0 + i)};
            float moved[2];
            transfer.Apply(moved, point);
            SetPosition(c, moved[1], moved[0]);
        }
    }
}

}  // namespace

namespace {

// Unknown means either kind is None; Generic covers two known kinds, neither of them rectilinear.
enum class CoordinateWay { RectilinearPair, RectilinearToAngular, AngularToRectilinear, Unknown, Generic };

// The tests run in order. A rectilinear target with a None source is not angular, and a
// rectilinear source with a None target fails the third test, so both fall to Unknown. Spherical
// to fisheye reaches Generic.
CoordinateWay WayOf(ProjectionKind to, ProjectionKind from)
{
    const bool angular = from != ProjectionKind::None && from != ProjectionKind::Rectilinear;
    if (to == ProjectionKind::Rectilinear && from == ProjectionKind::Rectilinear)
        return CoordinateWay::RectilinearPair;
    if (to == ProjectionKind::Rectilinear && angular)
        return CoordinateWay::RectilinearToAngular;
    if (from == ProjectionKind::Rectilinear && to != ProjectionKind::None)
        return CoordinateWay::AngularToRectilinear;
    if (to == ProjectionKind::None || from == ProjectionKind::None)
        return CoordinateWay::Unknown;
    return CoordinateWay::Generic;
}

}  // namespace

// For the homography, per-ray and table ways, the fixed kRenderStripRows is returned whatever the
// block's height.
int RenderStripRows(const CCamera& target, const CCamera& source, const CZMRArray<int>& block)
{
    const CoordinateWay way = WayOf(ProjectionKindOf(target.m_projection), ProjectionKindOf(source.m_projection));
    // The generic and unknown ways report themselves on each call: once per block.
    if (way == CoordinateWay::Generic || way == CoordinateWay::Unknown)
        return std::max(1, block[2] - block[0] + 1);
    return kRenderStripRows;
}

void CRender::RenderCoordinates(ZMR::CImage<float>& coords, const CCamera& target, const CCamera& source,
                                const CZMRArray<int>& block)
{
    // Sizes come from inclusive corners: [10, 0, 19, 4] gives 10 rows and 5 columns.
    const Block b{block[0], block[1], block[2] - block[0] + 1, block[3] - block[1] + 1};
    if (b.rows < 1 || b.cols < 1) {
        coords.Clear();  // a block that ends before it starts holds no pixel
        return;
    }
    coords.CreateForOverwrite(b.rows, b.cols, 2);  // every way below sets every pixel
    const ProjectionKind to = ProjectionKindOf(target.m_projection);
    const ProjectionKind from = ProjectionKindOf(source.m_projection);
    switch (WayOf(to, from)) {
    case CoordinateWay::RectilinearPair: {
        // No test of the sign of W: a planar pair may carry any overall sign.
        const CameraMatrix3 A = CameraMatrix3::From(source.m_H) * CameraMatrix3::From(target.m_Hinv);
        ForTargetRays(coords, b, A, [](float* c, const float p[3]) { SetPosition(c, p[1] / p[2], p[0] / p[2]); });
        return;
    }
    case CoordinateWay::RectilinearToAngular:
        // source.m_M times target.m_Hinv gives each target pixel's ray in the source's frame;
        // source.m_K supplies f and the principal point for turning angles into pixels.
        RectilinearToAngular(coords, b, CameraMatrix3::From(source.m_M) * CameraMatrix3::From(target.m_Hinv),
                             CameraMatrix3::From(source.m_K), from);
        return;
    case CoordinateWay::AngularToRectilinear: {
        // The target's Kinv turns pixels into angles inside the loops; m_Minv, then the source's
        // m_H, carry the resulting direction to source pixels.
        const RectilinearSource rectilinear{CameraMatrix3::From(source.m_H) * CameraMatrix3::From(target.m_Minv),
                                            !source.m_planar};
        const CameraMatrix3 Kinv = CameraMatrix3::From(target.m_Kinv);
        // Any target kind other than spherical and cylindrical that reaches here is handled as a
        // fisheye, equal-area only for Fisheyer.
        if (to == ProjectionKind::Spherical)
            SphericalToRectilinear(coords, b, Kinv, rectilinear);
        else if (to == ProjectionKind::Cylindrical)
            CylindricalToRectilinear(coords, b, Kinv, rectilinear);
        else
            FisheyeToRectilinear(coords, b, Kinv, rectilinear, to == ProjectionKind::Fisheyer);
        return;
    }
    case CoordinateWay::Unknown:
        // Position (0, 0) would be a real pixel: leave every pixel without a source.
        ReportUnknownProjection(to == ProjectionKind::None ? target.m_projection : source.m_projection);
        for (int k = 0; k < coords.m_nData; ++k)
            coords[k] = kInvalidCoordinate;
        return;
    case CoordinateWay::Generic:
        Generic(coords, b, target, source);
        return;
    }
}
