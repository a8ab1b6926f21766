#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CameraTransfer.h"
#include "EngineError.h"
#include "Render.h"
#include "RenderScene.h"

namespace {

using RenderFlow = RenderScene;

CParameter Params(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CParameter params;
    for (const auto& p : pairs)
        params.Set(p.first, p.second);
    return params;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One scan alone comes back as it was, away from its border, in every blending.
TEST_F(RenderFlow, OneScanIsReproduced)
{
    AddScan(200, 260, 0, 0);
    struct Case {
        const char* name;
        CParameter params;
    } cases[] = {
        {"linear", Params({{"blending", "linear"}})},
        {"none", Params({{"blending", "none"}})},
        {"multiband 2 in blocks", Params({{"blending", "multiband"}, {"blockSize", "64"}})},
        {"multiband 3 in blocks", Params({{"blending", "multiband"}, {"nBlendingBands", "3"}})},
        {"multiband 2 whole", Params({{"blending", "multiband"}, {"minimiseMemory", "0"}})},
        {"multiband 3 whole", Params({{"blending", "multiband"}, {"minimiseMemory", "0"}, {"nBlendingBands", "3"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        const ZMR::CImage<unsigned char> out = Render(c.params, &log);
        ASSERT_EQ(out.nBands(), 3);
        ASSERT_GE(out.nRows(), 195);
        ASSERT_GE(out.nCols(), 255);
        EXPECT_TRUE(Contains(log, "[ Rendering "));
        // Within one grey level of the page's own value, truncated as the picture is.
        const int margin = 30;
        for (int r = margin; r < out.nRows() - margin; ++r)
            for (int col = margin; col < out.nCols() - margin; ++col) {
                float row, column;
                PagePosition(row, column, r, col);
                for (int k = 0; k < 3; ++k) {
                    const int expected = static_cast<int>(PagePattern(row, column, k));
                    ASSERT_LE(std::abs(out(r, col, k) - expected), 1) << r << "," << col << "," << k;
                }
            }
    }
}


float Constant50(float, float, int)
{
    return 50;
}

float Constant200(float, float, int)
{
    return 200;
}

// The output pixel that shows page point (row, col).
void OutputPixel(int& r, int& c, const CCamera& renderCam, const CCamera& page, float row, float col)
{
    CMatrix<float> point(2, 1), moved;
    point(0, 0) = col;
    point(1, 0) = row;
    Transfer(moved, renderCam, point, page);
    c = static_cast<int>(std::lround(moved(0, 0)));
    r = static_cast<int>(std::lround(moved(1, 0)));
}

TEST_F(RenderFlow, NonePaintsTheLaterScanOverTheEarlier)
{
    AddScan(100, 160, 0, 0, Constant50);
    AddScan(100, 160, 100, 0, Constant200);
    CCamera page = m_cameras[0];
    int r, c;
    for (const char* blending : {"none", "linear"}) {
        SCOPED_TRACE(blending);
        const ZMR::CImage<unsigned char> out = Render(Params({{"blending", blending}}));
        OutputPixel(r, c, m_renderCam, page, 50, 130);  // in both scans
        const int overlap = out(r, c, 0);
        // Normalising divides by the weight plus 0.000001, and the picture
        // truncates: one scan alone may come out one level darker.
        OutputPixel(r, c, m_renderCam, page, 50, 40);  // in the first only
        EXPECT_NEAR(out(r, c, 0), 50, 1);
        OutputPixel(r, c, m_renderCam, page, 50, 220);  // in the second only
        EXPECT_NEAR(out(r, c, 2), 200, 1);
        if (std::string(blending) == "none") {
            EXPECT_EQ(overlap, 200);
        } else {
            EXPECT_GT(overlap, 50);
            EXPECT_LT(overlap, 200);
        }
    }
}

TEST_F(RenderFlow, WholeAndBlockwiseMultiBandAgree)
{
    AddScan(120, 180, 0, 0);
    AddScan(120, 180, 110, 30, [](float row, float col, int k) { return PagePattern(row, col, k) + 30; });
    for (const char* bands : {"2", "3"}) {
        SCOPED_TRACE(bands);
        const ZMR::CImage<unsigned char> whole =
            Render(Params({{"blending", "multiband"}, {"minimiseMemory", "0"}, {"nBlendingBands", bands}}));
        const ZMR::CImage<unsigned char> blocks =
            Render(Params({{"blending", "multiband"}, {"blockSize", "64"}, {"nBlendingBands", bands}}));
        ASSERT_EQ(whole.size()[0], blocks.size()[0]);
        ASSERT_EQ(whole.m_nData, blocks.m_nData);
        int covered = 0;
        for (int i = 0; i < whole.m_nData; ++i) {
            ASSERT_LE(std::abs(whole[i] - blocks[i]), 2) << i;
            covered += whole[i] > 0;
        }
        EXPECT_GT(covered, whole.m_nData / 2);
    }
}

// A fine checker (cells of 3 pixels) of +-40 levels that one scan has and the other has not: the
// picture's fine detail shows which scan it came from.
float CheckeredPage(float row, float col, int band)
{
    const int cell = (static_cast<int>(std::floor(row / 3)) + static_cast<int>(std::floor(col / 3))) & 1;
    return PagePattern(row, col, band) + (cell ? 40.0f : -40.0f);
}

// Multi-band blending joins two scans along the seam where their tent weights meet:
// the fine detail on each side comes from the scan that owns it, and the coarse
// bands, which both scans share, add up to the page on both.
TEST_F(RenderFlow, EachSideOfTheSeamComesFromItsOwnScan)
{
    AddScan(120, 200, 0, 0, PagePattern);
    AddScan(120, 200, 120, 0, CheckeredPage);  // overlap: page columns 120 to 199, seam near 160
    for (const char* minimise : {"0", "1"}) {
        SCOPED_TRACE(minimise);
        const ZMR::CImage<unsigned char> out =
            Render(Params({{"blending", "multiband"}, {"minimiseMemory", minimise}, {"blockSize", "64"}}));
        CCamera page = m_cameras[0];
        int checked = 0;
        for (float pageCol : {128.0f, 134.0f, 140.0f, 180.0f, 186.0f, 192.0f}) {
            int r0, c0;
            OutputPixel(r0, c0, m_renderCam, page, 50, pageCol);
            for (int r = r0 - 3; r <= r0 + 3; ++r)
                for (int c = c0 - 3; c <= c0 + 3; ++c) {
                    float row, col;
                    PagePosition(row, col, r, c);
                    // Within a cell, away from where resampling mixes two of them.
                    const float inRow = row - 3 * std::floor(row / 3), inCol = col - 3 * std::floor(col / 3);
                    if (inRow < 0.8f || inRow > 2.2f || inCol < 0.8f || inCol > 2.2f)
                        continue;
                    const bool firstSide = pageCol < 160;
                    const float expected = firstSide ? PagePattern(row, col, 1) : CheckeredPage(row, col, 1);
                    // The other scan's would be 40 off.
                    EXPECT_NEAR(out(r, c, 1), expected, 12.0f) << "page " << row << ", " << col;
                    ++checked;
                }
        }
        EXPECT_GT(checked, 30);
    }
}

// With blending "none" and sampling "nearest" every picture pixel is a copy of the
// scan pixel its position falls in, never a mix of neighbours.
TEST_F(RenderFlow, NearestSamplingCopiesScanPixels)
{
    const auto code = [](float row, float col, int band) {
        return static_cast<float>((static_cast<int>(row) * 7 + static_cast<int>(col) * 13 + band * 50) % 251);
    };
    AddScan(60, 90, 0.35f, 0.6f, code);
    const ZMR::CImage<unsigned char> nearest = Render(Params({{"blending", "none"}, {"sampling", "nearest"}}));
    const ZMR::CImage<unsigned char> bilinear = Render(Params({{"blending", "none"}}));
    int checked = 0, mixed = 0;
    for (int r = 2; r < nearest.nRows() - 2; ++r)
        for (int c = 2; c < nearest.nCols() - 2; ++c) {
            CMatrix<float> point(2, 1), inScan;
            point(0, 0) = static_cast<float>(c);
            point(1, 0) = static_cast<float>(r);
            Transfer(inScan, m_cameras[0], point, m_renderCam);
            const int sr = static_cast<int>(inScan(1, 0)), sc = static_cast<int>(inScan(0, 0));
            if (sr < 0 || sc < 0 || sr >= 60 || sc >= 90)
                continue;
            // The scan pixel's own value (scan pixel (sr, sc) shows page point (sr + 0.6, sc + 0.35)).
            ASSERT_EQ(nearest(r, c, 0), static_cast<int>(code(sr + 0.6f, sc + 0.35f, 0))) << r << "," << c;
            mixed += bilinear(r, c, 0) != nearest(r, c, 0);
            ++checked;
        }
    EXPECT_GT(checked, 40 * 70);
    EXPECT_GT(mixed, checked / 4) << "bilinear sampling would blend neighbours here";
}

class CancelAfterFirstReport : public CStatusDlg {
public:
    void UpdateProgress(int, int, int) override { SetCanceled(true); }
};

TEST_F(RenderFlow, LinearWeightsAndCancel)
{
    // Rendered through the first scan's own camera, so output pixel (r, c) is scan
    // pixel (r, c): odd sizes put the centre on a pixel.
    AddScan(101, 121, 0, 0, Constant200);
    AddScan(101, 121, 60, 0, Constant50);
    CRender render;
    render.m_params.Set("width", 181);
    render.m_params.Set("height", 101);
    render.m_usedImages = Flags({1, 1});
    const CCamera view = m_cameras[0];
    std::vector<std::vector<CZMRArray<int>>> blocks;
    CZMRArray<float> ratios;
    render.FindRenderExtents(blocks, ratios, view, m_scans, m_cameras);
    ZMR::CImage<float> out;
    ZMR::CImage<unsigned char> mask;
    testing::internal::CaptureStderr();
    render.RenderLinear(out, mask, blocks, ratios, view, m_scans, m_cameras, m_status);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.nBands(), 3);
    // The first scan's centre, on the second scan's border column: weights 1 and 0.
    EXPECT_FLOAT_EQ(out(50, 60, 0), static_cast<float>(200 / (1 + 0.000001)));
    EXPECT_EQ(out(0, 20, 0), 0.0f);  // the first scan's border row: weight 0
    EXPECT_EQ(mask(0, 20, 0), 0);
    EXPECT_EQ(mask(50, 20, 0), 1);
    EXPECT_EQ(mask(50, 170, 0), 1);

    CancelAfterFirstReport cancel;
    CPanoramaStatus status;
    status.Create(&cancel, nullptr);
    testing::internal::CaptureStderr();
    render.RenderLinear(out, mask, blocks, ratios, view, m_scans, m_cameras, status);
    testing::internal::GetCapturedStderr();
    // Only the first scan's weighted samples, not divided by the weights.
    EXPECT_FLOAT_EQ(out(50, 60, 0), 200.0f);
    EXPECT_FLOAT_EQ(out(25, 60, 0), 200.0f * 0.5f);
    EXPECT_EQ(out(50, 170, 0), 0.0f);
}

TEST_F(RenderFlow, FixedCameraKeepsTheGivenView)
{
    AddScan(100, 160, 0, 0);
    CRender render;
    render.Create(Params({{"resultsDir", ""}, {"writeToFile", "0"}}));
    testing::internal::CaptureStderr();
    render.SetRenderCamera(m_renderCam, m_scans, m_cameras, Flags({1}));
    testing::internal::GetCapturedStderr();
    const CCamera before = m_renderCam;
    const int width = render.m_params.Geti("width"), height = render.m_params.Geti("height");
    ZMR::CImage<unsigned char> out;
    testing::internal::CaptureStderr();
    render.Render(out, m_renderCam, m_scans, m_cameras, Flags({1}), true, m_status);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Contains(log, "[ Finding Render Camera ]"));
    EXPECT_FALSE(Contains(log, "setting render cam to"));
    EXPECT_EQ(out.nCols(), width);
    EXPECT_EQ(out.nRows(), height);
    EXPECT_EQ(m_renderCam.GetParam("f"), before.GetParam("f"));
    EXPECT_EQ(m_renderCam.GetParam("cx"), before.GetParam("cx"));
}

TEST_F(RenderFlow, UnknownBlendingGivesAnEmptyPicture)
{
    AddScan(100, 160, 0, 0);
    std::string log;
    const ZMR::CImage<unsigned char> out = Render(Params({{"blending", "feather"}, {"crop", "1"}}), &log);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(log, "CRender::Render -- blending type feather unknown\n");
}

TEST_F(RenderFlow, SettingsOutOfTheirRangeAreAnErrorNamingThem)
{
    AddScan(100, 160, 0, 0);
    const std::pair<const char*, const char*> cases[] = {
        {"nBlendingBands", "0"}, {"nBlendingBands", "11"}, {"blockSize", "1"},
        {"blendSigma", "nan"},   {"blendSigma", "inf"},    {"blendSigma", "0"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + " " + value);
        std::string log;
        try {
            Render(Params({{"blending", "multiband"}, {name, value}}), &log);
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            EXPECT_TRUE(Contains(error.what(), std::string("the setting ") + name + " is \"" + value +
                                                   "\"; it must be a number from "))
                << error.what();
        }
    }
}

TEST_F(RenderFlow, UnreadableScansStillGiveAPicture)
{
    AddScanFile((m_dir / "missing.jpg").string(), 100, 160, 0, 0);
    AddScan(100, 160, 0, 0);
    std::string log;
    const ZMR::CImage<unsigned char> out =
        Render(Params({{"blending", "multiband"}, {"nBlendingBands", "1"}}), &log);
    ASSERT_EQ(out.nBands(), 3);
    // One band: the tent weights alone, which reproduce the one readable scan.
    float row, col;
    PagePosition(row, col, out.nRows() / 2, out.nCols() / 2);
    EXPECT_LE(std::abs(out(out.nRows() / 2, out.nCols() / 2, 1) - static_cast<int>(PagePattern(row, col, 1))), 1);
}

// Every band file is gone after the call; when the results folder cannot take
// them they go to a private folder that is removed as well.
TEST_F(RenderFlow, TemporaryBandFilesNeverOutliveTheCall)
{
    AddScan(100, 160, 0, 0);
    AddScan(100, 160, 90, 10);
    const auto bandFiles = [&]() {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            count += Contains(entry.path().filename().string(), "imfilen");
        return count;
    };
    std::string log;
    ZMR::CImage<unsigned char> out = Render(Params({{"blending", "multiband"}}), &log);
    EXPECT_FALSE(out.isEmpty());
    EXPECT_EQ(bandFiles(), 0);

    out = Render(Params({{"blending", "multiband"}, {"resultsDir", "/no/such/folder/results\\"}}), &log);
    ASSERT_FALSE(out.isEmpty());
    const std::size_t at = log.find(" blending bands go to ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string folder = log.substr(at + 22, log.find('\n', at) - at - 22);
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    int coloured = 0;
    for (int i = 0; i < out.m_nData; ++i)
        coloured += out[i] > 0;
    EXPECT_GT(coloured, out.m_nData / 2);
}

TEST_F(RenderFlow, BandImagesAreWrittenWhenAskedFor)
{
    AddScan(100, 160, 0, 0);
    AddScan(100, 160, 90, 10);
    const std::string results = (m_dir / "debug_").string();
    Render(Params({{"blending", "multiband"}, {"resultsDir", results.c_str()}, {"writeToFile", "1"}}));
    for (const char* name : {"im0band0.jpg", "im0band1.jpg", "blend0band0.jpg", "im1band0.jpg", "im1band1.jpg",
                             "blend1band0.jpg"})
        EXPECT_TRUE(std::filesystem::exists(results + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(results + "blend0band1.jpg"));
}

TEST_F(RenderFlow, CropOfAnLShapedCoverageIsFullyCovered)
{
    AddScan(120, 180, 0, 0);
    AddScan(120, 180, 150, 0);
    AddScan(120, 180, 0, 100);
    std::string log;
    const ZMR::CImage<unsigned char> full = Render(Params({}));
    const ZMR::CImage<unsigned char> cropped = Render(Params({{"crop", "1"}}), &log);
    EXPECT_TRUE(Contains(log, "[ Find Largest Crop Rectangle ]\n"));
    EXPECT_TRUE(Contains(log, " Crop rectangle = "));
    ASSERT_FALSE(cropped.isEmpty());
    EXPECT_LT(cropped.nRows() * cropped.nCols(), full.nRows() * full.nCols());
    EXPECT_GT(cropped.nRows() * cropped.nCols(), 120 * 180);
    for (int i = 0; i < cropped.m_nData; ++i)
        ASSERT_GT(cropped[i], 0) << i;
}

}  // namespace
