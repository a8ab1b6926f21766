/*
 * Tests the pieces of CBundleAdjust's optimisation on synthetic scenes. The normal equations that
 * BundleNormalEquations builds are compared with ones formed from a finite-difference Jacobian,
 * ComputeResidual with hand-worked root means, and Optimise with runs that converge, reject every
 * trial, have no free parameters, report progress or are cancelled. Loaded takes a scene's matches
 * first and then sets the cameras; AssignReferencePoints is called after m_optimise and
 * m_reference are set. Optimise's stderr is captured, and the lines in it are counted to tell
 * which path ran.
 */
#include "BundleAdjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "BundleNormalEquations.h"
#include "BundleRun.h"
#include "BundleScene.h"

namespace {

CZMRArray<int> Flags(const std::vector<int>& values)
{
    CZMRArray<int> flags(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        flags[static_cast<int>(i)] = values[i];
    return flags;
}

// The printed cameras serve as a snapshot: two snapshots compare equal only if every printed value
// is the same, which is how the tests tell that Optimise moved nothing.
std::string Text(const std::vector<CCamera>& cameras)
{
    std::ostringstream out;
    out << cameras;
    return out.str();
}

// The scene's cameras moved off their true poses, so residuals and gradients are not zero.
std::vector<CCamera> Displaced(const BundleScene& scene)
{
    std::vector<CCamera> cameras = scene.truth;
    for (size_t i = 0; i < cameras.size(); ++i) {
        CCamera& camera = cameras[i];
        // For example camera 0 gets rz + 0.004 and tx + 0.01 with ty unchanged, and camera 2 gets
        // rz + 0.012, tx + 0.01 and ty - 0.012.
        camera.SetParam("rz", camera.GetParam("rz") + 0.004f * (i + 1));
        camera.SetParam("tx", camera.GetParam("tx") + 0.01f);
        camera.SetParam("ty", camera.GetParam("ty") - 0.006f * i);
        camera.UpdateParams();
    }
    return cameras;
}

// An adjuster over a scene, with its cameras set.
struct Loaded {
    // Members are built in declaration order, so files is copied before the adjuster is
    // constructed from it; scene is held by reference and must outlive the Loaded.
    explicit Loaded(const BundleScene& s, std::vector<CCamera> cameras) : scene(s), files(s.files), adjuster(files)
    {
        adjuster.TakeMatches(scene.Matches());
        adjuster.m_cameras = std::move(cameras);
    }
    const BundleScene& scene;
    std::vector<CImageFile<float>> files;
    CBundleAdjust adjuster;
};

// Carries the one point (x, y) seen by camera from into the image of camera to, through the matrix
// form of Transfer, and returns the 2 x 1 result.
CMatrix<float> TransferOne(const CCamera& to, const CCamera& from, float x, float y)
{
    CMatrix<float> point(2, 1), out;
    point[0] = x;
    point[1] = y;
    Transfer(out, to, point, from);
    return out;
}

struct EquationsCase {
    const char* name;
    std::vector<int> optimise, reference;
};

void PrintTo(const EquationsCase& c, std::ostream* os) { *os << c.name; }

class NormalEquationsTest : public testing::TestWithParam<EquationsCase> {};

// Against the normal equations written out from a whole Jacobian, built with the
// matrix form of Transfer and the rules of which observation counts.
TEST_P(NormalEquationsTest, EqualJacobianProducts)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {0.02f, -0.35f, 0.01f}, {-0.01f, -0.7f, 0}}, 0.3f, 31, 150);
    Loaded loaded(scene, Displaced(scene));
    CBundleAdjust& adjuster = loaded.adjuster;
    const std::vector<CCamera>& cameras = adjuster.m_cameras;
    adjuster.m_optimise = Flags(GetParam().optimise);
    adjuster.m_reference = Flags(GetParam().reference);
    adjuster.AssignReferencePoints();

    const int n = scene.nImages();
    // offset[i] is where image i's free parameters start in the stacked variables, or -1 if it is
    // not optimised; e.g. optimise {1, 0, 1} with 4 free parameters each gives offsets 0, -1 and 4
    // and 8 variables.
    std::vector<int> offset(n, -1);
    int nVariables = 0;
    for (int i = 0; i < n; ++i)
        if (adjuster.m_optimise[i]) {
            offset[i] = nVariables;
            nVariables += cameras[i].m_nFree;
        }
    // For each free parameter p, GetDerivCameras gives a camera with that parameter moved and the
    // step it was moved by; the derivatives below are forward differences over those steps.
    std::vector<std::vector<CCamera>> perturbed(n);
    std::vector<CZMRArray<float>> steps(n);
    for (int i = 0; i < n; ++i)
        cameras[i].GetDerivCameras(perturbed[i], steps[i]);

    std::vector<double> N(nVariables * nVariables, 0.0), g(nVariables, 0.0);
    int rows = 0;
    // A track is active when any of its observations lies in an optimised image; an inactive track
    // must have no reference image.
    for (int t = 0; t < static_cast<int>(scene.tracks.size()); ++t) {
        bool active = false;
        for (const CMatrix<int>& o : scene.tracks[t])
            active = active || adjuster.m_optimise[o[0]];
        ASSERT_EQ(adjuster.m_activeTracks[t], active ? 1 : 0);
        if (!active) {
            EXPECT_EQ(adjuster.m_refImage[t], -1);
            continue;
        }
        // The expected reference is the image of the track's first observation that is in use.
        int r = -1;
        for (const CMatrix<int>& o : scene.tracks[t])
            if (r < 0 && adjuster.m_inUse[o[0]])
                r = o[0];
        ASSERT_EQ(adjuster.m_refImage[t], r);
        // m_refPoints holds each active track's point as seen in its reference image, and row 0
        // and row 1 are passed to Transfer as its x and y.
        const float yx = adjuster.m_refPoints(0, t), yy = adjuster.m_refPoints(1, t);
        for (const CMatrix<int>& o : scene.tracks[t]) {
            const int i = o[0];
            // Skipped: the reference itself, images not in use, and pairs in which neither image
            // is optimised, whose Jacobian rows would be all zero.
            if (i == r || !adjuster.m_inUse[i] || (offset[i] < 0 && offset[r] < 0))
                continue;
            // Scene points keep y in row 0 and x in row 1, so the rows are swapped when read.
            const float x = scene.points[i](1, o[1]), y = scene.points[i](0, o[1]);
            const CMatrix<float> base = TransferOne(cameras[i], cameras[r], yx, yy);
            // The residual is the transferred position minus the observed one.
            const float e[2] = {base[0] - x, base[1] - y};
            std::vector<double> J[2] = {std::vector<double>(nVariables, 0.0), std::vector<double>(nVariables, 0.0)};
            for (int p = 0; offset[i] >= 0 && p < cameras[i].m_nFree; ++p) {
                const CMatrix<float> moved = TransferOne(perturbed[i][p], cameras[r], yx, yy);
                for (int k = 0; k < 2; ++k)
                    J[k][offset[i] + p] = ((moved[k] - (k ? y : x)) - e[k]) / steps[i][p];
            }
            for (int p = 0; offset[r] >= 0 && p < cameras[r].m_nFree; ++p) {
                const CMatrix<float> moved = TransferOne(cameras[i], perturbed[r][p], yx, yy);
                for (int k = 0; k < 2; ++k)
                    J[k][offset[r] + p] = ((moved[k] - (k ? y : x)) - e[k]) / steps[r][p];
            }
            // Adds J^T J to N and J^T e to g for both coordinates of the observation.
            for (int k = 0; k < 2; ++k)
                for (int a = 0; a < nVariables; ++a) {
                    g[a] += J[k][a] * e[k];
                    for (int b = 0; b < nVariables; ++b)
                        N[a * nVariables + b] += J[k][a] * J[k][b];
                }
            ++rows;
        }
    }
    // More than 20 observations are required, so that agreement below is not trivial.
    ASSERT_GT(rows, 20);

    BundleNormalEquations equations(cameras, adjuster.m_optimise, adjuster.m_inUse);
    for (const BundleActiveTrack& track : adjuster.Observations().tracks)
        equations.AddTrack(track, adjuster.Observations().observations);
    ASSERT_EQ(equations.nVariables(), nVariables);
    // The tolerance is 1e-4 times the largest entry of N, because float finite differences are
    // only approximate.
    const double scale = *std::max_element(N.begin(), N.end());
    for (int a = 0; a < nVariables; ++a) {
        EXPECT_NEAR(equations.g()(a, 0), g[a], 1e-4 * scale) << a;
        for (int b = 0; b < nVariables; ++b)
            EXPECT_NEAR(equations.N()(a, b), N[a * nVariables + b], 1e-4 * scale) << a << ", " << b;
    }
}

// Each case gives the optimise and reference flags; e.g. NewImageAgainstPlaced optimises image 2
// against fixed images 0 and 1.
INSTANTIATE_TEST_SUITE_P(Selections, NormalEquationsTest,
                         testing::Values(EquationsCase{"NewImageAgainstPlaced", {0, 0, 1}, {1, 1, 0}},
                                         EquationsCase{"NewImageAgainstItsNeighbour", {0, 0, 1}, {0, 1, 0}},
                                         EquationsCase{"MiddleImageAgainstBoth", {0, 1, 0}, {1, 0, 1}},
                                         EquationsCase{"AllTogether", {1, 1, 1}, {1, 1, 1}},
                                         EquationsCase{"TwoAgainstOne", {1, 0, 1}, {0, 1, 0}}),
                         [](const testing::TestParamInfo<EquationsCase>& info) { return info.param.name; });

// Three images with one camera, so every transfer is the identity: residuals are
// plain differences of the positions below, given as (x, y).
struct ResidualCase {
    const char* name;
    std::vector<int> optimise, reference;
    float rms;
};

void PrintTo(const ResidualCase& c, std::ostream* os) { *os << c.name; }

class ComputeResidualTest : public testing::TestWithParam<ResidualCase> {};

TEST_P(ComputeResidualTest, IsTheRootMeanOverObservationsInUseReferencesIncluded)
{
    BundleScene scene;
    const float xy[3][2][2] = {{{10, 20}, {5, 5}}, {{13, 24}, {50, 50}}, {{50, 56}, {5, 5}}};
    for (int i = 0; i < 3; ++i) {
        CMatrix<float> points(2, 2);
        for (int p = 0; p < 2; ++p) {
            // Stored with y in row 0 and x in row 1, the scene's layout.
            points(0, p) = xy[i][p][1];
            points(1, p) = xy[i][p][0];
        }
        scene.points.push_back(points);
        scene.truth.push_back(SceneCamera({0, 0, 0}));
    }
    auto observation = [](int image, int point) {
        CMatrix<int> o(2, 1);
        o[0] = image;
        o[1] = point;
        return o;
    };
    scene.tracks = {{observation(0, 0), observation(1, 0)},   // off by (3, 4)
                    {observation(1, 1), observation(2, 0)},   // off by (0, 6)
                    {observation(0, 1), observation(2, 1)}};  // exact
    // visible[image] lists (track, point) for each observation in that image.
    scene.visible.resize(3);
    for (int t = 0; t < 3; ++t)
        for (const CMatrix<int>& o : scene.tracks[t])
            scene.visible[o[0]].push_back(observation(t, o[1]));
    scene.counts.Create(3, 3);

    Loaded loaded(scene, scene.truth);
    loaded.adjuster.m_optimise = Flags(GetParam().optimise);
    loaded.adjuster.m_reference = Flags(GetParam().reference);
    loaded.adjuster.AssignReferencePoints();
    EXPECT_NEAR(loaded.adjuster.ComputeResidual(loaded.adjuster.m_cameras), GetParam().rms, 1e-4);
}

// Track 0 is off by (3, 4), squared 25, and track 1 by (0, 6), squared 36. NewImageAgainstOne:
// only images 0 and 1 are in use, and tracks 0 and 1 give three observations, so 25 / 3. With all
// three images in use, tracks 0 and 1 give four observations, so 61 / 4; optimising all makes
// track 2 active too, so 61 / 6. With only image 0 in use, each active track has just its
// zero-residual reference.
INSTANTIATE_TEST_SUITE_P(Selections, ComputeResidualTest,
                         testing::Values(ResidualCase{"NewImageAgainstOne", {0, 1, 0}, {1, 0, 0}, std::sqrt(25.0f / 3)},
                                         ResidualCase{"NewImageAgainstTwo", {0, 1, 0}, {1, 0, 1}, std::sqrt(61.0f / 4)},
                                         ResidualCase{"All", {1, 1, 1}, {1, 1, 1}, std::sqrt(61.0f / 6)},
                                         ResidualCase{"OnlyReferencesInUse", {1, 0, 0}, {0, 0, 0}, 0.0f}),
                         [](const testing::TestParamInfo<ResidualCase>& info) { return info.param.name; });

// One optimisation of the second image of a pair against the first, with settings.
struct OptimiseRun {
    std::string log;
    bool camerasUnchanged;
};

// Builds a fresh displaced pair, turns off writing, applies the settings, then optimises image 1
// against fixed image 0; it returns stderr and whether the printed cameras stayed the same.
OptimiseRun RunOptimise(const std::vector<std::pair<std::string, std::string>>& settings)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {0.02f, -0.4f, 0.01f}}, 0.3f, 41);
    Loaded loaded(scene, Displaced(scene));
    CBundleAdjust& adjuster = loaded.adjuster;
    adjuster.m_params.Set("writeToFile", false);
    for (const auto& setting : settings)
        adjuster.m_params.Set(setting.first, setting.second);
    const std::string before = Text(adjuster.m_cameras);
    CPanoramaStatus status;
    testing::internal::CaptureStderr();
    adjuster.Optimise(Flags({0, 1}), Flags({1, 0}), status);
    return {testing::internal::GetCapturedStderr(), Text(adjuster.m_cameras) == before};
}

TEST(OptimiseTest, ConvergesFromDisplacedCameras)
{
    const OptimiseRun run = RunOptimise({});
    EXPECT_FALSE(run.camerasUnchanged);
    EXPECT_EQ(CountOf(run.log, "LM failed"), 0);
    EXPECT_EQ(CountOf(run.log, "BundleAdjust failed to converge"), 0);
    // The value after the last " err = " is the final trial's error; the 7 skips that marker.
    const std::string last = run.log.substr(run.log.rfind(" err = ") + 7);
    EXPECT_LT(std::stof(last), 0.5f);
}

struct DampingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    int trials;               // " err = " lines
    const char* failure;      // expected text, or null for none
    bool reportsNoConvergence;
};

void PrintTo(const DampingCase& c, std::ostream* os) { *os << c.name; }

class DampingTest : public testing::TestWithParam<DampingCase> {};

TEST_P(DampingTest, EndsTheTrialsWithoutMovingTheCameras)
{
    const DampingCase& c = GetParam();
    const OptimiseRun run = RunOptimise(c.settings);
    // A rejected or non-improving trial must not leave the cameras moved.
    EXPECT_TRUE(run.camerasUnchanged);
    EXPECT_EQ(CountOf(run.log, "ComputeResidual initial error = "), 1);
    EXPECT_EQ(CountOf(run.log, " err = "), c.trials);
    if (c.failure)
        EXPECT_NE(run.log.find(c.failure), std::string::npos) << run.log;
    else
        EXPECT_EQ(run.log.find("LM failed"), std::string::npos) << run.log;
    EXPECT_EQ(CountOf(run.log, "BundleAdjust failed to converge\n"), c.reportsNoConvergence ? 1 : 0);
}

// A huge damping makes every step vanish, so each trial's error equals the start's.
INSTANTIATE_TEST_SUITE_P(
    Trials, DampingTest,
    testing::Values(DampingCase{"NoTrialsAllowed", {{"maxLMIterations", "0"}}, 0, "LM failed to converge\nlambda = 1\n", false},
                    DampingCase{"ThreeRejectedTrials",
                                {{"lambda0", "1e20"}, {"maxError", "0"}, {"maxLMIterations", "3"}},
                                3, "LM failed to converge\nlambda = 1.25e+22\n", true},
                    DampingCase{"NoRiseBelowMaxErrorIsConvergence", {{"lambda0", "1e20"}}, 1, nullptr, false}),
    [](const testing::TestParamInfo<DampingCase>& info) { return info.param.name; });

TEST(OptimiseTest, ImagesWithoutFreeParametersAreLeftAlone)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {0, -0.4f, 0}}, 0.3f, 42);
    // Cameras made by Create alone are expected to have no free parameters, so Optimise prints one
    // line and changes nothing.
    std::vector<CCamera> fixed(2);
    for (CCamera& camera : fixed)
        camera.Create("rectilinear", SceneImageSize());
    Loaded loaded(scene, fixed);
    CPanoramaStatus status;
    testing::internal::CaptureStderr();
    loaded.adjuster.Optimise(Flags({1, 1}), Flags({1, 1}), status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Optimise -- no free camera parameters\n");
    EXPECT_EQ(Text(loaded.adjuster.m_cameras), Text(fixed));
}

class IterationProgressTest : public testing::TestWithParam<int> {};

// Progress and cancel are looked at every 2500 tracks; the reports belong to the
// final adjustment, which the status record knows by its stage.
TEST_P(IterationProgressTest, ReportsEvery2500TracksInTheFinalAdjustment)
{
    // 4000 tracks are requested so that there are more than 2500 and the check at 2500 is reached.
    const BundleScene scene = MakeScene({{0, 0, 0}, {0.01f, -0.1f, 0.01f}}, 0.3f, 43, 4000);
    const int nTracks = static_cast<int>(scene.tracks.size());
    ASSERT_GT(nTracks, 2500);
    Loaded loaded(scene, Displaced(scene));
    loaded.adjuster.m_params.Set("writeToFile", false);
    loaded.adjuster.m_params.Set("maxIterations", 2);
    RecordingDialog dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    status.m_stage = GetParam();
    testing::internal::CaptureStderr();
    loaded.adjuster.Optimise(Flags({1, 1}), Flags({1, 1}), status);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("   point 2500 of " + std::to_string(nTracks) + "\n"), std::string::npos);
    if (GetParam() == eStageBundleFinal) {
        ASSERT_GE(dialog.reports.size(), 2u);
        // The total is twice the track count, which goes with maxIterations 2; a third report, at
        // nTracks, is checked only when it is there.
        EXPECT_EQ(dialog.reports[0], (StatusReport{7, 0, 2 * nTracks}));
        EXPECT_EQ(dialog.reports[1], (StatusReport{7, 2500, 2 * nTracks}));
        if (dialog.reports.size() > 2) {
            EXPECT_EQ(dialog.reports[2], (StatusReport{7, nTracks, 2 * nTracks}));
        }
    } else {
        // Outside the final adjustment stage the point lines are still printed but the dialog gets
        // no reports.
        EXPECT_TRUE(dialog.reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, IterationProgressTest, testing::Values(eStageBundleImage, eStageBundleFinal));

TEST(OptimiseTest, ACancelBeforehandStopsAtTheFirstCheck)
{
    const BundleScene scene = MakeScene({{0, 0, 0}, {0.02f, -0.4f, 0.01f}}, 0.3f, 44);
    Loaded loaded(scene, Displaced(scene));
    loaded.adjuster.m_params.Set("writeToFile", false);
    const std::string before = Text(loaded.adjuster.m_cameras);
    RecordingDialog dialog;
    // Cancelling beforehand means the first check, at point 0, stops the run: that line alone is
    // printed and the cameras stay as they were.
    dialog.SetCanceled(true);
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    testing::internal::CaptureStderr();
    loaded.adjuster.Optimise(Flags({1, 1}), Flags({1, 1}), status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "   point 0 of " + std::to_string(scene.tracks.size()) + "\n");
    EXPECT_EQ(Text(loaded.adjuster.m_cameras), before);
}

}  // namespace
