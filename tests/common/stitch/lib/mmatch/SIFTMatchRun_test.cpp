/*
 * Tests CSIFTMatchRun end to end on crops of one synthetic texture, with known offsets between the
 * crops. RunMatch is the shared driver: it resets the outputs for n images, adds each picture with
 * its factor to full size and calls Match. It returns the interest points, the per-pair match
 * columns, the count matrix and everything written to standard error. AgreeingShare turns the
 * known offsets into a check of the geometry, and RecordingDlg records progress reports and can
 * cancel at one of them. The last two tests use DetectImage, or CScanGray with DetectGray, and
 * check the gray image kept for aligning against a plain run.
 */
#include "SIFTMatchRun.h"

#include "EngineThreads.h"

#include "../SIFT/SiftTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using sift_test::Texture;

// Sets nOverlap to 8 and a memory limit. Tests that need other values change the fields of the
// returned settings.
SIFTMatchSettings DefaultSettings()
{
    CParameter params;
    params.Set("nOverlap", 8);
    params.Set("maxMemory", 650000000);
    return SIFTMatchSettings::FromParameters(params);
}

// A crop of the endless test texture, in three bands of slightly different level.
ZMR::CImage<float> Crop(int top, int left, int rows, int cols, std::uint32_t seed = 1)
{
    // The bands sit 6 above and 6 below the texture value, so their mean over the three bands is
    // the texture value itself.
    ZMR::CImage<float> image(rows, cols, 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float v = Texture(top + r, left + c, seed);
            image(r, c, 0) = v + 6.0f;
            image(r, c, 1) = v;
            image(r, c, 2) = v - 6.0f;
        }
    return image;
}

// Every second pixel of every second row: the picture as a halved file would hold it.
ZMR::CImage<float> Halve(const ZMR::CImage<float>& full)
{
    // Each half-size pixel is the mean of a 2 x 2 block. With an odd size, integer division drops
    // the last row or column.
    ZMR::CImage<float> half(full.nRows() / 2, full.nCols() / 2, full.nBands());
    for (int r = 0; r < half.nRows(); ++r)
        for (int c = 0; c < half.nCols(); ++c)
            for (int b = 0; b < half.nBands(); ++b)
                half(r, c, b) = 0.25f * (full(2 * r, 2 * c, b) + full(2 * r + 1, 2 * c, b) + full(2 * r, 2 * c + 1, b) +
                                         full(2 * r + 1, 2 * c + 1, b));
    return half;
}

struct MatchResult {
    InterestPointList points;
    MatchArrayList matches;
    CMatrix<int> counts;
    std::string log;
};

// cancelAtReport counts from 1: the report that brings the list to that length cancels the run.
// The default of -1 never matches.
struct RecordingDlg : CStatusDlg {
    std::vector<std::tuple<int, int, int>> reports;
    int cancelAtReport = -1;
    void UpdateProgress(int stage, int count, int max) override
    {
        reports.emplace_back(stage, count, max);
        if (static_cast<int>(reports.size()) == cancelAtReport)
            SetCanceled(true);
    }
};

// With no dialog given, a silent CStatusDlg receives the progress. Settings are taken by value, so
// a test can pass a changed copy.
MatchResult RunMatch(const std::vector<std::pair<ZMR::CImage<float>, float>>& images, CStatusDlg* dlg = nullptr,
                     SIFTMatchSettings settings = DefaultSettings())
{
    MatchResult result;
    CStatusDlg quiet;
    CPanoramaStatus status;
    status.Create(dlg ? dlg : &quiet, nullptr);
    const int n = static_cast<int>(images.size());
    ResetMatchOutputs(n, result.points, result.matches, result.counts);
    testing::internal::CaptureStderr();
    {
        CSIFTMatchRun run(settings, n);
        for (int i = 0; i < n; ++i)
            run.AddImage(i, images[i].first, images[i].second);
        run.Match(result.points, result.matches, result.counts, status);
    }
    result.log = testing::internal::GetCapturedStderr();
    return result;
}

// Share of the matches from image k to image l whose full-size positions differ by the
// known offset (l's position minus k's) within a pixel.
double AgreeingShare(const MatchResult& result, int k, int l, float rowOffset, float colOffset, int* total)
{
    // Column m joins point matches(0, m) of k to point matches(1, m) of l. Points hold the row in
    // row 0 and the column in row 1.
    const CMatrix<int>& matches = result.matches[k][l];
    *total = matches.nCols();
    int agreeing = 0;
    for (int m = 0; m < matches.nCols(); ++m) {
        const int from = matches(0, m), to = matches(1, m);
        const float dr = result.points[l](0, to) - result.points[k](0, from) - rowOffset;
        const float dc = result.points[l](1, to) - result.points[k](1, from) - colOffset;
        agreeing += std::hypot(dr, dc) <= 1.0f;
    }
    // With no matches the share is 0, which avoids a division by zero.
    return *total ? static_cast<double>(agreeing) / *total : 0.0;
}

TEST(SIFTMatchRun, OverlappingCropsMatchAtTheirKnownOffset)
{
    // The second crop starts 40 rows down and 150 columns right of the first.
    const MatchResult result = RunMatch({{Crop(0, 0, 260, 300), 1.0f}, {Crop(40, 150, 260, 300), 1.0f}});
    // From 0 to 1, a feature at row 100 of crop 0 lies at row 60 of crop 1, so the offset is (-40,
    // -150). The other way it is (40, 150).
    for (auto [k, l, sign] : {std::tuple{0, 1, -1.0f}, std::tuple{1, 0, 1.0f}}) {
        int total = 0;
        const double share = AgreeingShare(result, k, l, sign * 40.0f, sign * 150.0f, &total);
        EXPECT_GT(total, 30) << k << "->" << l;
        EXPECT_GE(share, 0.9) << k << "->" << l;
        // The count matrix must agree with the number of match columns for each direction.
        EXPECT_EQ(result.counts(k, l), total);
    }
    // An image is never matched with itself.
    EXPECT_EQ(result.counts(0, 0), 0);
    EXPECT_EQ(result.counts(1, 1), 0);
}

TEST(SIFTMatchRun, PositionsAreInFullSizePixels)
{
    // Both pictures are held halved; their keypoints must come back at full size.
    const MatchResult result =
        RunMatch({{Halve(Crop(0, 0, 480, 560)), 2.0f}, {Halve(Crop(30, 120, 480, 560)), 2.0f}});
    // The offset is given in full-size pixels: 30 rows and 120 columns, not the halved 15 and 60.
    int total = 0;
    const double share = AgreeingShare(result, 0, 1, -30.0f, -120.0f, &total);
    EXPECT_GT(total, 20);
    EXPECT_GE(share, 0.9);
    for (int m = 0; m < result.points[1].nCols(); ++m) {
        EXPECT_LT(result.points[1](0, m), 480.0f);
        EXPECT_LT(result.points[1](1, m), 560.0f);
    }
    // The halved picture has only 240 rows, so a row above 240 can only come from positions scaled
    // back by the factor 2.
    float largestRow = 0.0f;
    for (int m = 0; m < result.points[1].nCols(); ++m)
        largestRow = std::max(largestRow, result.points[1](0, m));
    EXPECT_GT(largestRow, 240.0f) << "halved positions were not scaled back";
}

TEST(SIFTMatchRun, FlatPicturesFindNoFeatures)
{
    // A constant picture gives no keypoints, so the run stops before building the search tree and
    // every output stays empty.
    ZMR::CImage<float> flat(120, 150, 3);
    flat = 128.0f;
    const MatchResult result = RunMatch({{flat, 1.0f}, {flat, 1.0f}, {flat, 1.0f}});
    EXPECT_NE(result.log.find("No features found!\n"), std::string::npos);
    EXPECT_EQ(result.log.find("[ Build k-d tree ]"), std::string::npos);
    ASSERT_EQ(result.points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(result.points[i].isEmpty());
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(result.counts(i, j), 0);
            EXPECT_TRUE(result.matches[i][j].isEmpty());
        }
    }
}

TEST(SIFTMatchRun, EmptyPictureHasNoPointsAndIsSkippedInProgress)
{
    // Single-band flat pictures at positions 0 and 2 give no features.
    ZMR::CImage<float> flat(120, 150, 1);
    flat = 90.0f;
    RecordingDlg dlg;
    const MatchResult result =
        RunMatch({{flat, 1.0f}, {Crop(0, 0, 200, 220), 1.0f}, {flat, 1.0f}, {Crop(20, 30, 200, 220), 1.0f}}, &dlg);
    EXPECT_TRUE(result.points[0].isEmpty());
    EXPECT_TRUE(result.points[2].isEmpty());
    EXPECT_GT(result.points[1].nCols(), 0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(result.counts(0, j) + result.counts(j, 0) + result.counts(2, j) + result.counts(j, 2), 0);
    }
    EXPECT_GT(result.counts(1, 3), 0);
    // Only images with features report: stage 1 at counts 2 and 4 of 4, which is each image's
    // index plus one. Images 0 and 2 send no report.
    const std::vector<std::tuple<int, int, int>> expected{{1, 2, 4}, {1, 4, 4}};
    EXPECT_EQ(dlg.reports, expected);
    EXPECT_NE(result.log.find("    nInterestPoints: 0\n  Image 1\n"), std::string::npos)
        << "the count before the first image with features is written as 0";
}

TEST(SIFTMatchRun, TooFewCandidatesGiveNoMatch)
{
    // A 62-pixel blob picture has a handful of keypoints: fewer than the 12 neighbours
    // each keypoint of the other picture asks for.
    ZMR::CImage<float> blob(62, 62, 1), other = Crop(0, 0, 200, 200);
    for (int r = 0; r < 62; ++r)
        for (int c = 0; c < 62; ++c)
            blob(r, c, 0) = sift_test::Blob(r, c, 31.0, 31.0, 2.5, 150.0f);
    // With nOverlap raised to 12, image 0 has fewer keypoints than that, which must leave no
    // matches from image 1 to it.
    SIFTMatchSettings settings = DefaultSettings();
    settings.nOverlap = 12;
    const MatchResult result = RunMatch({{blob, 1.0f}, {other, 1.0f}}, nullptr, settings);
    ASSERT_GT(result.points[0].nCols(), 0);
    ASSERT_LT(result.points[0].nCols(), 12);
    EXPECT_EQ(result.counts(1, 0), 0);
}

TEST(SIFTMatchRun, MatchRecordsAreConsistentAndReported)
{
    const MatchResult result =
        RunMatch({{Crop(0, 0, 200, 240), 1.0f}, {Crop(0, 90, 200, 240), 1.0f}, {Crop(60, 0, 200, 240, 9), 1.0f}});
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
            const CMatrix<int>& m = result.matches[k][l];
            // Every pair, the diagonal included, must have as many match columns as its count.
            // Each index must lie within the points of its own image: row 0 within k's points, row
            // 1 within l's.
            ASSERT_EQ(m.nCols(), result.counts(k, l));
            for (int c = 0; c < m.nCols(); ++c) {
                ASSERT_GE(m(0, c), 0);
                ASSERT_LT(m(0, c), result.points[k].nCols());
                ASSERT_GE(m(1, c), 0);
                ASSERT_LT(m(1, c), result.points[l].nCols());
            }
        }
    // Rebuilds the log's count table cell by cell: each count is right-aligned in five places and
    // followed by a space, with one line per image.
    std::string table = "nMatchesCount\n";
    char cell[32];
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            std::snprintf(cell, sizeof cell, "%5d ", result.counts(k, l));
            table += cell;
        }
        table += "\n";
    }
    EXPECT_NE(result.log.find(table), std::string::npos) << result.log;
    for (const char* heading : {"[ Build k-d tree ]\n", "[ Find nearest neighbours ]\n", "[ Build match array ]\n",
                                "Built search tree with "})
        EXPECT_NE(result.log.find(heading), std::string::npos) << heading;
}

TEST(SIFTMatchRun, CancelDuringMatchingStopsAtOnce)
{
    RecordingDlg dlg;
    // The first report comes as matching begins, so the cancel takes effect before any match is
    // counted and before the match array is built.
    dlg.cancelAtReport = 1;  // canceled as the first image's neighbour search begins
    const MatchResult result = RunMatch({{Crop(0, 0, 200, 240), 1.0f}, {Crop(0, 90, 200, 240), 1.0f}}, &dlg);
    EXPECT_EQ(dlg.reports.size(), 1u);
    EXPECT_EQ(result.counts(0, 1) + result.counts(1, 0), 0);
    EXPECT_EQ(result.log.find("[ Build match array ]"), std::string::npos);
}

TEST(SIFTMatchRun, RatioTestKeepsOnlyClearlyNearerNeighbours)
{
    struct Case { float outlierDist; int nMatchesPerFeature; };
    // An outlierDist of 0 must let no match through, and 1 keeps more than half the keypoints. In
    // every other case at most nMatchesPerFeature matches are kept per keypoint of image 0.
    const Case cases[] = {{0.5f, 5}, {0.0f, 5}, {1.0f, 1}, {1.0f, 3}};
    for (const Case& k : cases) {
        SIFTMatchSettings settings = DefaultSettings();
        settings.outlierDist = k.outlierDist;
        settings.nMatchesPerFeature = k.nMatchesPerFeature;
        const MatchResult result =
            RunMatch({{Crop(0, 0, 200, 240), 1.0f}, {Crop(0, 90, 200, 240), 1.0f}}, nullptr, settings);
        const int keypoints = result.points[0].nCols();
        SCOPED_TRACE(testing::Message() << "outlierDist " << k.outlierDist << " per feature " << k.nMatchesPerFeature);
        if (k.outlierDist == 0.0f) {
            EXPECT_EQ(result.counts(0, 1), 0);
        } else {
            EXPECT_LE(result.counts(0, 1), keypoints * k.nMatchesPerFeature);
        }
        if (k.outlierDist == 1.0f) {
            EXPECT_GT(result.counts(0, 1), keypoints / 2) << "nearly every keypoint has a nearer neighbour than the 8th";
        }
    }
}

}  // namespace

// The gray kept for aligning is read in the detector's own pass over the scan: each
// byte is its block's mean over every band, whatever the threads, and keeping it
// changes nothing the detector finds.
TEST(SIFTMatchRun, TheGrayKeptForAligningIsEachBlocksMeanAndLeavesTheKeypointsAlone)
{
    struct Case {
        int rows, cols, block, threads;
    };
    // Sizes not divisible by the block, and thread counts from 1 to 8, check that the gray does
    // not depend on how the rows are split among threads.
    for (const Case& c : {Case{237, 253, 1, 1}, Case{237, 253, 2, 3}, Case{250, 245, 4, 1}, Case{250, 245, 4, 8}}) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " block " << c.block << " threads " << c.threads);
        const CEngineThreadsScope threads(c.threads);
        const std::vector<std::pair<ZMR::CImage<float>, float>> images{{Crop(0, 0, c.rows, c.cols), 2.0f},
                                                                        {Crop(30, 90, c.rows, c.cols), 2.0f}};
        // The plain run gives the keypoints that the run keeping its gray must reproduce exactly.
        const MatchResult plain = RunMatch(images);

        MatchResult kept;
        ResetMatchOutputs(2, kept.points, kept.matches, kept.counts);
        std::vector<GrayScan> grays(2);
        CStatusDlg quiet;
        CPanoramaStatus status;
        status.Create(&quiet, nullptr);
        testing::internal::CaptureStderr();
        {
            CSIFTMatchRun run(DefaultSettings(), 2);
            // DetectImage replaces AddImage here and is handed each scan's gray buffer and block
            // size. Match then runs as usual.
            for (int i = 0; i < 2; ++i)
                run.DetectImage(i, images[i].first, images[i].second, &grays[i], c.block);
            run.Match(kept.points, kept.matches, kept.counts, status);
        }
        testing::internal::GetCapturedStderr();
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(kept.points[i].nCols(), plain.points[i].nCols()) << "scan " << i;
            ASSERT_GT(plain.points[i].nCols(), 20) << "scan " << i;
            for (int m = 0; m < plain.points[i].nCols(); ++m)
                for (int d = 0; d < 2; ++d)
                    ASSERT_EQ(kept.points[i](d, m), plain.points[i](d, m)) << "scan " << i << " point " << m;
            const GrayScan& gray = grays[i];
            const ZMR::CImage<float>& scan = images[i].first;
            // Partial blocks at the edges are dropped: 237 rows in blocks of 2 give 118 gray rows.
            // toFull is the scan's factor times the block, so block 4 gives 2 x 4 = 8.
            ASSERT_EQ(gray.rows, c.rows / c.block);
            ASSERT_EQ(gray.cols, c.cols / c.block);
            EXPECT_FLOAT_EQ(gray.toFull, 2.0f * c.block);
            EXPECT_FLOAT_EQ(gray.offset, (c.block - 1) * 1.0f);
            int off = 0;
            for (int r = 0; r < gray.rows; ++r)
                for (int col = 0; col < gray.cols; ++col) {
                    double sum = 0;
                    for (int dr = 0; dr < c.block; ++dr)
                        for (int dc = 0; dc < c.block; ++dc)
                            for (int b = 0; b < 3; ++b)
                                sum += scan(r * c.block + dr, col * c.block + dc, b);
                    const double mean = sum / (3.0 * c.block * c.block);
                    const int byte = gray.pixels[static_cast<std::size_t>(r) * gray.cols + col];
                    // A byte rounded to the nearest integer is within 0.5 of the block mean. The
                    // extra 1e-3 leaves room for floating-point error in the sum.
                    if (std::fabs(byte - mean) > 0.5 + 1e-3)
                        ++off;
                }
            EXPECT_EQ(off, 0) << "bytes off their block's mean, scan " << i;
        }
    }
}

// A scan read a row at a time into its gray image (CScanGray) detects as the scan
// itself does, to the bit, and fills the same pixel-check level.
TEST(SIFTMatchRun, AGrayImageMadeRowByRowDetectsAsTheScanItself)
{
    struct Case {
        int rows, cols, block, threads;
    };
    for (const Case& c : {Case{237, 253, 1, 1}, Case{237, 253, 2, 3}, Case{250, 245, 4, 8}}) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " block " << c.block << " threads " << c.threads);
        const CEngineThreadsScope threads(c.threads);
        const std::vector<ZMR::CImage<float>> scans{Crop(0, 0, c.rows, c.cols), Crop(30, 90, c.rows, c.cols)};
        MatchResult results[2];
        // Holds one set of kept grays per way: index 0 filled by DetectImage, index 1 by
        // CScanGray.
        std::vector<GrayScan> grays[2] = {std::vector<GrayScan>(2), std::vector<GrayScan>(2)};
        CStatusDlg quiet;
        CPanoramaStatus status;
        status.Create(&quiet, nullptr);
        testing::internal::CaptureStderr();
        for (int way = 0; way < 2; ++way) {
            MatchResult& result = results[way];
            ResetMatchOutputs(2, result.points, result.matches, result.counts);
            // A fresh run and CScanGray for each way, so nothing detected one way carries into the
            // other.
            CSIFTMatchRun run(DefaultSettings(), 2);
            CScanGray gray;
            for (int i = 0; i < 2; ++i) {
                GrayScan& kept = grays[way][i];
                if (way == 0) {
                    run.DetectImage(i, scans[i], 2.0f, &kept, c.block);
                    continue;
                }
                // The GrayScan is shaped before Begin, from the same size, factor and block that
                // DetectImage gets.
                ShapeGrayScan(kept, c.rows, c.cols, 2.0f, c.block);
                gray.Begin(c.rows, c.cols, 3, &kept, c.block);
                // Each row is fed from the scan's data at an offset of r x cols x 3 values, so the
                // three bands are read as interleaved per pixel.
                for (int r = 0; r < c.rows; ++r)
                    gray.AddRow(scans[i].m_pData + static_cast<std::size_t>(r) * c.cols * 3);
                run.DetectGray(i, gray, 2.0f);
            }
            run.Match(result.points, result.matches, result.counts, status);
        }
        testing::internal::GetCapturedStderr();
        for (int i = 0; i < 2; ++i) {
            ASSERT_GT(results[0].points[i].nCols(), 20) << "scan " << i;
            ASSERT_EQ(results[1].points[i].nCols(), results[0].points[i].nCols()) << "scan " << i;
            for (int m = 0; m < results[0].points[i].nCols(); ++m)
                for (int d = 0; d < 2; ++d)
                    ASSERT_EQ(results[1].points[i](d, m), results[0].points[i](d, m)) << "scan " << i << " point " << m;
            // Besides the keypoints, the gray's pixels, clipped, toFull and offset must match
            // field for field.
            EXPECT_EQ(grays[1][i].pixels, grays[0][i].pixels) << "scan " << i;
            EXPECT_EQ(grays[1][i].clipped, grays[0][i].clipped) << "scan " << i;
            EXPECT_EQ(grays[1][i].toFull, grays[0][i].toFull);
            EXPECT_EQ(grays[1][i].offset, grays[0][i].offset);
        }
        // Both ways must give the same match count for pair (0, 1).
        EXPECT_EQ(results[1].counts(0, 1), results[0].counts(0, 1));
    }
}
