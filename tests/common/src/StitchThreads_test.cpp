// A stitch on several threads gives what it gives on one, to the bit, and stops at a
// cancel in whatever parallel stage the cancel comes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "BundleAdjust.h"
#include "BundleMatches.h"
#include "Camera.h"
#include "EngineThreads.h"
#include "MultiImageMatch.h"
#include "PanoramaStatus.h"
#include "RunParameters.h"
#include "ScanSet.h"
#include "StitchCore.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Always goes on with the largest group and drops notices, so the set that holds a stranger still
// gives a picture.
class CQuietPolicy final : public CStitchPolicy {
public:
    CQuietPolicy() : CStitchPolicy(Rules()) {}
    bool GoOnWithLargestGroup() override { return true; }
    void PictureLacksScans() override {}
    void Note(const std::string&) override {}

private:
    static StitchRules Rules()
    {
        StitchRules rules;
        rules.results = {'/', "result/", "/nowhere/results/", "result/"};
        rules.discardLogOfType2 = true;
        rules.destroyWindowAtEnd = false;
        return rules;
    }
};

struct SetCase {
    const char* name;
    int pieces;
    scangen::Layout layout;
    scangen::SceneKind scene;
    int unrelated;
};

// Small sets of different kinds: a row, a grid of page tiles, a column with a stranger
// among them.
const SetCase kSets[] = {
    {"landscape row", 3, scangen::Layout::Row, scangen::SceneKind::Landscape, 0},
    {"page grid", 4, scangen::Layout::Grid, scangen::SceneKind::Page, 0},
    {"landscape column and a stranger", 3, scangen::Layout::Column, scangen::SceneKind::Landscape, 1},
};

// One thread comes first, so its picture is the one the others are compared with.
const int kThreadCounts[] = {1, 2, 8};

std::vector<std::string> MakeScans(const CTempFolder& folder, const SetCase& set)
{
    scangen::ScanSetOptions options;
    options.pieces = set.pieces;
    options.layout = set.layout;
    options.scene = set.scene;
    options.unrelated = set.unrelated;
    options.maxRotation = 6.0;
    // A fixed seed, so every thread count stitches the same scans.
    options.seed = 11;
    const scangen::ScanSet made = scangen::MakeScanSet(folder.path().string(), options);
    std::vector<std::string> scans = made.PiecePaths();
    // Strangers go after the pieces, so scan indices match between runs.
    for (const std::string& stranger : made.UnrelatedPaths())
        scans.push_back(stranger);
    return scans;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Equal only when the shapes match and the raw bytes are identical. A value that compares equal
// but is stored differently still counts as different. Empty matrices of the same shape skip
// memcmp.
template <class T>
bool SameBits(const CMatrix<T>& a, const CMatrix<T>& b)
{
    return a.nRows() == b.nRows() && a.nCols() == b.nCols() &&
           (a.nRows() * a.nCols() == 0 || std::memcmp(a.m_pData, b.m_pData, sizeof(T) * a.nRows() * a.nCols()) == 0);
}

// What the engine found on the scans: keypoints, verified match lists in their order,
// the cameras of the adjusted scans.
struct EngineResult {
    std::vector<CMatrix<float>> points;
    std::vector<std::vector<CMatrix<int>>> matches;
    CMatrix<int> counts;
    std::vector<CMatrix<float>> cameras;
    std::vector<int> included;
};

// Loads the defaults from an app folder with no params.txt, then runs only matching and bundle
// adjustment, with no render, on `threads` threads.
EngineResult RunEngine(const std::vector<std::string>& scans, int threads)
{
    CTempFolder app;
    CParameter params;
    CWindowsParameters settings;
    LoadRunParameters(params, settings, app.Path(""), app.Path(""));
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    // Lives until the function returns, so both Create calls below run under `threads`.
    const CEngineThreadsScope scope(threads);
    EngineResult result;
    testing::internal::CaptureStderr();
    CMultiImageMatch matcher;
    matcher.Create(scans, params, status);
    CBundleAdjust adjuster(matcher.m_images);
    adjuster.Create(MatchesOf(matcher), params, status);
    testing::internal::GetCapturedStderr();
    result.points = matcher.m_interestPoints;
    result.matches = matcher.m_matches;
    result.counts = matcher.m_counts;
    for (const CCamera& camera : adjuster.m_cameras)
        result.cameras.push_back(camera.m_H);
    for (int i = 0; i < adjuster.m_included.m_nData; ++i)
        result.included.push_back(adjuster.m_included[i]);
    return result;
}

TEST(StitchThreads, KeypointsMatchListsAndCamerasAreTheSameOnAnyThreadCount)
{
    for (const SetCase& set : kSets) {
        SCOPED_TRACE(set.name);
        CTempFolder folder;
        const std::vector<std::string> scans = MakeScans(folder, set);
        const EngineResult serial = RunEngine(scans, 1);
        const int n = static_cast<int>(scans.size());
        ASSERT_EQ(static_cast<int>(serial.points.size()), n);
        // Sums the columns of every match list. A set with no matches would make the equality
        // checks below pass trivially.
        int matched = 0;
        for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l)
                matched += serial.matches[k][l].nCols();
        ASSERT_GT(matched, 0) << "a set without matches shows nothing";
        ASSERT_EQ(static_cast<int>(serial.cameras.size()), n);

        for (const int threads : {2, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const EngineResult parallel = RunEngine(scans, threads);
            ASSERT_EQ(parallel.points.size(), serial.points.size());
            for (int k = 0; k < n; ++k) {
                EXPECT_TRUE(SameBits(parallel.points[k], serial.points[k])) << "keypoints of scan " << k;
                for (int l = 0; l < n; ++l)
                    EXPECT_TRUE(SameBits(parallel.matches[k][l], serial.matches[k][l])) << "matches " << k << ">" << l;
            }
            EXPECT_TRUE(SameBits(parallel.counts, serial.counts));
            EXPECT_EQ(parallel.included, serial.included);
            ASSERT_EQ(parallel.cameras.size(), serial.cameras.size());
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(SameBits(parallel.cameras[i], serial.cameras[i])) << "camera of scan " << i;
        }
    }
}

struct RecordingDialog : CStatusDlg {
    std::vector<int> stages;
    int cancelAtStage = -1;
    // Records only the stage numbers, in the order they arrive.
    void UpdateProgress(int stage, int, int) override
    {
        stages.push_back(stage);
        if (stage == cancelAtStage)
            SetCanceled(true);
    }
};

StitchEnd RunCore(const std::vector<std::string>& scans, const std::string& output, int threads,
                  RecordingDialog& dialog)
{
    CTempFolder app;
    CQuietPolicy policy;
    CStitchCore core(policy);
    CParameter params;
    CWindowsParameters settings;
    // The thread count goes in the request. The scan folder is the output's folder with a trailing
    // "/".
    StitchRequest request{scans, output, app.Path(""), fs::path(output).parent_path().string() + "/", threads};
    testing::internal::CaptureStdout();
    const StitchEnd end = core.Run(request, params, settings, dialog, nullptr);
    testing::internal::GetCapturedStdout();
    return end;
}

TEST(StitchThreads, ThePictureHasTheSameBytesOnAnyThreadCount)
{
    for (const SetCase& set : kSets) {
        SCOPED_TRACE(set.name);
        CTempFolder folder;
        const std::vector<std::string> scans = MakeScans(folder, set);
        std::string first;
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const std::string output = folder.Path("picture" + std::to_string(threads) + ".jpg");
            RecordingDialog dialog;
            ASSERT_EQ(RunCore(scans, output, threads, dialog), StitchEnd::Written);
            const std::string bytes = FileBytes(output);
            ASSERT_GT(bytes.size(), 1000u);
            // The first pass, on one thread, sets the bytes the others must equal.
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << "the picture differs from the one of 1 thread";
            // Progress in the order of a serial run: the stages never go back.
            for (std::size_t i = 1; i < dialog.stages.size(); ++i)
                if (dialog.stages[i] < dialog.stages[i - 1] && dialog.stages[i] != eStageOptimise &&
                    dialog.stages[i - 1] != eStageOptimise)
                    ADD_FAILURE() << "stage " << dialog.stages[i] << " after " << dialog.stages[i - 1];
        }
    }
}

TEST(StitchThreads, ACancelInAnyParallelStageEndsTheRunWithoutAPicture)
{
    CTempFolder folder;
    const std::vector<std::string> scans = MakeScans(folder, kSets[1]);
    // The stages named here are the ones that run in parallel. Each is canceled at its first
    // report.
    for (const int stage : {eStageFeatures, eStageMatching, eStageRansac, eStageRenderImage})
        for (const int threads : {2, 8}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << ", " << threads << " threads");
            const std::string output = folder.Path("canceled.jpg");
            RecordingDialog dialog;
            dialog.cancelAtStage = stage;
            EXPECT_EQ(RunCore(scans, output, threads, dialog), StitchEnd::Canceled);
            EXPECT_FALSE(fs::exists(output));
            // Apart from eStageOptimise, no stage past the canceled one may be reported.
            for (const int reported : dialog.stages)
                if (reported > stage && reported != eStageOptimise)
                    ADD_FAILURE() << "stage " << reported << " ran after the cancel";
            int left = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
                left += entry.path().filename().string().rfind("canceled", 0) == 0 ||
                        entry.path().filename().string().rfind(".canceled", 0) == 0;
            EXPECT_EQ(left, 0) << "a partial picture was left";
        }
}

}  // namespace
