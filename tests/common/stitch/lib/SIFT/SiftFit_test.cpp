#include "SiftFit.h"
#include "SiftTestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sift_test::MakeImage;

// A paraboloid with its top at (20.3, 20.2) in the middle level; the levels below and
// above are flat at the given value.
struct Levels {
    CStoragePools pools;
    ImageSt* previous;
    ImageSt* current;
    ImageSt* next;
    explicit Levels(float neighbourValue)
    {
        current = MakeImage(pools, 41, 41, [](int r, int c) {
            return 10.0f - 0.5f * ((r - 20.3f) * (r - 20.3f) + (c - 20.2f) * (c - 20.2f));
        });
        previous = MakeImage(pools, 62, 62, [=](int, int) { return neighbourValue; });
        next = MakeImage(pools, 27, 27, [=](int, int) { return neighbourValue; });
    }
};

TEST(SiftFit, FindsTheTopOfAQuadraticPeak)
{
    Levels levels(5.0f);
    float offset[3], peak;
    ASSERT_TRUE(FitQuadratic(levels.previous, levels.current, levels.next, 20, 20, offset, &peak));
    EXPECT_NEAR(offset[0], 0.0f, 1e-5f);
    EXPECT_NEAR(offset[1], 0.3f, 1e-4f);
    EXPECT_NEAR(offset[2], 0.2f, 1e-4f);
    EXPECT_NEAR(peak, 10.0f, 1e-4f);
}

TEST(SiftFit, FlatAcrossLevelsIsSingularAndGivesNoPosition)
{
    // The neighbouring levels equal the centre sample: no curvature across levels.
    Levels probe(0.0f);
    Levels levels(probe.current->pixels[20][20]);
    float offset[3], peak;
    EXPECT_FALSE(FitQuadratic(levels.previous, levels.current, levels.next, 20, 20, offset, &peak));
}

}  // namespace
