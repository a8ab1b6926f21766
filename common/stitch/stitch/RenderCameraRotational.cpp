/*
 * Builds a render camera for scans taken from one centre. The up direction comes from the plane
 * that the used cameras' x axes best lie in, replaced by the mean y axis when the two are more
 * than 20 degrees apart, and flipped when fewer than half of the y axes point along it. The view's
 * rotation composes the centre image's rotation with the rotation between that direction and an
 * axis of the centre camera picked by "gravityAxis". The used images' extents in that view then
 * set a turn about the vertical, and the latitude and longitude spans choose fisheye or spherical
 * when "geom" is "auto".
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Camera.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "MatrixFun.h"
#include "Matrixf.h"
#include "Render.h"

namespace {

const double kPi = 3.141592653589793;

struct Vec3 {
    float v[3];
    float operator[](int i) const { return v[i]; }
};

// Row row of m_R as a vector; rows 0, 1 and 2 are used as the camera's x, y and z axes.
Vec3 Axis(const CCamera& camera, int row)
{
    return Vec3{{camera.m_R(row, 0), camera.m_R(row, 1), camera.m_R(row, 2)}};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Unit(const Vec3& a)
{
    const float n = static_cast<float>(std::sqrt(static_cast<double>(Dot(a, a))));
    return Vec3{{a[0] / n, a[1] / n, a[2] / n}};
}

CMatrix<float> Column(const Vec3& a)
{
    CMatrix<float> m(3, 1);
    for (int i = 0; i < 3; ++i)
        m[i] = a[i];
    return m;
}

void SetRotation(CCamera& camera, const CMatrix<float>& R)
{
    // The camera stores rotation as the three rx, ry, rz parameters, so the matrix is turned into
    // a rotation vector.
    const CMatrix<float> w = RotationVector(R);
    camera.SetParam("rx", w[0]);
    camera.SetParam("ry", w[1]);
    camera.SetParam("rz", w[2]);
    camera.UpdateParams();
}

// The plane that the most cameras' x axes lie in (truncated squares, 15 degrees
// cut-off) is level; gravity is its normal.
Vec3 GravityFromLevelXAxes(const std::vector<Vec3>& xAxes)
{
    const float cutOff = static_cast<float>((kPi / 12) * (kPi / 12));
    Vec3 gravity{{0, 1, 0}};
    float best = std::numeric_limits<float>::max();
    // Each ordered pair of axes proposes its cross product as the normal; both orders of a pair
    // give opposite normals of equal cost, and the first found is kept.
    for (std::size_t a = 0; a < xAxes.size(); ++a)
        for (std::size_t b = 0; b < xAxes.size(); ++b) {
            if (a == b)
                continue;
            const Vec3& p = xAxes[a];
            const Vec3& q = xAxes[b];
            // Parallel axes give 0 / 0 here, and a cost that never wins.
            const Vec3 c = Unit(Vec3{{p[1] * q[2] - q[1] * p[2], p[2] * q[0] - q[2] * p[0], p[0] * q[1] - q[0] * p[1]}});
            float cost = 0;
            for (const Vec3& x : xAxes) {
                // Rounding may push the dot of unit vectors just past 1.
                const double dot = std::clamp(static_cast<double>(Dot(x, c)), -1.0, 1.0);
                // e is how far x is from perpendicular to the proposed normal; a level x axis
                // gives 0.
                const float e = static_cast<float>(std::fabs(std::acos(dot) - kPi / 2));
                // Truncated so a few tilted cameras cannot drag the plane: e = 0.5 rad gives 0.25,
                // capped at about 0.0685.
                cost += std::min(e * e, cutOff);
            }
            // Strict less-than: a NaN cost never wins, and with fewer than two axes the default
            // {0, 1, 0} comes back.
            if (cost < best) {
                best = cost;
                gravity = c;
            }
        }
    return gravity;
}

struct LongitudeBox {
    float thetaMin, thetaMax;
};

// Turn about the vertical that puts the middle of the uncovered longitudes at +-pi.
// Images with two boxes straddle +-pi: [-pi, t0] and [t1, pi].
float WrappedTurn(const std::vector<std::vector<LongitudeBox>>& boxes)
{
    const float pi = static_cast<float>(kPi);
    // a walks up from -pi across every box that holds it, and b below walks down from pi; passes
    // repeat until one leaves the value unchanged, at most maxPasses times.
    const int maxPasses = 4 * static_cast<int>(boxes.size()) + 4;
    float a = -pi;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const float before = a;
        for (const auto& own : boxes) {
            if (own.size() == 1) {
                if (own[0].thetaMin <= a && a <= own[0].thetaMax)
                    a = own[0].thetaMax;
            } else if (own.size() == 2) {
                // A wrapping image covers [-pi, lowEnd] and [highStart, pi]: a inside the low part
                // jumps to lowEnd, and a past highStart is covered up to pi.
                const float lowEnd = std::min(own[0].thetaMax, own[1].thetaMax);
                const float highStart = std::max(own[0].thetaMin, own[1].thetaMin);
                if (a < lowEnd)
                    a = lowEnd;
                if (highStart < a)
                    a = pi;
            }
        }
        if (a == before)
            break;
    }
    float b = pi;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const float before = b;
        for (const auto& own : boxes) {
            if (own.size() == 1) {
                if (own[0].thetaMin <= b && b <= own[0].thetaMax)
                    b = own[0].thetaMin;
            } else if (own.size() == 2) {
                const float lowEnd = std::min(own[0].thetaMax, own[1].thetaMax);
                const float highStart = std::max(own[0].thetaMin, own[1].thetaMin);
                if (b > highStart)
                    b = highStart;
                if (b < lowEnd)
                    b = -pi;
            }
        }
        if (b == before)
            break;
    }
    // Either walk stopping short of the far end means a gap; for example a = -1 and b = 1 give a
    // turn of pi.
    if (a < pi - 0.000001f || b > -(pi - 0.000001f))
        return pi - (a + b) / 2;
    return 0;  // every longitude is covered
}

}  // namespace

void CRender::FindRenderCameraRotational(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                                         const std::vector<CCamera>& cameras)
{
    renderCam.Create("spherical");
    renderCam.m_planar = false;
    const std::string geom = m_params.Gets("geom");

    std::vector<int> used;
    for (int i = 0; i < static_cast<int>(cameras.size()) && i < static_cast<int>(images.size()); ++i)
        if (IsUsed(i))
            used.push_back(i);
    // With nothing to steer by, renderCam stays as just created.
    if (used.empty()) {
        EngineLogf("CRender -- no used image to choose a render camera from\n");
        return;
    }
    std::vector<Vec3> xAxes;
    Vec3 ySum{{0, 0, 0}};
    for (int i : used) {
        xAxes.push_back(Axis(cameras[i], 0));
        const Vec3 y = Axis(cameras[i], 1);
        for (int k = 0; k < 3; ++k)
            ySum.v[k] += y[k];
    }

    Vec3 gravity = GravityFromLevelXAxes(xAxes);
    const Vec3 meanY = Unit(ySum);
    // Degrees between the two, folded so that opposite directions count as aligned: 170 gives 10.
    const double angle = std::acos(static_cast<double>(Dot(gravity, meanY))) * 180 / kPi;
    const float folded = static_cast<float>(std::min(std::fabs(angle), std::fabs(180 - angle)));
    EngineLogf("angle gravity-Y = %g\n", folded);
    if (folded > 20) {
        EngineLogf(" using average camera Y axis as gravity vector\n");
        gravity = meanY;
    }
    int alongGravity = 0;
    for (int i : used)
        if (Dot(Axis(cameras[i], 1), gravity) > 0)
            ++alongGravity;
    // Flip when fewer than half agree, by integer halving: with 5 used, fewer than 2.
    if (alongGravity < static_cast<int>(used.size()) / 2)
        for (float& g : gravity.v)
            g = -g;

    // The first used image, unless "centreImage" is other than "auto" and is found in a used
    // image's file name.
    int centre = used[0];
    const std::string centreName = m_params.Gets("centreImage");
    if (centreName != "auto")
        for (int i : used)
            if (images[i].OriginalFilename().find(centreName) != std::string::npos) {
                centre = i;
                break;
            }
    EngineLogf(" Centering panorama on %s\n", images[centre].OriginalFilename().c_str());

    const std::string gravityAxis = m_params.Gets("gravityAxis");
    const CCamera& centreCam = cameras[centre];
    Vec3 axis = Axis(centreCam, 1);
    float sign = 1;
    // Any other gravityAxis value, "Y" included, keeps the y axis with sign 1.
    if (gravityAxis == "X" || gravityAxis == "-X")
        axis = Axis(centreCam, 0);
    else if (gravityAxis == "Z" || gravityAxis == "-Z")
        axis = Axis(centreCam, 2);
    if (gravityAxis == "-X" || gravityAxis == "-Y" || gravityAxis == "-Z")
        sign = -1;
    for (float& a : axis.v)
        a *= sign;
    const CMatrix<float> R = centreCam.m_R * RotationBetweenVectors(Column(gravity), Column(axis));
    renderCam.SetParam("tx", 0.0f);
    renderCam.SetParam("ty", 0.0f);
    renderCam.SetParam("tz", 0.0f);
    // The rotation must be in place before FindRenderExtentsCam measures the images in this view.
    SetRotation(renderCam, R);

    // Longitudes and latitudes of every used image in this view ([phi, theta] boxes).
    std::vector<std::vector<CZMRArray<float>>> boxes;
    FindRenderExtentsCam(boxes, renderCam, images, cameras);
    std::vector<std::vector<LongitudeBox>> longitudes;
    bool wraps = false;
    const float pi = static_cast<float>(kPi);
    float thetaLow = pi, thetaHigh = -pi, phiLow = pi / 2, phiHigh = -pi / 2;
    for (int i : used) {
        if (boxes[i].empty())
            continue;  // no place in this view: it cannot steer the turn
        std::vector<LongitudeBox> own;
        // Boxes are read as [phiMin, thetaMin, phiMax, thetaMax]; more than one box means the
        // image straddles +-pi.
        for (const CZMRArray<float>& box : boxes[i])
            own.push_back(LongitudeBox{box[1], box[3]});
        wraps = wraps || own.size() > 1;
        longitudes.push_back(own);
        // The overall ranges come from each image's first box only.
        const CZMRArray<float>& first = boxes[i][0];
        thetaLow = std::min(thetaLow, first[1]);
        thetaHigh = std::max(thetaHigh, first[3]);
        phiLow = std::min(phiLow, first[0]);
        phiHigh = std::max(phiHigh, first[2]);
    }
    // Without wrapping the turn negates the middle longitude: theta from -0.2 to 1.0 gives -0.4.
    const float turn = wraps ? WrappedTurn(longitudes) : -(thetaHigh + thetaLow) / 2;
    SetRotation(renderCam, Ry(turn) * R);

    const float thetaRange = static_cast<float>((thetaHigh - thetaLow) * 180 / kPi);
    const float phiRange = static_cast<float>((phiHigh - phiLow) * 180 / kPi);
    EngineLogf("theta range = %.3g degrees\n", thetaRange);
    EngineLogf("phi range = %.3g degrees\n", phiRange);

    if (geom != "auto") {
        renderCam.m_projection = geom;
    } else if (phiRange > thetaRange) {
        EngineLogf(" choosing fisheye render camera\n");
        renderCam.m_projection = "fisheye";
    } else {
        renderCam.m_projection = "spherical";
    }
}
