/*
 * Checks StrongLocalExtremum and its four-at-once form StrongLocalExtremaOfFour against Reference,
 * a direct scan of the 3x3 neighbourhood. Hand-made 3x9 images cover peaks, troughs, weak samples,
 * plateaus and mixed signs, and read the centre from each of the four lanes. Random levels with
 * few distinct values then compare every sample three ways. In the lane mask, bit k stands for
 * column first+k.
 */
#include "SiftExtrema.h"
#include "SiftTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using sift_test::HashUnit;
using sift_test::MakeImage;

// The definition itself: the sample's size passes the threshold and no neighbour lies
// beyond it on its own side of zero.
bool Reference(const ImageSt* dog, int row, int col, float threshold)
{
    const float value = dog->pixels[row][col];
    // low and high start at the centre itself, so a plateau of equal values still counts as an
    // extremum: ties do not disqualify.
    float low = value, high = value;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c) {
            low = std::min(low, dog->pixels[r][c]);
            high = std::max(high, dog->pixels[r][c]);
        }
    // The sign picks the rule: a positive sample must be the neighbourhood's maximum, zero or
    // negative its minimum. For example, -3 among neighbours of 4 gives low == -3 and |-3| > 2, so
    // true.
    return std::fabs(value) > threshold && (value > 0.0f ? high == value : low == value);
}

TEST(SiftExtrema, HandMadeNeighbourhoodsAreJudgedAsTheDefinitionSays)
{
    struct Case {
        const char* name;
        // last sits at (2, 5), diagonally below and right of the centre.
        float centre, neighbour, last;  // the last neighbour read differs from the rest
        float threshold;
        bool extremum;
    };
    const Case cases[] = {
        {"peak", 5.0f, 1.0f, 1.0f, 2.0f, true},
        {"trough", -5.0f, -1.0f, -1.0f, 2.0f, true},
        {"peak too weak", 1.5f, 1.0f, 1.0f, 2.0f, false},
        {"trough too weak", -2.0f, -1.0f, -1.0f, 2.0f, false},
        {"plateau of peaks", 5.0f, 5.0f, 5.0f, 2.0f, true},
        {"plateau of troughs", -5.0f, -5.0f, -5.0f, 2.0f, true},
        {"one neighbour higher", 5.0f, 1.0f, 5.5f, 2.0f, false},
        {"one neighbour lower", -5.0f, -1.0f, -5.5f, 2.0f, false},
        {"positive under a negative's rule", 5.0f, 6.0f, 6.0f, 2.0f, false},
        {"negative lower than all", -3.0f, 4.0f, 4.0f, 2.0f, true},
        {"positive higher than negatives", 3.0f, -4.0f, -4.0f, 2.0f, true},
    };
    for (const Case& t : cases) {
        // Wide enough for the centre to stand in each of the four lanes.
        CStoragePools pools;
        // A centre at column 4 of 9 columns leaves room for every lane start from 1 to 4, with its
        // neighbours up to column 8.
        ImageSt* dog = MakeImage(pools, 3, 9, [&](int r, int c) {
            if (r == 1 && c == 4)
                return t.centre;
            return r == 2 && c == 5 ? t.last : t.neighbour;
        });
        EXPECT_EQ(StrongLocalExtremum(dog, 1, 4, t.threshold), t.extremum) << t.name;
        EXPECT_EQ(Reference(dog, 1, 4, t.threshold), t.extremum) << t.name;
        // With lanes starting at column first, the centre at column 4 is lane 4-first: bit 3 when
        // first is 1, bit 0 when first is 4.
        for (int first = 1; first <= 4; ++first) {
            const unsigned lanes = StrongLocalExtremaOfFour(dog, 1, first, t.threshold);
            EXPECT_EQ((lanes >> (4 - first)) & 1u, t.extremum ? 1u : 0u) << t.name << " from column " << first;
        }
    }
}

TEST(SiftExtrema, FourAtOnceAgreeWithOneAtATimeOnRandomLevels)
{
    // Few distinct values of both signs: ties and plateaus are common.
    const int levels[] = {3, 5, 40};
    for (int distinct : levels) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            CStoragePools pools;
            const int rows = 40, cols = 45;
            ImageSt* dog = MakeImage(pools, rows, cols, [&](int r, int c) {
                // HashUnit in [0, 1] is scaled and truncated, then shifted by distinct/2. With 3
                // distinct values this gives -1 to 2, so both signs and many ties appear.
                return static_cast<float>(static_cast<int>(HashUnit(r, c, seed) * distinct) - distinct / 2);
            });
            // A threshold of 0.5 rules out zero samples while keeping every nonzero integer.
            const float threshold = 0.5f;
            int extrema = 0;
            for (int r = 1; r < rows - 1; ++r) {
                // c+4 < cols keeps lanes c to c+3 and their right neighbour c+4 inside the image.
                for (int c = 1; c + 4 < cols; ++c) {
                    const unsigned lanes = StrongLocalExtremaOfFour(dog, r, c, threshold);
                    for (int k = 0; k < 4; ++k) {
                        const bool expected = Reference(dog, r, c + k, threshold);
                        ASSERT_EQ(StrongLocalExtremum(dog, r, c + k, threshold), expected) << r << "," << c + k;
                        ASSERT_EQ(((lanes >> k) & 1u) != 0, expected) << r << "," << c << " lane " << k;
                        // Counts only lane 0, so each column is counted once even though
                        // successive lane groups overlap.
                        extrema += expected && k == 0 ? 1 : 0;
                    }
                }
            }
            // The levels hold both kinds of sample.
            EXPECT_GT(extrema, 0) << distinct << " values, seed " << seed;
        }
    }
}

}  // namespace
