#include "BundleAdjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BundleScene.h"
#include "JpegFile.h"
#include "PanoramaStatus.h"
#include "TempFolder.h"

namespace {

// A feature of the image at least `gap` pixels from every other one: its marks are
// not covered by its neighbours'. (x, y) as the cameras take them.
bool IsolatedFeature(const CMatrix<float>& rowsCols, float gap, float& x, float& y)
{
    for (int a = 0; a < rowsCols.nCols(); ++a) {
        bool alone = true;
        for (int b = 0; b < rowsCols.nCols() && alone; ++b)
            alone = a == b || std::hypot(rowsCols(0, a) - rowsCols(0, b), rowsCols(1, a) - rowsCols(1, b)) > gap;
        if (alone) {
            y = rowsCols(0, a);
            x = rowsCols(1, a);
            return true;
        }
    }
    return false;
}

TEST(DrawResidualsTest, MarksReferencesRedAndOtherObservationsWhiteOnAReducedCopy)
{
    CTempFolder folder;
    const std::string dir = folder.Path("");
    // Scans twice the size the scene's positions are in; drawn at half size.
    const BundleScene scene = MakeScene({{0, 0, 0}, {0, -0.4f, 0}}, 0.0f, 51, 60);
    std::vector<CImageFile<float>> files(2);
    for (int i = 0; i < 2; ++i) {
        ZMR::CImage<float> grey(2 * BundleScene::kRows, 2 * BundleScene::kCols, 3);
        grey = 128.0f;
        const std::string name = dir + "scan" + std::to_string(i) + ".jpg";
        WriteJPEG(grey, name, 95);
        files[i].Create(name);
    }

    CBundleAdjust adjuster(files);
    adjuster.TakeMatches(scene.Matches());
    adjuster.m_cameras = scene.truth;
    adjuster.m_params.Set("writeToFile", false);
    adjuster.m_params.Set("resultsDir", dir);
    adjuster.m_params.Set("resultsName", "00_im01");
    adjuster.m_params.Set("drawResiduals", true);
    adjuster.m_params.Set("drawImageDim", 200);
    adjuster.m_params.Set("maxIterations", 1);
    CZMRArray<int> optimise(2), reference(2);
    optimise[1] = 1;
    reference[0] = 1;
    CPanoramaStatus status;
    testing::internal::CaptureStderr();
    adjuster.Optimise(optimise, reference, status);
    testing::internal::GetCapturedStderr();

    for (int i = 0; i < 2; ++i) {
        const std::string drawing = dir + "residual\\00_im01im0" + std::to_string(i) + "_it00.jpg";
        ASSERT_TRUE(std::filesystem::exists(drawing)) << drawing;
        ZMR::CImage<unsigned char> canvas;
        ReadJPEG(canvas, drawing);
        ASSERT_EQ(canvas.nRows(), BundleScene::kRows);
        ASSERT_EQ(canvas.nCols(), BundleScene::kCols);

        float x = 0, y = 0;
        ASSERT_TRUE(IsolatedFeature(scene.points[i], 16, x, y));
        const int row = static_cast<int>(std::lround(0.5f * y)), col = static_cast<int>(std::lround(0.5f * x));
        const int red = canvas(row, col, 0), green = canvas(row, col, 1), blue = canvas(row, col, 2);
        if (i == 0) {  // every track's reference lies in image 0
            EXPECT_GT(red, 160) << row << ", " << col;
            EXPECT_LT(green, 110);
            EXPECT_LT(blue, 110);
        } else {
            EXPECT_GT(red, 190) << row << ", " << col;
            EXPECT_GT(green, 190);
            EXPECT_GT(blue, 190);
        }
        // Nothing lands in the lower right quarter, beyond the halved positions.
        EXPECT_NEAR(canvas(BundleScene::kRows - 5, BundleScene::kCols - 5, 1), 128, 3);
        // The marks went to a copy: the image file keeps its plain pixels.
        for (int k = 0; k < files[i].m_image.m_nData; ++k)
            ASSERT_EQ(files[i].m_image[k], files[i].m_image[0]);
    }
}

}  // namespace
