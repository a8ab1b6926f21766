/*
 * Tests LoadRenderLevel and RenderBandCount against a 2000 x 3000 textured grey scan that SetUp
 * writes to a temporary folder. The first test loads the scan for several scale ratios. It checks
 * the level's row count, the file's Scale() and the camera's focal length, then compares the
 * pixels with an unsmoothed load of the same level to see whether a pre-blur was applied. The
 * second test checks which scans add bands, and that a grey scan can be widened to three bands but
 * not to four.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ArrayIO.h"
#include "Camera.h"
#include "ImageFile.h"
#include "RenderFixtures.h"
#include "RenderLevel.h"
#include "TempFolder.h"

namespace {

class RenderLevel : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_folder.Path("level.im");
        // A 2000 x 3000 grey scan with fine texture, so any smoothing shows.
        ZMR::CImage<float> pixels(2000, 3000, 1);
        // Neighbouring pixels get values far apart within 0 .. 250, so even a light blur changes
        // some pixel.
        for (int i = 0; i < pixels.m_nData; ++i)
            pixels[i] = static_cast<float>((i % 251) * 7919 % 251);
        Write<float>(pixels, m_path);
    }
    CTempFolder m_folder{"render_level"};
    std::string m_path;
};

TEST_F(RenderLevel, LevelAndPreBlurFollowTheScaleRatio)
{
    struct Case {
        float ratio;
        int rows;
        float scale;
        bool smoothed;
    } cases[] = {
        {0.3f, 1000, 0.5f, true},     // sigma (0.5 / 0.3 - 1) * 0.5 = 0.33
        {0.25f, 500, 0.25f, false},   // sigma 0
        {1.0f, 2000, 1.0f, false},
        {0.0f, 1, 1.0f / 2000, true},  // a level of 0 is taken as 1: halved to a row, not forever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        CImageFile<float> scan, plain;
        scan.Create(m_path);
        plain.Create(m_path);
        CCamera camera = Turned(2000, 3000, 0, 0);
        const float f = camera.GetParam("f");
        ASSERT_TRUE(LoadRenderLevel(scan, camera, c.ratio, 1));
        EXPECT_EQ(scan.m_image.nRows(), c.rows);
        EXPECT_FLOAT_EQ(scan.Scale(), c.scale);
        EXPECT_FLOAT_EQ(camera.GetParam("f"), f * scan.Scale());
        // The reference load asks for at least ratio × 2000 rows (600 for 0.3). The size assertion
        // below requires it to land on the same level as the scan. For the degenerate case it asks
        // for 1 row.
        plain.GetMinSize(c.rows == 1 ? 1 : static_cast<int>(c.ratio * 2000));
        ASSERT_EQ(plain.m_image.m_nData, scan.m_image.m_nData);
        bool differs = false;
        for (int i = 0; i < plain.m_image.m_nData; ++i)
            differs = differs || plain.m_image[i] != scan.m_image[i];
        // A one-row level is only checked for size and scale; whether it was smoothed is not
        // asserted.
        if (c.rows > 1) {
            EXPECT_EQ(differs, c.smoothed);
        }
    }
}

TEST_F(RenderLevel, BandsComeFromTheUsedScansThatCanBeRead)
{
    std::vector<CImageFile<float>> scans(3);
    NameScan(scans[0], "unreadable.jpg", 0, 0);
    // A zero-band size makes scan 0 unreadable, so it adds nothing. With scan 2 the total is 3,
    // with the grey scan 1, and on its own 0.
    scans[0].m_sizes[0] = Size(0, 0, 0);
    NameScan(scans[1], "unused.jpg", 10, 10);
    scans[1].m_sizes[0] = Size(10, 10, 1);
    NameScan(scans[2], "colour.jpg", 10, 10);
    EXPECT_EQ(RenderBandCount(scans, Flags({1, 0, 1})), 3);
    EXPECT_EQ(RenderBandCount(scans, Flags({1, 1, 0})), 1);
    EXPECT_EQ(RenderBandCount(scans, Flags({1, 0, 0})), 0);

    // A grey scan in a colour picture is made grey colour; other mixes are left out.
    CImageFile<float> grey;
    grey.Create(m_path);
    CCamera camera = Turned(2000, 3000, 0, 0);
    ASSERT_TRUE(LoadRenderLevel(grey, camera, 0.05f, 3));
    EXPECT_EQ(grey.m_image.nBands(), 3);
    CImageFile<float> again;
    again.Create(m_path);
    testing::internal::CaptureStderr();
    // Asking a grey scan for four bands fails and logs a message containing "left out".
    EXPECT_FALSE(LoadRenderLevel(again, camera, 0.05f, 4));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("left out"), std::string::npos);
}

}  // namespace
