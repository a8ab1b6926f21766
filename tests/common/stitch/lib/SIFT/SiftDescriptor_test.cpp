#include "SiftDescriptor.h"
#include "SiftTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sift_test::MakeImage;

// The gradients of a level with one sample of the given strength and angle at each
// listed odd pixel, nothing elsewhere.
struct GradientField {
    CStoragePools pools;
    LevelGradients gradients;
    explicit GradientField(int size)
    {
        gradients = CreateLevelGradients(size, size, kPoolImages, pools);
        for (ImageSt* image : {gradients.magnitude, gradients.orientation})
            std::fill(image->pixels[0], image->pixels[0] + image->rows * image->cols, 0.0f);
    }
    void Set(int r, int c, float magnitude, float angle)
    {
        gradients.magnitude->pixels[r / 2][c / 2] = magnitude;
        gradients.orientation->pixels[r / 2][c / 2] = angle;
    }
};

// The angle whose histogram position falls at bin + frac.
float AngleAtBin(float bin)
{
    return static_cast<float>(2.0 * M_PI * bin / OriBins - M_PI - 0.0001);
}

TEST(SiftGradients, OrientationFollowsAtan2InEveryOctant)
{
    struct Case { float dr, dc; };
    const Case cases[] = {{1, 3},  {3, 1},  {1, -3}, {3, -1}, {-1, 3}, {-3, 1},
                          {-1, -3}, {-3, -1}, {0, 2}, {0, -2}, {2, 0}, {-2, 0}, {5, 5}};
    for (const Case& k : cases) {
        CStoragePools pools;
        // dr = above - below, dc = right - left.
        ImageSt* image = MakeImage(pools, 3, 3, [&](int r, int c) {
            if (r == 0 && c == 1) return k.dr;
            if (r == 1 && c == 2) return k.dc;
            return 0.0f;
        });
        LevelGradients gradients = CreateLevelGradients(3, 3, kPoolImages, pools);
        GradOriImages(image, gradients);
        SCOPED_TRACE(testing::Message() << "dr " << k.dr << " dc " << k.dc);
        EXPECT_NEAR(gradients.Magnitude(1, 1), std::hypot(k.dr, k.dc), 1e-5);
        // Angles are compared around the circle: straight left may come out as -pi.
        const float angle = gradients.Orientation(1, 1);
        EXPECT_NEAR(std::remainder(angle - std::atan2(k.dr, k.dc), 2 * M_PI), 0.0, 0.011);
        EXPECT_GE(angle, -SiftPi);
        EXPECT_LE(angle, SiftPi);
    }
}

TEST(SiftGradients, EveryOddPixelInsideHasItsOwnSample)
{
    struct Case { int rows, cols; };
    const Case cases[] = {{8, 9}, {9, 8}, {27, 27}, {26, 41}};
    for (const Case& k : cases) {
        CStoragePools pools;
        // Central differences of r * r + 3 * c: dr = -4r, dc = 6.
        ImageSt* image = MakeImage(pools, k.rows, k.cols, [](int r, int c) { return float(r * r + 3 * c); });
        LevelGradients gradients = CreateLevelGradients(k.rows, k.cols, kPoolImages, pools);
        GradOriImages(image, gradients);
        for (int r = 1; r < k.rows - 1; r += 2)
            for (int c = 1; c < k.cols - 1; c += 2)
                ASSERT_NEAR(gradients.Magnitude(r, c), std::hypot(4.0f * r, 6.0f), 1e-3)
                    << k.rows << "x" << k.cols << " at " << r << "," << c;
    }
}

TEST(SiftOrientation, SecondPeakCountsFromEightTenthsOfTheFirst)
{
    struct Case { float second; int expected; };
    const Case cases[] = {{85.0f, 2}, {80.5f, 2}, {79.0f, 1}, {0.0f, 1}};
    for (const Case& k : cases) {
        GradientField field(41);
        // Two samples at the same distance from the keypoint, so equal spatial weight.
        field.Set(19, 19, 100.0f, AngleAtBin(5.0f));
        field.Set(21, 21, k.second, AngleAtBin(23.0f));
        float angles[OriBins];
        const int count = AssignOriHist(field.gradients, 20.0, 20.0, 1.7f, 0.8, angles);
        ASSERT_EQ(count, k.expected) << "second peak " << k.second;
        EXPECT_NEAR(angles[0], AngleAtBin(5.0f), 1e-3);
        if (count == 2) {
            EXPECT_NEAR(angles[1], AngleAtBin(23.0f), 1e-3);
        }
    }
}

TEST(SiftOrientation, PeakJustAboveMinusPiWrapsToJustBelowPi)
{
    GradientField field(41);
    // Most weight in bin 0, some in bin 35: the fitted top lies below bin 0.
    field.Set(19, 19, 100.0f, AngleAtBin(35.7f));
    float angles[OriBins];
    ASSERT_EQ(AssignOriHist(field.gradients, 20.0, 20.0, 1.7f, 0.8, angles), 1);
    EXPECT_LT(angles[0], SiftPi);
    EXPECT_GT(angles[0], SiftPi - 2 * SiftPi / OriBins);
}

TEST(SiftDescriptor, BytesOfUnitVectorCappedAtTwoTenths)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> elements;  // index, value; others 0
        std::vector<std::pair<int, int>> bytes;       // index, expected byte
    };
    const Case cases[] = {
        {"zero vector stays zero", {}, {{0, 0}, {64, 0}, {127, 0}}},
        {"single element saturates", {{7, 3.0f}}, {{7, 255}, {8, 0}}},
        {"two equal elements saturate", {{0, 1.0f}, {127, 1.0f}}, {{0, 255}, {127, 255}, {1, 0}}},
        // 10/sqrt(103) is capped to 0.2; after renormalising 1/sqrt(103) becomes 0.375.
        {"a dominant element is capped before renormalising", {{0, 10.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}},
         {{0, 255}, {1, 191}, {4, 0}}},
    };
    for (const Case& k : cases) {
        float vec[DescriptorLength] = {};
        for (auto [i, v] : k.elements)
            vec[i] = v;
        unsigned char bytes[DescriptorLength];
        DescriptorBytes(vec, bytes);
        for (auto [i, b] : k.bytes)
            EXPECT_EQ(bytes[i], b) << k.name << " at " << i;
    }
    // 100 elements of 0.1 each: no cap, 0.1 * 512 = 51.
    float vec[DescriptorLength] = {};
    for (int i = 0; i < 100; ++i)
        vec[i] = 2.0f;
    unsigned char bytes[DescriptorLength];
    DescriptorBytes(vec, bytes);
    EXPECT_EQ(bytes[0], 51);
    EXPECT_EQ(bytes[99], 51);
    EXPECT_EQ(bytes[100], 0);
    // A cap at 0.2 on 20 large and 100 small elements lifts the small ones after renormalising.
    float mixed[DescriptorLength] = {};
    for (int i = 0; i < 20; ++i)
        mixed[i] = 10.0f;
    for (int i = 20; i < 120; ++i)
        mixed[i] = 0.1f;
    DescriptorBytes(mixed, bytes);
    const double large = 0.2, small = 0.1 / std::sqrt(20 * 100.0 + 100 * 0.01);
    const double norm = std::sqrt(20 * large * large + 100 * small * small);
    EXPECT_EQ(bytes[0], static_cast<int>(512 * large / norm));
    EXPECT_EQ(bytes[50], static_cast<int>(512 * small / norm));
}

TEST(SiftDescriptor, GradientsAlongTheKeypointOrientationFillBinZero)
{
    const float angles[] = {0.0f, 1.0f, -2.5f};
    for (float angle : angles) {
        GradientField field(61);
        for (int r = 1; r < 60; r += 2)
            for (int c = 1; c < 60; c += 2)
                field.Set(r, c, 10.0f, angle);
        unsigned char descrip[DescriptorLength];
        MakeKeypointSample(field.gradients, 30.0, 30.0, 1.7f, angle, descrip);
        int inBinZero = 0, elsewhere = 0;
        for (int i = 0; i < DescriptorLength; ++i)
            (i % OriSize == 0 ? inBinZero : elsewhere) += descrip[i];
        EXPECT_GT(inBinZero, 0) << angle;
        EXPECT_EQ(elsewhere, 0) << angle;
        // The central cells weigh more than the corner cells.
        const int centre = (1 * IndexSize + 1) * OriSize, corner = 0;
        EXPECT_GT(descrip[centre], descrip[corner]) << angle;
    }
}

}  // namespace
