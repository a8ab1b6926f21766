// The whole matching stage on scans cut from one drawn picture, its match file and its
// diagnostic drawings.
#include "MultiImageMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ArrayFun.h"
#include "JpegFile.h"
#include "ScanSet.h"
#include "StatusDlg.h"
#include "TempFolder.h"

namespace {

// A memory cap and a folder for the stage's output are the only settings. Every other setting
// comes from the stage's defaults.
CParameter RunParameters(const std::string& resultsDir)
{
    CParameter p;
    p.Set("maxMemory", 650000000);
    p.Set("resultsDir", resultsDir);
    return p;
}

// The match is held through a pointer, so returning a StageRun from RunStage moves the pointer
// rather than copying the match.
struct StageRun {
    std::unique_ptr<CMultiImageMatch> match = std::make_unique<CMultiImageMatch>();
    std::string log;
};

// The cancel flag is set on the dialog before Create, so a canceled run is canceled from its first
// check. Only the output of Create is captured into the log, and the tests search that log for the
// stage's progress lines.
StageRun RunStage(const std::vector<std::string>& files, const CParameter& parameters, bool canceled = false)
{
    CStatusDlg dialog;
    dialog.SetCanceled(canceled);
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    StageRun run;
    // Each CaptureStderr must be closed by GetCapturedStderr before another capture starts.
    testing::internal::CaptureStderr();
    run.match->Create(files, parameters, status);
    run.log = testing::internal::GetCapturedStderr();
    return run;
}

// Three scans of a sweep over one picture, and a scan of an unrelated picture last.
class ScanSetMatchTest : public testing::Test {
protected:
    // The stage runs once for the whole suite, and every test reads the same result through the
    // static pointers. Pieces come first and the unrelated scan last, so the unrelated scan is
    // image 3.
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder("mmatch");
        scangen::ScanSetOptions options;
        options.pieces = 3;
        options.unrelated = 1;
        options.pieceRows = 300;
        options.pieceCols = 400;
        options.seed = 11;
        s_set = new scangen::ScanSet(scangen::MakeScanSet(s_folder->path().string(), options));
        std::vector<std::string> files = s_set->PiecePaths();
        for (const std::string& other : s_set->UnrelatedPaths())
            files.push_back(other);
        s_run = new StageRun(RunStage(files, RunParameters(s_folder->Path("results/"))));
    }
    // Objects are deleted in the reverse order of their creation.
    static void TearDownTestSuite()
    {
        delete s_run;
        delete s_set;
        delete s_folder;
    }
    static CTempFolder* s_folder;
    static scangen::ScanSet* s_set;
    static StageRun* s_run;
};

CTempFolder* ScanSetMatchTest::s_folder = nullptr;
scangen::ScanSet* ScanSetMatchTest::s_set = nullptr;
StageRun* ScanSetMatchTest::s_run = nullptr;

// The unrelated scan must have no matches in either direction. Pieces 0-1 and 1-2 must be matched
// in at least one direction. The log checks find each step's line without checking the order of
// the steps.
TEST_F(ScanSetMatchTest, UnrelatedScanJoinsNoGroup)
{
    const CMultiImageMatch& match = *s_run->match;
    ASSERT_EQ(match.m_nImages, 4);
    EXPECT_EQ(match.m_components.m_components, (ComponentList{{0, 1, 2}}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(match.m_counts(i, 3), 0);
        EXPECT_EQ(match.m_counts(3, i), 0);
    }
    EXPECT_GT(match.m_counts(0, 1) + match.m_counts(1, 0), 0);
    EXPECT_GT(match.m_counts(1, 2) + match.m_counts(2, 1), 0);
    for (const char* step : {"[ Performing RANSAC ]\n", "[ Find Tracks ]\n", "[ Find Visible ]\n",
                             "[ Find Connected Components ]\n", " Found 1 connected components \n 0 1 2 \n"})
        EXPECT_NE(s_run->log.find(step), std::string::npos) << step;
}

// Row 0 of m_matches[k][l] indexes image k's interest points and row 1 indexes image l's. Each
// point is mapped through its piece's transform into the one drawn picture, and the miss is the
// distance between the two places.
TEST_F(ScanSetMatchTest, KeptMatchesShowOnePlaceOfThePicture)
{
    const CMultiImageMatch& match = *s_run->match;
    int total = 0;
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
            const CMatrix<int>& pair = match.m_matches[k][l];
            ASSERT_EQ(pair.nCols(), match.m_counts(k, l));
            std::vector<double> misses;
            for (int c = 0; c < pair.nCols(); ++c) {
                double rk, ck, rl, cl;
                s_set->pieces[k].transform.Map(match.m_interestPoints[k](0, pair(0, c)),
                                               match.m_interestPoints[k](1, pair(0, c)), rk, ck);
                s_set->pieces[l].transform.Map(match.m_interestPoints[l](0, pair(1, c)),
                                               match.m_interestPoints[l](1, pair(1, c)), rl, cl);
                misses.push_back(std::hypot(rk - rl, ck - cl));
            }
            // Pairs without matches are skipped before the median, which would index an empty
            // vector.
            if (misses.empty())
                continue;
            total += pair.nCols();
            std::sort(misses.begin(), misses.end());
            // Most are the very same spot; none is further off than the model's tolerance
            // (3 percent of the larger side, in each image) allows.
            EXPECT_LT(misses[misses.size() / 2], 1.0) << k << ">" << l;
            EXPECT_LT(misses.back(), 25.0) << k << ">" << l;
        }
    // The per-pair column counts, summed over the three pieces, must equal the stage's own total.
    EXPECT_EQ(total, match.nMatchesTotal());
    EXPECT_GT(total, 100);
}

// Each track entry's (0, 0) element is its image index. A track must span at least two images and
// list each image only once.
TEST_F(ScanSetMatchTest, TracksAndVisibilityAgree)
{
    const CMultiImageMatch& match = *s_run->match;
    ASSERT_FALSE(match.m_tracks.empty());
    ASSERT_EQ(match.m_visible.size(), 4u);
    EXPECT_TRUE(match.m_visible[3].empty());
    size_t entries = 0;
    for (size_t t = 0; t < match.m_tracks.size(); ++t) {
        const Track& track = match.m_tracks[t];
        ASSERT_GE(track.size(), 2u);
        std::vector<int> images;
        for (const CMatrix<int>& entry : track)
            images.push_back(entry(0, 0));
        std::sort(images.begin(), images.end());
        EXPECT_EQ(std::adjacent_find(images.begin(), images.end()), images.end()) << "track " << t;
        entries += track.size();
    }
    // Each track entry shows up once in the visible lists, so both counts agree. The unrelated
    // image 3 has no visible entries at all.
    size_t visible = 0;
    for (const auto& list : match.m_visible)
        visible += list.size();
    EXPECT_EQ(visible, entries);
}

// The match is written once with and once without computeDisparity. The 2 x 3 disparity is read
// back as 6 values only when the flag is set. Precision 9 keeps the float points exact enough for
// isEqual.
TEST_F(ScanSetMatchTest, MatchFileRoundTrips)
{
    const CMultiImageMatch& match = *s_run->match;
    for (bool disparity : {false, true}) {
        CMultiImageMatch written = match;
        written.m_parameters.Set("computeDisparity", disparity);
        written.m_disparity.Create(2, 3);
        written.m_disparity(1, 2) = 0.25f;
        std::stringstream file;
        file.precision(9);
        file << written;

        CMultiImageMatch read;
        file >> read;
        ASSERT_FALSE(file.fail());
        EXPECT_EQ(read.m_nImages, 4);
        ASSERT_EQ(read.m_images.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read.m_images[i].OriginalFilename(), match.m_images[i].OriginalFilename());
            EXPECT_TRUE(isEqual(read.m_images[i].OriginalSize(), match.m_images[i].OriginalSize()));
            // A read match restores each image's name and original size but holds no pixels.
            EXPECT_EQ(read.m_images[i].m_image.m_nData, 0);
            EXPECT_TRUE(isEqual(read.m_interestPoints[i], match.m_interestPoints[i]));
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(isEqual(read.m_matches[i][j], match.m_matches[i][j]));
        }
        EXPECT_TRUE(isEqual(read.m_counts, match.m_counts));
        EXPECT_EQ(read.m_parameters.Getb("computeDisparity"), disparity);
        EXPECT_EQ(read.m_disparity.m_nData, disparity ? 6 : 0);
        ASSERT_EQ(read.m_tracks.size(), match.m_tracks.size());
        for (size_t t = 0; t < match.m_tracks.size(); ++t)
            for (size_t e = 0; e < match.m_tracks[t].size(); ++e)
                EXPECT_TRUE(isEqual(read.m_tracks[t][e], match.m_tracks[t][e]));
        ASSERT_EQ(read.m_visible.size(), match.m_visible.size());
        for (size_t i = 0; i < match.m_visible.size(); ++i)
            EXPECT_EQ(read.m_visible[i].size(), match.m_visible[i].size());
        EXPECT_EQ(read.m_components.m_components, match.m_components.m_components);
    }
}

// Reading from a stream that failed to open prints one line to stderr and leaves the match empty.
TEST(MultiImageMatchTest, MissingMatchFileReadsNothing)
{
    std::ifstream missing("/nonexistent/matches.txt");
    CMultiImageMatch read;
    testing::internal::CaptureStderr();
    missing >> read;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CMultiImageMatch::ReadFromFile -- file not found\n");
    EXPECT_EQ(read.m_nImages, 0);
    EXPECT_TRUE(read.m_images.empty());
}

// Two images of three points each; point 0 of image 0 is matched to point 2 of image 1
// and point 1 to point 0.
CMultiImageMatch TwoImageMatch()
{
    // Interest points are 2 x 3 each and the only matches are those of pair (0, 1), counted in
    // m_counts(0, 1).
    CMultiImageMatch match;
    match.m_nImages = 2;
    match.m_images.resize(2);
    match.m_images[0].Create("a.jpg");
    match.m_images[1].Create("b.jpg");
    match.m_interestPoints.assign(2, CMatrix<float>(2, 3));
    match.m_matches.assign(2, std::vector<CMatrix<int>>(2));
    match.m_matches[0][1] = CMatrix<int>(2, 2);
    match.m_matches[0][1](0, 0) = 0, match.m_matches[0][1](1, 0) = 2;
    match.m_matches[0][1](0, 1) = 1, match.m_matches[0][1](1, 1) = 0;
    match.m_counts = CMatrix<int>(2, 2);
    match.m_counts(0, 1) = 2;
    // FindVisible is built from the tracks, so it runs after FindTracks. The two matches give two
    // tracks of two entries each.
    match.FindTracks();
    match.FindVisible();
    // The group is set by hand because no connected-components search runs here.
    match.m_components.m_components = {{0, 1}};
    return match;
}

TEST(MultiImageMatchTest, MatchFilesWhoseIndicesPointNowhereAreRefused)
{
    const struct {
        const char* name;
        void (*damage)(CMultiImageMatch&);
    } cases[] = {
        {"nothing damaged", [](CMultiImageMatch&) {}},
        {"point index beyond the image's points", [](CMultiImageMatch& m) { m.m_matches[0][1](1, 0) = 3; }},
        {"negative point index", [](CMultiImageMatch& m) { m.m_matches[0][1](0, 1) = -1; }},
        {"count other than the matches", [](CMultiImageMatch& m) { m.m_counts(0, 1) = 5; }},
        {"counts of another size", [](CMultiImageMatch& m) { m.m_counts = CMatrix<int>(3, 3); }},
        {"more images than names", [](CMultiImageMatch& m) { m.m_nImages = 3; }},
        {"matches of a missing pair", [](CMultiImageMatch& m) { m.m_matches[1].pop_back(); }},
        {"track in a missing image", [](CMultiImageMatch& m) { m.m_tracks[0][0](0, 0) = 2; }},
        {"track entry of three numbers", [](CMultiImageMatch& m) { m.m_tracks[0][0] = CMatrix<int>(3, 1); }},
        {"visible track that does not exist", [](CMultiImageMatch& m) { m.m_visible[1][0](0, 0) = 9; }},
        {"group with a missing image", [](CMultiImageMatch& m) { m.m_components.m_components = {{0, 4}}; }},
    };
    // Each case writes a freshly built match with one index or size broken, then reads it back.
    // Only the undamaged case must read without failing. Every damaged file must fail the stream,
    // leave the match empty and report that the file does not hold its images' matches.
    for (const auto& c : cases) {
        CMultiImageMatch written = TwoImageMatch();
        c.damage(written);
        std::stringstream file;
        file << written;

        CMultiImageMatch read;
        testing::internal::CaptureStderr();
        file >> read;
        const std::string report = testing::internal::GetCapturedStderr();
        // The case is picked by its name, so renaming "nothing damaged" turns that case into an
        // expected failure.
        const bool intact = std::string(c.name) == "nothing damaged";
        EXPECT_EQ(file.fail(), !intact) << c.name;
        EXPECT_EQ(read.m_nImages, intact ? 2 : 0) << c.name;
        EXPECT_EQ(read.m_images.size(), intact ? 2u : 0u) << c.name;
        EXPECT_EQ(read.m_tracks.size(), intact ? 2u : 0u) << c.name;
        EXPECT_EQ(report.find("does not hold the matches of its images") != std::string::npos, !intact)
            << c.name << ": " << report;
    }

    // Cutting the text in half ends the stream in mid-record. The read must fail and drop what it
    // had already read, including the interest points.
    std::stringstream cut;
    cut << TwoImageMatch();
    std::istringstream truncated(cut.str().substr(0, cut.str().size() / 2));
    CMultiImageMatch read;
    testing::internal::CaptureStderr();
    truncated >> read;
    // The message is discarded, since only the failure and the empty result are checked.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(truncated.fail());
    EXPECT_EQ(read.m_nImages, 0);
    EXPECT_TRUE(read.m_interestPoints.empty());
}

// Two small scans of the same flat grey, enough to run the stage's early exits.
class SmallStageTest : public testing::Test {
protected:
    // Two 120 x 160 three-band images of flat grey 128 are written as JPEG at quality 90. They are
    // small enough for fast runs of the stage's early exits.
    void SetUp() override
    {
        ZMR::CImage<unsigned char> grey(120, 160, 3);
        grey = 128;
        for (const char* name : {"a.jpg", "b.jpg"}) {
            WriteJPEG(grey, m_folder.Path(name), 90);
            m_files.push_back(m_folder.Path(name));
        }
    }
    CTempFolder m_folder{"mmatch"};
    std::vector<std::string> m_files;
};

// An unknown feature type ends Create before any image is loaded or any RANSAC runs. The image
// count, the image list and the 2-row count matrix are still set, with no group and no matches.
TEST_F(SmallStageTest, UnknownFeatureTypeEndsWithEmptyResults)
{
    CParameter parameters = RunParameters(m_folder.Path("results/"));
    parameters.Set("mmatch_featureType", "surf");
    const StageRun run = RunStage(m_files, parameters);
    EXPECT_NE(run.log.find("CMultiImageMatch::Create -- error feature type surf unknown\n"), std::string::npos);
    EXPECT_EQ(run.log.find("[ Load images"), std::string::npos);
    EXPECT_EQ(run.log.find("[ Performing RANSAC ]"), std::string::npos);
    EXPECT_EQ(run.match->m_nImages, 2);
    EXPECT_EQ(run.match->m_images.size(), 2u);
    EXPECT_TRUE(run.match->m_components.m_components.empty());
    EXPECT_EQ(run.match->nMatchesTotal(), 0);
    EXPECT_EQ(run.match->m_counts.nRows(), 2);
}

// A run canceled from the start reaches neither RANSAC nor the track search and leaves no groups
// or matches.
TEST_F(SmallStageTest, CancelBeforeTheStageLeavesItEmpty)
{
    const StageRun run = RunStage(m_files, RunParameters(m_folder.Path("results/")), true);
    EXPECT_EQ(run.log.find("[ Performing RANSAC ]"), std::string::npos);
    EXPECT_EQ(run.log.find("[ Find Tracks ]"), std::string::npos);
    EXPECT_TRUE(run.match->m_components.m_components.empty());
    EXPECT_EQ(run.match->nMatchesTotal(), 0);
}

// With 0 or 1 scans, the stage still reports a component search, finds 0 groups and records the
// scan count it was given.
TEST_F(SmallStageTest, FewerThanTwoScansGiveNoGroup)
{
    for (size_t n : {size_t(0), size_t(1)}) {
        const std::vector<std::string> files(m_files.begin(), m_files.begin() + n);
        const StageRun run = RunStage(files, RunParameters(m_folder.Path("results/")));
        EXPECT_EQ(run.match->m_nImages, static_cast<int>(n));
        EXPECT_TRUE(run.match->m_components.m_components.empty());
        EXPECT_NE(run.log.find(" Found 0 connected components \n"), std::string::npos) << n;
    }
}

// Keys prefixed "mmatch_" reach the stage under their bare names. A "sift_" key leaves the stage's
// own nMatchesPerFeature at its default of 5. The results folder passes through unchanged.
TEST_F(SmallStageTest, MmatchSectionOverridesDefaults)
{
    CParameter parameters = RunParameters(m_folder.Path("results/"));
    parameters.Set("mmatch_nOverlap", 11);
    parameters.Set("sift_nMatchesPerFeature", 2);
    const StageRun run = RunStage(m_files, parameters);
    EXPECT_EQ(run.match->m_parameters.Geti("nOverlap"), 11);
    // The sift section does not reach the stage's own settings.
    EXPECT_EQ(run.match->m_parameters.Geti("nMatchesPerFeature"), 5);
    EXPECT_EQ(run.match->m_parameters.Gets("resultsDir"), m_folder.Path("results/"));
}

}  // namespace
