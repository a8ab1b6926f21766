/*
 * Tests CScanRandom and HashPoint. Streams from the same seed and purpose must repeat, while a
 * change of either must give other values. Uniform, Integer and Normal must keep their ranges and
 * moments, and HashPoint must scatter neighbouring lattice points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScanRandom.h"

using scangen::CScanRandom;

TEST(ScanRandom, SameSeedAndPurposeRepeatOthersDiffer)
{
    // Over 100 draws, not one value may coincide with the stream of another purpose or another
    // seed.
    CScanRandom a = CScanRandom::Stream(7, 1), b = CScanRandom::Stream(7, 1);
    CScanRandom otherPurpose = CScanRandom::Stream(7, 2), otherSeed = CScanRandom::Stream(8, 1);
    int sameAsOtherPurpose = 0, sameAsOtherSeed = 0;
    for (int i = 0; i < 100; ++i) {
        const auto value = a.Next();
        EXPECT_EQ(value, b.Next());
        sameAsOtherPurpose += value == otherPurpose.Next();
        sameAsOtherSeed += value == otherSeed.Next();
    }
    EXPECT_EQ(sameAsOtherPurpose, 0);
    EXPECT_EQ(sameAsOtherSeed, 0);
}

TEST(ScanRandom, DistributionsKeepTheirRangesAndMoments)
{
    CScanRandom random(42);
    const int n = 20000;
    double sum = 0.0, squares = 0.0;
    bool sawLow = false, sawHigh = false;
    // With 20000 normal draws the mean's spread is about 1/sqrt(20000), roughly 0.007, so the 0.03
    // bound is over four times that.
    for (int i = 0; i < n; ++i) {
        const double u = random.Uniform(-2.0, 3.0);
        EXPECT_GE(u, -2.0);
        EXPECT_LT(u, 3.0);
        const int k = random.Integer(-1, 1);
        ASSERT_GE(k, -1);
        ASSERT_LE(k, 1);
        sawLow |= k == -1, sawHigh |= k == 1;
        const double g = random.Normal();
        ASSERT_TRUE(std::isfinite(g));
        sum += g, squares += g * g;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(squares / n, 1.0, 0.05);
}

TEST(ScanRandom, HashPointSpreadsNeighbouringPoints)
{
    // Neighbouring lattice points must not share their low bits (gradient choice).
    int lowBitsRepeated = 0;
    // Random 4-bit values would match about 4 times in 64 neighbour pairs; fewer than 12 leaves
    // room.
    for (int x = 0; x < 64; ++x)
        lowBitsRepeated += (scangen::HashPoint(x, 0, 5) & 15u) == (scangen::HashPoint(x + 1, 0, 5) & 15u);
    EXPECT_LT(lowBitsRepeated, 12);
    // Swapping the coordinates or changing the third argument must change the hash.
    EXPECT_NE(scangen::HashPoint(3, 4, 5), scangen::HashPoint(4, 3, 5));
    EXPECT_NE(scangen::HashPoint(3, 4, 5), scangen::HashPoint(3, 4, 6));
}
