// Long sweeps stay flat: the engine, with the settings morvstitch ships, places every
// scan of a long run of strips where it belongs on the picture, to within a pixel
// at its worst point, whichever way the strips were swept.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BundleAdjust.h"
#include "CameraTransfer.h"
#include "LayoutJudge.h"
#include "MultiImageMatch.h"
#include "PlacementCheck.h"
#include "Render.h"
#include "ScanSet.h"
#include "StatusDlg.h"
#include "TempFolder.h"

namespace {

const std::string kShippedParams = (std::filesystem::path(MORVSTITCH_PROGRAM).parent_path() / "params.txt").string();

// The shipped settings with what the driver adds for a run in `folder`.
CParameter RunParams(const std::string& folder)
{
    CParameter params;
    testing::internal::CaptureStdout();
    params.ReadParamFile(kShippedParams.c_str());
    testing::internal::GetCapturedStdout();
    params.Set("maxMemory", 650000000);
    params.Set("resultsDir", folder + "/");
    params.Set("writeToFile", false);
    params.Set("bundle_resultsDir", folder + "/bundle/");
    return params;
}

// The cameras the engine gives a set's pieces, and the view the picture is drawn in.
struct EnginePlacement {
    std::vector<CCamera> cameras;
    CZMRArray<int> included;
    CCamera view;
};

EnginePlacement PlaceScans(const scangen::ScanSet& set, const std::string& folder)
{
    const CParameter params = RunParams(folder);
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    testing::internal::CaptureStderr();
    CMultiImageMatch matcher;
    const std::vector<std::string> scans = set.PiecePaths();
    matcher.Create(scans, params, status);
    if (matcher.m_components.m_components.empty()) {
        // Nothing joined: every scan is left out, as the run would refuse the set.
        testing::internal::GetCapturedStderr();
        EnginePlacement none;
        none.included = CZMRArray<int>(static_cast<int>(scans.size()));
        for (std::size_t i = 0; i < scans.size(); ++i)
            none.included[static_cast<int>(i)] = 0;
        return none;
    }
    CBundleAdjust adjuster(matcher.m_images);
    adjuster.Create(MatchesOf(matcher), params, status);
    // The program's last word on the layout: what it leaves out is not drawn.
    JudgeLayout(adjuster, LayoutEvidenceOf(matcher));
    CRender renderer;
    CParameter render;
    render.Set("resultsDir", folder + "/");
    render.Set("writeToFile", false);
    render.Set("renderCam", scans[matcher.m_components.m_components.front().front()]);
    render.SetNamed(params, "render");
    renderer.Create(render);
    EnginePlacement placement{adjuster.m_cameras, adjuster.m_included, CCamera()};
    renderer.SetRenderCamera(placement.view, matcher.m_images, placement.cameras, placement.included);
    testing::internal::GetCapturedStderr();
    return placement;
}

stitchcheck::PlacementErrors MeasureEngine(const scangen::ScanSet& set, const EnginePlacement& placement,
                                           const std::vector<bool>& counted = {})
{
    std::vector<CameraTransfer> toView;
    for (const CCamera& camera : placement.cameras)
        toView.emplace_back(placement.view, camera);
    return stitchcheck::MeasurePlacements(set, [&](int piece, double row, double col, double& r, double& c) {
        const float point[2] = {static_cast<float>(col), static_cast<float>(row)};
        float out[2];
        toView[piece].Apply(out, point);
        r = out[1];
        c = out[0];
    }, 16.0, counted);
}

struct SweepCase {
    const char* name;
    scangen::ScanSetOptions options;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; }

// `pieces` strips of rows x cols side by side, each turned up to 3 degrees.
scangen::ScanSetOptions Strips(int pieces, int rows, int cols, scangen::SceneKind scene, unsigned seed,
                               std::vector<int> turns = {})
{
    scangen::ScanSetOptions o;
    o.pieces = pieces;
    o.pieceRows = rows;
    o.pieceCols = cols;
    o.layout = scangen::Layout::Row;
    o.scene = scene;
    o.overlap = 0.25;
    o.maxRotation = 3.0;
    o.seed = seed;
    o.pieceTurns = std::move(turns);
    return o;
}

// Eight narrow tall strips, as a page is swept in portrait strips.
scangen::ScanSetOptions NarrowStrips(scangen::SceneKind scene, unsigned seed)
{
    return Strips(8, 1964, 476, scene, seed);
}

// A page scanned as `gridRows` rows of two, each scan rows x cols.
scangen::ScanSetOptions PageGrid(int gridRows, int rows, int cols, unsigned seed,
                                 scangen::SceneKind scene = scangen::SceneKind::Page)
{
    scangen::ScanSetOptions o = Strips(2 * gridRows, rows, cols, scene, seed);
    o.layout = scangen::Layout::Grid;
    o.gridColumns = 2;
    o.maxScaleChange = 0.0;
    return o;
}

class SweepPlacement : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepPlacement, EveryScanLiesWhereItBelongs)
{
    const SweepCase& c = GetParam();
    CTempFolder folder;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), c.options);
    const EnginePlacement placement = PlaceScans(set, folder.path().string());
    for (std::size_t i = 0; i < set.pieces.size(); ++i)
        ASSERT_TRUE(placement.included[static_cast<int>(i)]) << "scan " << i << " was left out";

    const stitchcheck::PlacementErrors errors = MeasureEngine(set, placement);
    std::printf("%s: worst %.2f px (scan %d); per scan", c.name, errors.largest, errors.worstPiece);
    for (double e : errors.worst)
        std::printf(" %.2f", e);
    std::printf("\n");
    EXPECT_LT(errors.largest, 1.0) << "scan " << errors.worstPiece << " is off";
}

using scangen::SceneKind;

INSTANTIATE_TEST_SUITE_P(
    LongSweeps, SweepPlacement,
    ::testing::Values(
        // Flat-coloured triangles: features only where they meet, many of them coarse
        // and matched a pixel or a few off.
        SweepCase{"EightLowPolyStrips", Strips(8, 2880, 820, SceneKind::LowPoly, 73)},
        SweepCase{"TwelveLandscapeStripsSweptBack",
                  Strips(12, 1200, 360, SceneKind::Landscape, 64, std::vector<int>(12, 180))},
        // Longer and narrower runs, where a pair's few precise matches gathered in one
        // corner of a long overlap once bent the sweep by 3 to 7 px.
        SweepCase{"TenLowPolyStripsSweptBack",
                  Strips(10, 2400, 700, SceneKind::LowPoly, 73, std::vector<int>(10, 180))},
        SweepCase{"EightLowPolyStripsSweptBothWays",
                  Strips(8, 2880, 820, SceneKind::LowPoly, 73, {0, 180, 0, 180, 0, 180, 0, 180})},
        SweepCase{"TwelveLowPolyStrips", Strips(12, 2400, 700, SceneKind::LowPoly, 73)},
        SweepCase{"EightSmallLowPolyStrips", Strips(8, 1600, 460, SceneKind::LowPoly, 73)},
        // Rigid scans as a hand-held scanner takes them: a page in three rows of two,
        // and tall strips side by side across a wide picture.
        SweepCase{"PageInThreeRowsOfTwo", PageGrid(3, 840, 930, 11)},
        SweepCase{"SixTallLandscapeStrips", Strips(6, 2800, 1000, SceneKind::Landscape, 21)},
        // Narrow flat-shaded strips: some pairs have too few matches to fix their
        // model and are fitted on the pixels of their overlap.
        SweepCase{"EightNarrowLowPolyStrips", NarrowStrips(SceneKind::LowPoly, 3)}),
    CaseName);

}  // namespace

namespace {

// Soft pastel strips (few keypoints, most of them alike, smooth shading between) and
// pages blank below but for one line: what cannot be joined surely is left out, what
// is joined lies where it belongs.
class NearTexturelessPlacement : public ::testing::TestWithParam<SweepCase> {};

TEST_P(NearTexturelessPlacement, EveryJoinedScanLiesWhereItBelongs)
{
    const SweepCase& c = GetParam();
    CTempFolder folder;
    const scangen::ScanSet set = scangen::MakeScanSet(folder.path().string(), c.options);
    const EnginePlacement placement = PlaceScans(set, folder.path().string());
    std::vector<bool> joined(set.pieces.size());
    int count = 0;
    for (std::size_t i = 0; i < set.pieces.size(); ++i)
        count += (joined[i] = placement.included[static_cast<int>(i)] != 0) ? 1 : 0;
    if (count < 2) {
        // Refusing a set it cannot place is right; placing it wrong is not.
        std::printf("%s: none joined\n", c.name);
        return;
    }
    const stitchcheck::PlacementErrors errors = MeasureEngine(set, placement, joined);
    std::printf("%s: %d of %zu joined, worst %.2f px (scan %d)\n", c.name, count, set.pieces.size(), errors.largest,
                errors.worstPiece);
    EXPECT_LT(errors.largest, 1.0) << "scan " << errors.worstPiece << " is off";
}

using scangen::SceneKind;

INSTANTIATE_TEST_SUITE_P(
    SoftHills, NearTexturelessPlacement,
    ::testing::Values(SweepCase{"Seed1", NarrowStrips(SceneKind::SoftHills, 1)},
                      SweepCase{"Seed3", NarrowStrips(SceneKind::SoftHills, 3)},
                      SweepCase{"Seed4", NarrowStrips(SceneKind::SoftHills, 4)},
                      SweepCase{"Seed6", NarrowStrips(SceneKind::SoftHills, 6)}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    PagesBlankBelow, NearTexturelessPlacement,
    ::testing::Values(SweepCase{"Seed2", PageGrid(3, 930, 840, 2, SceneKind::PageBlankBelow)},
                      SweepCase{"Seed3", PageGrid(3, 930, 840, 3, SceneKind::PageBlankBelow)}),
    CaseName);

// Rows of identical panels: matches agree with each other at a wrong period of the pattern.
INSTANTIATE_TEST_SUITE_P(
    RepeatingPanels, NearTexturelessPlacement,
    ::testing::Values(SweepCase{"Seed1", NarrowStrips(SceneKind::Panels, 1)},
                      SweepCase{"Seed2", NarrowStrips(SceneKind::Panels, 2)},
                      SweepCase{"Seed3", NarrowStrips(SceneKind::Panels, 3)},
                      SweepCase{"Seed5", NarrowStrips(SceneKind::Panels, 5)},
                      SweepCase{"Seed7", NarrowStrips(SceneKind::Panels, 7)}),
    CaseName);

// Smooth gradients with a few soft edges: little for the pixels to judge a model by.
INSTANTIATE_TEST_SUITE_P(
    SoftGradients, NearTexturelessPlacement,
    ::testing::Values(SweepCase{"Seed1", NarrowStrips(SceneKind::SoftGradients, 1)},
                      SweepCase{"Seed4", NarrowStrips(SceneKind::SoftGradients, 4)},
                      SweepCase{"Seed5", NarrowStrips(SceneKind::SoftGradients, 5)}),
    CaseName);

}  // namespace
