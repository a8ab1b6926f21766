// Where a new scan starts: its neighbour's camera turned, scaled and moved as their
// verified matches say, so that the optimisation starts next to the answer whichever
// way the scan was swept or the scanner held. A bare copy of the neighbour can leave
// half a turn to the optimisation, which it does not make.

#include <algorithm>
#include <cmath>
#include <vector>

#include "BundleAdjust.h"
#include "EngineError.h"
#include "Geometry.h"
#include "MatrixFun.h"
#include "Matrixf.h"

namespace {

// Matches further off the first fit than this many times the typical one are left
// out of the second: a track joined through a third scan can be a wrong link.
constexpr float kTrimFactor = 3.0f;
constexpr float kSmallestTrim = 2.0f;  // pixels

bool IsFree(const CCamera& camera, const char* name)
{
    for (std::size_t i = 0; i < camera.m_paramNames.size(); ++i)
        if (camera.m_paramNames[i] == name)
            return camera.m_paramFree[i];
    return false;
}

float Distance(const CMatrix<float>& S, const CMatrix<float>& from, const CMatrix<float>& to, int i)
{
    const float x = S(0, 0) * from(0, i) + S(0, 1) * from(1, i) + S(0, 2) - to(0, i);
    const float y = S(1, 0) * from(0, i) + S(1, 1) * from(1, i) + S(1, 2) - to(1, i);
    return std::sqrt(x * x + y * y);
}

// Fits, then fits again on the matches near the first fit.
bool FitPairSimilarity(CMatrix<float>& S, const CMatrix<float>& from, const CMatrix<float>& to)
{
    const int n = from.nCols();
    if (n < 2)
        return false;
    ComputeSimilarityAboutCentroids(S, from, to);
    std::vector<float> distances(n);
    for (int i = 0; i < n; ++i)
        distances[i] = Distance(S, from, to, i);
    std::vector<float> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const float limit = std::max(kSmallestTrim, kTrimFactor * sorted[n / 2]);
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (distances[i] <= limit)
            kept.push_back(i);
    if (static_cast<int>(kept.size()) >= 2 && static_cast<int>(kept.size()) < n) {
        CMatrix<float> keptFrom(2, static_cast<int>(kept.size())), keptTo(2, static_cast<int>(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k)
            for (int d = 0; d < 2; ++d) {
                keptFrom(d, static_cast<int>(k)) = from(d, kept[k]);
                keptTo(d, static_cast<int>(k)) = to(d, kept[k]);
            }
        ComputeSimilarityAboutCentroids(S, keptFrom, keptTo);
    }
    const float scale = std::sqrt(S(0, 0) * S(0, 0) + S(1, 0) * S(1, 0));
    return std::isfinite(scale) && scale > 0.0f && std::isfinite(S(0, 2)) && std::isfinite(S(1, 2));
}

void SetRotation(CCamera& camera, const CMatrix<float>& R)
{
    const CMatrix<float> vector = RotationVector(R);
    camera.SetParam("rx", vector[0]);
    camera.SetParam("ry", vector[1]);
    camera.SetParam("rz", vector[2]);
}

// The camera of an image that shows what `ref` shows moved by S (ref pixels to this
// image's pixels); centre is this image's principal point.
void PlaceByPairModel(CCamera& camera, const CCamera& ref, const CMatrix<float>& S, float centreX, float centreY)
{
    const float turn = static_cast<float>(std::atan2(static_cast<double>(S(1, 0)), static_cast<double>(S(0, 0))));
    const float scale = std::sqrt(S(0, 0) * S(0, 0) + S(1, 0) * S(1, 0));
    if (IsFree(camera, "f"))
        camera.SetParam("f", ref.GetParam("f") * scale);
    camera.SetParam("cx", centreX);
    camera.SetParam("cy", centreY);

    // Turning the image about its principal point turns the camera about its axis.
    const CMatrix<float> turnAboutAxis = Rz(turn);
    const CMatrix<float> R = turnAboutAxis * ref.m_R;
    SetRotation(camera, R);
    if (camera.m_planar) {
        const CMatrix<float> T = turnAboutAxis * ref.m_T;
        for (int i = 0; i < 3; ++i)
            camera.SetParam(i == 0 ? "tx" : i == 1 ? "ty" : "tz", T[i]);
    }
    camera.UpdateParams();

    // Then move it so that what ref sees where S puts this image's centre lies at
    // that centre.
    const CMatrix<float> back = InverseAffine(S);
    CMatrix<float> centre(2, 1), ray;
    centre[0] = back(0, 0) * centreX + back(0, 1) * centreY + back(0, 2);
    centre[1] = back(1, 0) * centreX + back(1, 1) * centreY + back(1, 2);
    ref.ProjectInv(ray, centre);
    if (camera.m_planar) {
        if (ray[2] == 0.0f)
            return;
        const float X = ray[0] / ray[2], Y = ray[1] / ray[2];
        camera.SetParam("tx", -(R(0, 0) * X + R(0, 1) * Y));
        camera.SetParam("ty", -(R(1, 0) * X + R(1, 1) * Y));
    } else {
        const CMatrix<float> inCamera = NormaliseUnit(R * ray);
        CMatrix<float> axis(3, 1);
        axis[2] = 1.0f;
        if (!std::isfinite(inCamera[0]))
            return;
        SetRotation(camera, RotationBetweenVectors(inCamera, axis) * R);
    }
    camera.UpdateParams();
}

}  // namespace

bool CBundleAdjust::PairSimilarity(CMatrix<float>& S, int from, int to) const
{
    std::vector<std::pair<int, int>> shared;  // point in from, point in to
    for (const CMatrix<int>& seen : m_visible[to]) {
        for (const CMatrix<int>& observation : m_tracks[seen[0]])
            if (observation[0] == from) {
                shared.emplace_back(observation[1], seen[1]);
                break;
            }
    }
    const int n = static_cast<int>(shared.size());
    CMatrix<float> a(2, n), b(2, n);
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < 2; ++d) {
            a(d, i) = m_interestPoints[from](d, shared[i].first);
            b(d, i) = m_interestPoints[to](d, shared[i].second);
        }
    return FitPairSimilarity(S, a, b);
}

void CBundleAdjust::InitialiseImage(int next, int ref)
{
    m_cameras[next] = m_cameras[ref];
    m_cameras[next].SetDefaultFreeParams();
    CMatrix<float> S;
    if (!PairSimilarity(S, ref, next))
        return;
    const CZMRArray<int> size = ImageSize(next);
    PlaceByPairModel(m_cameras[next], m_cameras[ref], S, (size[1] - 1) / 2.0f, (size[0] - 1) / 2.0f);
}
