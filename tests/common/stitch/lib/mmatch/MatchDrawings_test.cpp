// Diagnostic drawings: where the marks land, which files a pair gives, and that a
// drawing never marks the pixels the stitch goes on with, nor ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JpegFile.h"
#include "MultiImageMatch.h"
#include "TempFolder.h"

namespace {

class MatchDrawingsTest : public testing::Test {
protected:
    // A flat grey scan of the given size, named in the test's folder.
    std::string Scan(const std::string& name, int rows, int cols)
    {
        ZMR::CImage<unsigned char> grey(rows, cols, 3);
        grey = 128;
        WriteJPEG(grey, m_folder.Path(name), 95);
        return m_folder.Path(name);
    }
    // A matcher over the named scans with one point per scan and no matches yet.
    void Prepare(const std::vector<std::string>& files, const std::vector<std::pair<float, float>>& points)
    {
        m_match.m_nImages = static_cast<int>(files.size());
        m_match.m_images.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            m_match.m_images[i].Create(files[i]);
            CMatrix<float> p(2, 1);
            p(0, 0) = points[i].first, p(1, 0) = points[i].second;
            m_match.m_interestPoints.push_back(p);
        }
        m_match.m_matches.assign(files.size(), std::vector<CMatrix<int>>(files.size()));
        m_match.m_parameters.Set("resultsDir", m_folder.Path("results/"));
    }
    void Match(int k, int l)
    {
        m_match.m_matches[k][l].Create(2, 1);  // point 0 with point 0
    }
    static ZMR::CImage<unsigned char> Read(const std::string& path)
    {
        ZMR::CImage<unsigned char> image;
        ReadJPEG(image, path);
        return image;
    }
    CTempFolder m_folder{"drawings"};
    CMultiImageMatch m_match;
};

TEST_F(MatchDrawingsTest, InterestPointsAtReducedScaleOnACopy)
{
    // 1000 x 1600 is halved once for drawImageDim 400: (400, 600) is drawn at (200, 300).
    Prepare({Scan("big.jpg", 1000, 1600)}, {{400.0f, 600.0f}});
    m_match.DrawInterestPoints("ip");
    const ZMR::CImage<unsigned char> drawing = Read(m_folder.Path("results/000ip.jpg"));
    ASSERT_EQ(drawing.nRows(), 500);
    ASSERT_EQ(drawing.nCols(), 800);
    EXPECT_GT(drawing(200, 300, 0), 200);  // the white centre of the mark
    EXPECT_NEAR(drawing(100, 100, 0), 128, 3);
    EXPECT_NEAR(drawing(400, 600, 0), 128, 3);
    // The pixels the image file holds stay unmarked.
    const ZMR::CImage<float>& held = m_match.m_images[0].m_image;
    ASSERT_EQ(held.nRows(), 500);
    EXPECT_NEAR(held(200, 300, 0), 128.0f, 3.0f);
}

TEST_F(MatchDrawingsTest, EqualHeightsShareOneCanvasOtherwiseTwoFiles)
{
    Prepare({Scan("a.jpg", 200, 300), Scan("b.jpg", 200, 250), Scan("c.jpg", 240, 300)},
            {{100.0f, 150.0f}, {50.0f, 60.0f}, {120.0f, 30.0f}});
    Match(0, 1);
    Match(2, 0);
    m_match.DrawMatches("m");
    const ZMR::CImage<unsigned char> canvas = Read(m_folder.Path("results/000001m.jpg"));
    ASSERT_EQ(canvas.nRows(), 200);
    ASSERT_EQ(canvas.nCols(), 550);
    EXPECT_GT(canvas(100, 150, 0), 200);        // image 0's point
    EXPECT_GT(canvas(50, 300 + 60, 0), 200);    // image 1's point, right of image 0
    const ZMR::CImage<unsigned char> first = Read(m_folder.Path("results/002000m.jpg"));
    const ZMR::CImage<unsigned char> second = Read(m_folder.Path("results/000002m.jpg"));
    ASSERT_EQ(first.nRows(), 240);
    ASSERT_EQ(second.nRows(), 200);
    EXPECT_GT(first(120, 30, 0), 200);
    EXPECT_GT(second(100, 150, 0), 200);
    // Pairs without matches write nothing.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("results/001000m.jpg")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("results/001002m.jpg")));
}

TEST_F(MatchDrawingsTest, UnwritableFolderSkipsTheDrawing)
{
    Prepare({Scan("a.jpg", 100, 100)}, {{50.0f, 50.0f}});
    std::ofstream(m_folder.Path("blocker")) << "a file where a folder should be";
    m_match.m_parameters.Set("resultsDir", m_folder.Path("blocker/results/"));
    testing::internal::CaptureStderr();
    m_match.DrawInterestPoints("ip");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("skipped"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("blocker/results/000ip.jpg")));
}

}  // namespace
