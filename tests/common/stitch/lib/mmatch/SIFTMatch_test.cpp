/*
 * Checks SIFTMatch end to end on crops of one synthetic texture, written as colour PPM scans in a
 * temporary folder so two crops share content displaced by a known offset. Each test wraps the
 * scans in image files and goes through Run, which binds a CPanoramaStatus to a recording or quiet
 * dialog, captures stderr and returns points, match matrices, the count matrix and the log
 * together. The checks cover match geometry in full-size pixels, progress reports, log text, the
 * memory budget, descriptor dumps, cancellation and a missing parameter.
 */
#include "SIFTMatch.h"

#include "../../../../tools/TempFolderTest.h"
#include "../SIFT/SiftTestImages.h"
#include "EngineError.h"
#include "PpmFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

using sift_test::Texture;

// What one SIFTMatch call yields, plus the stderr text captured during it; points[k] holds row in
// row 0 and column in row 1, and matches[k][l] pairs an index into points[k] (row 0) with one into
// points[l] (row 1).
struct Outputs {
    std::vector<CMatrix<float>> points;
    std::vector<std::vector<CMatrix<int>>> matches;
    CMatrix<int> counts;
    std::string log;
};

// Keeps every UpdateProgress call as (stage, count, max) in call order, so a test can compare the
// whole sequence at once.
struct RecordingDlg : CStatusDlg {
    std::vector<std::tuple<int, int, int>> reports;
    void UpdateProgress(int stage, int count, int max) override { reports.emplace_back(stage, count, max); }
};

class SIFTMatchTest : public TempFolderTest {
protected:
    // A crop of the test texture saved as a colour PPM scan.
    std::string WriteScan(const std::string& name, int top, int left, int rows, int cols, bool flat = false)
    {
        ZMR::CImage<unsigned char> scan(rows, cols, 3);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // A flat value of 140 leaves nothing for SIFT to find; otherwise the texture is
                // read at (top + r, left + c), so a crop started at (70, 200) shows the same
                // content 70 rows and 200 columns on.
                const float v = flat ? 140.0f : Texture(top + r, left + c);
                // The same value goes into all three bands, so the colour scan carries one gray
                // picture.
                for (int b = 0; b < 3; ++b)
                    scan(r, c, b) = static_cast<unsigned char>(std::lround(v));
            }
        const std::string path = Path(name);
        WritePPM(scan, path);
        return path;
    }

    static std::vector<CImageFile<float>> Files(const std::vector<std::string>& paths)
    {
        // The cancel test expects m_image to be empty after a run stopped before any image, so
        // Create alone must leave the pixels unread.
        std::vector<CImageFile<float>> files(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            files[i].Create(paths[i]);
        return files;
    }

    static CParameter Params(int minImageDim = 1200, long long maxMemory = 650000000)
    {
        CParameter params;
        params.Set("nOverlap", 8);
        // Passed as text, so a budget beyond the int range, such as 4000000000, reaches SIFTMatch
        // whole.
        params.Set("maxMemory", std::to_string(maxMemory));
        params.Set("minImageDim", minImageDim);
        return params;
    }

    static Outputs Run(std::vector<CImageFile<float>>& files, const CParameter& params, CStatusDlg* dlg = nullptr)
    {
        Outputs out;
        CStatusDlg quiet;
        CPanoramaStatus status;
        // A run without a dialog still needs a target for progress, so a local quiet dialog is
        // used.
        status.Create(dlg ? dlg : &quiet, nullptr);
        testing::internal::CaptureStderr();
        try {
            SIFTMatch(files, out.points, out.matches, out.counts, params, status);
        } catch (...) {
            testing::internal::GetCapturedStderr();
            throw;
        }
        out.log = testing::internal::GetCapturedStderr();
        return out;
    }
};

TEST_F(SIFTMatchTest, HalvedScansMatchAtTheirOffsetInFullSizePixels)
{
    // 400 x 480 scans with minImageDim 150 are held halved (200 x 240).
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 400, 480), WriteScan("b.ppm", 70, 200, 400, 480)});
    RecordingDlg dlg;
    const Outputs out = Run(files, Params(150), &dlg);
    EXPECT_FLOAT_EQ(files[0].Scale(), 0.5f);

    // A point at (100, 250) in scan a lies at (30, 50) in scan b, so b minus a is -(70, 200) for
    // 0->1 and +(70, 200) for 1->0.
    for (auto [k, l, sign] : {std::tuple{0, 1, -1.0f}, std::tuple{1, 0, 1.0f}}) {
        const CMatrix<int>& m = out.matches[k][l];
        ASSERT_EQ(m.nCols(), out.counts(k, l));
        ASSERT_GT(m.nCols(), 15) << k << "->" << l;
        int agreeing = 0;
        for (int c = 0; c < m.nCols(); ++c) {
            const float dr = out.points[l](0, m(1, c)) - out.points[k](0, m(0, c)) - sign * 70.0f;
            const float dc = out.points[l](1, m(1, c)) - out.points[k](1, m(0, c)) - sign * 200.0f;
            agreeing += std::hypot(dr, dc) <= 1.0f;
        }
        // Up to a tenth of the matches may be outliers.
        EXPECT_GE(agreeing, 0.9 * m.nCols()) << k << "->" << l;
    }
    float largestRow = 0.0f;
    for (int c = 0; c < out.points[0].nCols(); ++c)
        largestRow = std::max(largestRow, out.points[0](0, c));
    // Rows kept at half scale would stay below 200, while the 400-row scan allows up to 399.
    EXPECT_GT(largestRow, 300.0f) << "positions are not in full-size pixels";
    EXPECT_LT(largestRow, 400.0f);

    // Both stages report image 1 and then image 2 of 2.
    const std::vector<std::tuple<int, int, int>> expected{{0, 1, 2}, {0, 2, 2}, {1, 1, 2}, {1, 2, 2}};
    EXPECT_EQ(dlg.reports, expected);
    EXPECT_NE(out.log.find("[ Load images and extract SIFT features ]\n   maxMemory = 650000000\n"
                           "   minImageDim = 150\n  Image 0\n"),
              std::string::npos)
        << out.log;
}

TEST_F(SIFTMatchTest, CancelBeforeTheFirstImageReturnsAtOnce)
{
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 120, 150), WriteScan("b.ppm", 0, 50, 120, 150)});
    RecordingDlg dlg;
    dlg.SetCanceled(true);
    const Outputs out = Run(files, Params(), &dlg);
    EXPECT_TRUE(dlg.reports.empty());
    EXPECT_TRUE(files[0].m_image.isEmpty()) << "no image was read";
    ASSERT_EQ(out.points.size(), 2u);
    EXPECT_EQ(out.counts.nRows(), 2);
    EXPECT_EQ(out.counts(0, 1), 0);
    // The text from "Image 0" on is that line alone, so nothing was logged after the cancel took
    // effect.
    EXPECT_EQ(out.log.substr(out.log.find("  Image 0\n")), "  Image 0\n");
}

TEST_F(SIFTMatchTest, FlatScansGiveNoFeaturesAndZeroCounts)
{
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 100, 130, true), WriteScan("b.ppm", 0, 0, 90, 140, true)});
    const Outputs out = Run(files, Params());
    EXPECT_NE(out.log.find("No features found!\n"), std::string::npos);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(out.points[k].isEmpty());
        for (int l = 0; l < 2; ++l)
            EXPECT_EQ(out.counts(k, l), 0);
    }
}

TEST_F(SIFTMatchTest, PixelsBeyondTheMemoryBudgetAreDropped)
{
    // Two 100 x 120 colour scans at full size: 100 * 120 * 3 * 2 * 4 = 288000 bytes.
    struct Case { long long maxMemory; bool kept; };
    // 288000 is the exact need and keeps both images; one byte less clears them.
    const Case cases[] = {{288000, true}, {287999, false}, {4000000000LL, true}};
    const std::string a = WriteScan("a.ppm", 0, 0, 100, 120), b = WriteScan("b.ppm", 10, 30, 100, 120);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.maxMemory);
        std::vector<CImageFile<float>> files = Files({a, b});
        const Outputs out = Run(files, Params(1200, k.maxMemory));
        EXPECT_EQ(files[0].m_image.isEmpty(), !k.kept);
        EXPECT_EQ(files[1].m_image.isEmpty(), !k.kept);
        EXPECT_EQ(out.log.find(" Clearing image to save memory\n") != std::string::npos, !k.kept);
        EXPECT_NE(out.log.find("   maxMemory = " + std::to_string(k.maxMemory) + "\n"), std::string::npos);
    }
}

TEST_F(SIFTMatchTest, DescriptorDumpGoesToASiftFolderOrIsSkipped)
{
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 150, 170), WriteScan("b.ppm", 20, 40, 150, 170)});
    CParameter params = Params();
    params.Set("dumpDescriptors", true);
    params.Set("resultsDir", Path("results") + "/");
    std::filesystem::create_directories(Path("results"));
    const Outputs out = Run(files, params);

    // Image 1's descriptors go to sift1.txt in a sift folder under resultsDir.
    std::ifstream dump(Path("results/sift/sift1.txt"));
    ASSERT_TRUE(dump.good());
    std::string line;
    int lines = 0;
    while (std::getline(dump, line)) {
        std::istringstream fields(line);
        double value;
        int count = 0;
        while (fields >> value)
            ++count;
        // Each feature line holds four leading numbers and then 128 descriptor values.
        ASSERT_EQ(count, 4 + 128) << line;
        ++lines;
    }
    EXPECT_EQ(lines, out.points[1].nCols());

    // A results folder that cannot be made: the dump is skipped, matching goes on.
    std::vector<CImageFile<float>> again = Files({Path("a.ppm"), Path("b.ppm")});
    // The parent folder of this path does not exist.
    params.Set("resultsDir", Path("missing/deeper") + "/");
    const Outputs skipped = Run(again, params);
    EXPECT_NE(skipped.log.find("descriptors not dumped"), std::string::npos) << skipped.log;
    // Skipping the dump leaves matching unchanged.
    EXPECT_EQ(skipped.counts(0, 1), out.counts(0, 1));
}

TEST_F(SIFTMatchTest, LongStripScansRunWhole)
{
    // Strips 5000 columns long that overlap over 3800 columns.
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 100, 5000), WriteScan("b.ppm", 0, 1200, 100, 5000)});
    const Outputs out = Run(files, Params());
    EXPECT_GT(out.counts(0, 1), 50);
    EXPECT_GT(out.counts(1, 0), 50);
}

TEST_F(SIFTMatchTest, MissingRequiredParameterIsAnEngineError)
{
    std::vector<CImageFile<float>> files = Files({WriteScan("a.ppm", 0, 0, 60, 60)});
    // Only maxMemory is set, so nOverlap and minImageDim are absent.
    CParameter params;
    params.Set("maxMemory", 1000);
    EXPECT_THROW(Run(files, params), CEngineError);
}

}  // namespace
