// A layout's similarity cameras read as placements, and cameras set back from those
// placements, lay every scan where the cameras laid it; cameras that do not lay a scan
// flat by a similarity are not read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "PlacementCameras.h"

namespace {

// Scan size shared by every camera; WorstApart checks the three rows 0, 300, 599 against the three
// columns 0, 400, 799, so the corners, edge midpoints and centre of an 800×600 scan.
constexpr int kRows = 600, kCols = 800;

struct CameraPose {
    float f, rz, tx, ty;
};

// Builds a "similarity" camera from a pose, with its principal point at the pixel centre (399.5,
// 299.5) and kCols as the last Create argument; all four terms are set before UpdateParams is
// called.
CCamera SimilarityCamera(const CameraPose& p)
{
    CCamera camera;
    camera.Create("similarity", p.f, (kCols - 1) / 2.0f, (kRows - 1) / 2.0f, kCols);
    camera.SetParam("f", p.f);
    camera.SetParam("rz", p.rz);
    camera.SetParam("tx", p.tx);
    camera.SetParam("ty", p.ty);
    camera.UpdateParams();
    return camera;
}

// A scan's (row, column) onto another's through the plane, straight from the matrices.
void ThroughPlane(const CCamera& from, const CCamera& to, double row, double col, double& r, double& c)
{
    // The pixel goes in as (column, row, 1), column first, through the source camera's m_Hinv,
    // then through the target's m_H. The result is divided by its third term to give the target's
    // column and row.
    double plane[3], image[3];
    for (int i = 0; i < 3; ++i)
        plane[i] = from.m_Hinv(i, 0) * col + from.m_Hinv(i, 1) * row + from.m_Hinv(i, 2);
    for (int i = 0; i < 3; ++i)
        image[i] = to.m_H(i, 0) * plane[0] + to.m_H(i, 1) * plane[1] + to.m_H(i, 2) * plane[2];
    c = image[0] / image[2];
    r = image[1] / image[2];
}

// The farthest any corner or the centre of a scan lands from where `expected` lays it.
double WorstApart(const std::function<void(double, double, double&, double&)>& got,
                  const std::function<void(double, double, double&, double&)>& expected)
{
    // Keeps the largest Euclidean gap in pixels over the nine sample points, so one badly placed
    // corner fails the check even when the centre agrees.
    double worst = 0;
    for (double row : {0.0, kRows / 2.0, kRows - 1.0})
        for (double col : {0.0, kCols / 2.0, kCols - 1.0}) {
            double r1, c1, r2, c2;
            got(row, col, r1, c1);
            expected(row, col, r2, c2);
            worst = std::max(worst, std::hypot(r1 - r2, c1 - c2));
        }
    return worst;
}

// One entry per camera, each set to 1, so that PlacementsOfCameras counts every scan as part of
// the layout.
CZMRArray<int> AllIncluded(std::size_t n)
{
    CZMRArray<int> included(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        included[static_cast<int>(i)] = 1;
    return included;
}

// reference indexes the camera whose pixel frame the placements are expressed in.
struct RoundTripCase {
    const char* name;
    std::vector<CameraPose> cameras;
    int reference;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class PlacementRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PlacementRoundTrip, CamerasSetFromPlacementsLayEveryScanWhereTheyDid)
{
    const RoundTripCase& c = GetParam();
    std::vector<CCamera> cameras;
    for (const CameraPose& p : c.cameras)
        cameras.push_back(SimilarityCamera(p));
    std::vector<ScanPlacement> placements;
    // Each placement maps a scan's (row, column) into the reference scan's pixels. It is checked
    // against the same map composed from the two cameras' homographies.
    ASSERT_TRUE(PlacementsOfCameras(cameras, AllIncluded(cameras.size()), c.reference, placements));
    ASSERT_EQ(placements.size(), cameras.size());
    const CCamera& reference = cameras[c.reference];
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const auto byCameras = [&](double row, double col, double& r, double& cc) {
            ThroughPlane(cameras[i], reference, row, col, r, cc);
        };
        const auto byPlacement = [&](double row, double col, double& r, double& cc) {
            float r2, c2;
            placements[i].Map(static_cast<float>(row), static_cast<float>(col), r2, c2);
            r = r2, cc = c2;
        };
        // A hundredth of a pixel over the whole scan allows float rounding but no wrong rotation
        // or scale, since either would grow toward the corners.
        EXPECT_LT(WorstApart(byPlacement, byCameras), 0.01) << "placement of scan " << i;

        // Set on a camera whose own terms are all off.
        CameraPose off = c.cameras[i];
        // Every term is moved, for example f from 900 to 1170, so the check below passes only if
        // SetCameraPlacement overwrites each one and leaves none from the starting camera.
        off.f *= 1.3f, off.rz += 0.2f, off.tx += 0.5f, off.ty -= 0.3f;
        CCamera set = SimilarityCamera(off);
        SetCameraPlacement(set, placements[i], reference);
        const auto bySet = [&](double row, double col, double& r, double& cc) {
            ThroughPlane(set, reference, row, col, r, cc);
        };
        // Compared against the original cameras, not the placement, so the set camera must
        // reproduce the same plane mapping through the reference.
        EXPECT_LT(WorstApart(bySet, byCameras), 0.01) << "camera set for scan " << i;
    }
}

// In the last case rz values of 3.0 and -3.1 lie near a half turn either way, and the reference is
// scan 2, not scan 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PlacementRoundTrip,
    ::testing::Values(
        RoundTripCase{"NoTurn", {{900, 0, 0, 0}, {900, 0, 0.6f, 0.05f}}, 0},
        RoundTripCase{"Turned", {{900, 0.1f, 0, 0}, {900, -0.4f, 0.5f, -0.2f}}, 0},
        // Scans of another resolution than the reference's: placements not of unit scale.
        RoundTripCase{"Scaled", {{900, 0, 0, 0}, {1100, 0.05f, 0.4f, 0.1f}}, 0},
        RoundTripCase{"SeveralAboutATurnedReference",
                      {{850, 0.3f, -0.2f, 0.1f},
                       {900, 3.0f, 0.7f, 0.3f},
                       {950, -0.2f, 0.1f, -0.5f},
                       {800, -3.1f, 1.2f, 0.9f}},
                      2}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// What makes a layout one not read here.
struct UnreadCase {
    const char* name;
    std::function<void(std::vector<CCamera>&, CZMRArray<int>&)> spoil;
    bool read;
};

void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class UnreadLayouts : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadLayouts, OnlyFlatSimilaritiesAreRead)
{
    // Three similarity cameras that read cleanly with reference 0. Each case spoils one camera or
    // one inclusion flag and states whether reading should still succeed.
    std::vector<CCamera> cameras{SimilarityCamera({900, 0, 0, 0}), SimilarityCamera({900, 0.2f, 0.5f, 0}),
                                 SimilarityCamera({900, -0.1f, 1.0f, 0.1f})};
    CZMRArray<int> included = AllIncluded(cameras.size());
    GetParam().spoil(cameras, included);
    std::vector<ScanPlacement> placements;
    EXPECT_EQ(PlacementsOfCameras(cameras, included, 0, placements), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, UnreadLayouts,
    ::testing::Values(
        // A scan the layout left out holds a default camera, with no matrices at all.
        UnreadCase{"LeftOutScanWithoutCamera",
                   [](std::vector<CCamera>& cameras, CZMRArray<int>& included) {
                       // The scan is excluded together with its empty camera, and reading is still
                       // expected to succeed.
                       cameras[2] = CCamera();
                       included[2] = 0;
                   },
                   true},
        UnreadCase{"ReferenceLeftOut", [](std::vector<CCamera>&, CZMRArray<int>& included) { included[0] = 0; },
                   false},
        UnreadCase{"TiltedPlanarCamera",
                   [](std::vector<CCamera>& cameras, CZMRArray<int>&) {
                       // A "planar" camera tilted about rx does not lay the scan flat by a
                       // similarity, so reading is expected to fail.
                       CCamera tilted;
                       tilted.Create("planar", 900, (kCols - 1) / 2.0f, (kRows - 1) / 2.0f, kCols);
                       tilted.SetParam("rx", 0.05f);
                       tilted.UpdateParams();
                       cameras[1] = tilted;
                   },
                   false},
        UnreadCase{"TurningCamera",
                   [](std::vector<CCamera>& cameras, CZMRArray<int>&) {
                       CCamera turning;
                       // A "rotation" camera, created without UpdateParams, is also not a
                       // similarity and must not be read.
                       turning.Create("rotation", 900, (kCols - 1) / 2.0f, (kRows - 1) / 2.0f, kCols);
                       cameras[2] = turning;
                   },
                   false}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.name); });

}  // namespace
