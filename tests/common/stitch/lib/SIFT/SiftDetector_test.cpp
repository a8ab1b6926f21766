/*
 * Runs CSiftDetector end to end on synthetic pictures. Each check builds an image in a fresh
 * CStoragePools through MakeImage, calls GetKeypoints with a skip-levels count, and walks the
 * returned singly linked list through ToVector. Levels() is read only after GetKeypoints, since it
 * reports the levels that call built. The checks cover sub-pixel position and sign on a blob,
 * which sizes give no keypoints, the caller's image staying as it was, bounded scratch use, exact
 * invariance under a shift on the level grid, list order, results that do not depend on the thread
 * count, long strips, and concurrent runs.
 */
#include "SiftDetector.h"
#include "EngineThreads.h"
#include "SiftTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using sift_test::Blob;
using sift_test::MakeImage;
using sift_test::Texture;

// Follows next pointers from the head, so a nullptr head gives an empty vector. List order is
// kept, which lets later checks compare runs index by index.
std::vector<KeypointSt*> ToVector(KeypointSt* list)
{
    std::vector<KeypointSt*> keys;
    for (; list != nullptr; list = list->next)
        keys.push_back(list);
    return keys;
}

TEST(SiftDetector, BlobGivesKeypointsAtItsCentre)
{
    struct Case { int skipLevels; double contrast; double tolerance; };
    // A doubled base image must not shift positions (its even pixels are the image's).
    const Case cases[] = {{2, 150.0, 0.1}, {2, -150.0, 0.1}, {0, 150.0, 0.1}, {0, -150.0, 0.1}, {1, 150.0, 0.1}};
    // Each case runs on its own pools and detector, so nothing carries over between the skip-level
    // and contrast variants. A negative contrast makes a dark blob on the 60 background.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "skipLevels " << k.skipLevels << " contrast " << k.contrast);
        CStoragePools pools;
        CSiftDetector detector(pools);
        // The centre lies off the pixel grid, and the tolerance is 0.1. The nearest pixel, (60,
        // 71), is hypot(0.3, 0.4) = 0.5 away, so a key can only count as at the centre if its
        // position was refined below one pixel.
        const double row = 60.3, col = 70.6;
        ImageSt* image = MakeImage(pools, 128, 138, [&](int r, int c) {
            return Blob(r, c, row, col, 2.5, static_cast<float>(k.contrast));
        });
        const std::vector<KeypointSt*> keys = ToVector(detector.GetKeypoints(image, k.skipLevels));
        int atCentre = 0;
        for (const KeypointSt* key : keys) {
            // Keypoints elsewhere in the picture are not checked; only those that land on the blob
            // are.
            if (std::hypot(key->row - row, key->col - col) > k.tolerance)
                continue;
            ++atCentre;
            // For a dark blob (contrast -150) the peak must be negative, so that peak times
            // contrast stays positive.
            EXPECT_GT(key->peak * k.contrast, 0.0) << "peak sign follows the blob";
            // Orientation is in the half-open range [-pi, pi).
            EXPECT_GE(key->ori, -M_PI);
            EXPECT_LT(key->ori, M_PI);
            // For a blob of sigma 2.5, the scale must fall strictly between 1 and 6.
            EXPECT_GT(key->scale, 1.0);
            EXPECT_LT(key->scale, 6.0);
        }
        // At least one key must sit at the centre; more than one may land there.
        EXPECT_GE(atCentre, 1);
    }
}

TEST(SiftDetector, FlatAndTooSmallImagesGiveNoKeypoints)
{
    // levels is the expected Levels() count. Each level is two thirds of the one before, rounded
    // down, and a level counts only while its smaller side is at least 27. For example, 41 gives
    // 41 -> 27, so 2 levels, while 26 on either side gives 0.
    struct Case { int rows, cols, skipLevels; bool textured; int levels; };
    const Case cases[] = {
        {100, 100, 2, false, 4},  // flat: nothing passes the contrast pre-test
        {26, 200, 2, true, 0},    {200, 26, 2, true, 0},
        {27, 27, 2, true, 1},     {40, 40, 2, true, 1},
        {41, 41, 2, true, 2},     {61, 61, 2, true, 2},  // 61 -> 40 -> 26
        {30, 30, 0, true, 2},     // doubled to 58: 58 -> 38
    };
    // Even textured images with one or two levels give no keypoints in these cases. The flat
    // 100x100 image builds 100 -> 66 -> 44 -> 29, so 4 levels, and still finds nothing.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << "x" << k.cols << " skip " << k.skipLevels);
        CStoragePools pools;
        CSiftDetector detector(pools);
        ImageSt* image = MakeImage(pools, k.rows, k.cols, [&](int r, int c) {
            return k.textured ? Texture(r, c) : 128.0f;
        });
        // Finding no keypoints returns a null head, yet Levels() still reports how many levels
        // were built.
        EXPECT_EQ(detector.GetKeypoints(image, k.skipLevels), nullptr);
        EXPECT_EQ(detector.Levels(), k.levels);
    }
}

// 62 -> 41 -> 27 gives three levels, the fewest among these checks that yields keypoints. The blob
// is centred exactly on pixel (31, 31).
TEST(SiftDetector, SixtyTwoPixelsGiveThreeLevelsAndASearchableLevel)
{
    CStoragePools pools;
    CSiftDetector detector(pools);
    ImageSt* image = MakeImage(pools, 62, 62, [](int r, int c) { return Blob(r, c, 31.0, 31.0, 2.5, 150.0f); });
    const std::vector<KeypointSt*> keys = ToVector(detector.GetKeypoints(image, 2));
    EXPECT_EQ(detector.Levels(), 3);
    int atCentre = 0;
    for (const KeypointSt* key : keys)
        atCentre += std::hypot(key->row - 31.0, key->col - 31.0) < 0.1;
    EXPECT_GE(atCentre, 1);
}

TEST(SiftDetector, CallerImageIsLeftUnchanged)
{
    CStoragePools pools;
    CSiftDetector detector(pools);
    ImageSt* image = MakeImage(pools, 90, 90, [](int r, int c) { return Texture(r, c); });
    // Snapshots the pixels as one run of 90*90 floats starting at pixels[0], the layout
    // MakeImage's image has here.
    std::vector<float> before(image->pixels[0], image->pixels[0] + 90 * 90);
    // Both paths run on the same image: skip 2, and skip 0, which doubles the base.
    for (int skip : {2, 0})
        detector.GetKeypoints(image, skip);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image->pixels[0]));
}

// The caller's image may lie in the scratch pool, which then carries each level's blurred
// image in turn: the keypoints are those of an image kept apart, and the blurred levels
// never pile up there.
TEST(SiftDetector, ImageInTheScratchPoolGivesTheSameKeypointsInOneImageOfScratch)
{
    const int size = 300;
    for (int skip : {2, 0}) {
        SCOPED_TRACE(testing::Message() << "skipLevels " << skip);
        CStoragePools apartPools, scratchPools;
        CSiftDetector apart(apartPools), scratch(scratchPools);
        ImageSt* kept = MakeImage(apartPools, size, size, [](int r, int c) { return Texture(r, c); });
        // The second copy is created directly in kPoolScratch, the pool the detector works in, and
        // then given identical pixels.
        ImageSt* inScratch = CreateImage(size, size, kPoolScratch, scratchPools);
        std::memcpy(inScratch->pixels[0], kept->pixels[0], sizeof(float) * size * size);
        const std::vector<KeypointSt*> a = ToVector(apart.GetKeypoints(kept, skip));
        const std::vector<KeypointSt*> b = ToVector(scratch.GetKeypoints(inScratch, skip));
        // More than 10 keypoints are required, so that the element-wise comparison covers real
        // output.
        ASSERT_GT(a.size(), 10u);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->row, b[i]->row);
            EXPECT_EQ(a[i]->col, b[i]->col);
            EXPECT_EQ(a[i]->scale, b[i]->scale);
            // Descriptors must match byte for byte, not just in position and scale.
            EXPECT_EQ(std::memcmp(a[i]->descrip, b[i]->descrip, DescriptorLength), 0);
        }
        // One blurred image of the base level's size, and the caller's image beside it
        // when the base doubles it; each with its row pointers and a small block's slack.
        const auto bytes = [](std::size_t side) { return side * side * sizeof(float) + side * sizeof(float*) + 65536; };
        // For size 300, skip 0 or 1 doubles the base to 2*300-2 = 598 per side, so the bound
        // allows 598*598 floats plus the caller's 300*300 image. Skip 2 allows only one 300*300
        // image.
        const std::size_t bound = skip < 2 ? bytes(2 * size - 2) + bytes(size) : bytes(size);
        // Bytes held by the scratch pool after the run must stay within that bound.
        EXPECT_LE(scratchPools.PoolBytes(kPoolScratch), bound);
    }
}

// Shifting the picture by 162 pixels moves every level below the fifth by whole level
// pixels (162, 108, 72, 48, 32), with even shifts wherever gradients are taken, so
// keypoints up to the fourth level must come out identical, only moved.
TEST(SiftDetector, CropShiftedByTheLevelGridGivesIdenticalDescriptors)
{
    // Second's pixel (r, c) is first's (r+162, c+162), so a key at (R, C) in first should appear
    // at (R-162, C-162) in second.
    const int size = 400, shift = 162;
    CStoragePools pools;
    CSiftDetector detector(pools);
    ImageSt* first = MakeImage(pools, size, size, [](int r, int c) { return Texture(r, c); });
    ImageSt* second = MakeImage(pools, size, size, [&](int r, int c) { return Texture(r + shift, c + shift); });
    const std::vector<KeypointSt*> a = ToVector(detector.GetKeypoints(first, 2));
    const std::vector<KeypointSt*> b = ToVector(detector.GetKeypoints(second, 2));

    int compared = 0;
    for (const KeypointSt* key : a) {
        // Fourth level at most; far enough from both crops' edges for blur and window.
        if (key->scale >= 4.68)
            continue;
        // The margin grows with scale: for example, scale 2 needs 42 pixels clear of each crop's
        // edges.
        const double margin = 16.0 * key->scale + 10.0;
        // Keys in first above shift+margin would fall near or outside second's top-left edge, so
        // they are skipped, and likewise near first's own far edges.
        if (key->row < shift + margin || key->col < shift + margin || key->row > size - margin ||
            key->col > size - margin)
            continue;
        ++compared;
        bool found = false;
        for (const KeypointSt* other : b) {
            // Position must match to 1e-9 and orientation exactly, which tells apart several keys
            // at one spot that differ only by orientation.
            if (std::fabs(other->row - (key->row - shift)) < 1e-9 && std::fabs(other->col - (key->col - shift)) < 1e-9 &&
                other->ori == key->ori) {
                found = true;
                EXPECT_EQ(other->scale, key->scale);
                EXPECT_EQ(other->peak, key->peak);
                EXPECT_EQ(std::memcmp(other->descrip, key->descrip, DescriptorLength), 0)
                    << "at " << key->row << "," << key->col;
                break;
            }
        }
        EXPECT_TRUE(found) << "no shifted twin for " << key->row << "," << key->col;
    }
    // More than 100 keys must pass the filters, so the comparison is not vacuous.
    EXPECT_GT(compared, 100);
}

TEST(SiftDetector, KeypointsLieInsideTheImageAndListRunsNewestFirst)
{
    CStoragePools pools;
    CSiftDetector detector(pools);
    ImageSt* image = MakeImage(pools, 150, 170, [](int r, int c) { return Texture(r, c, 7); });
    const std::vector<KeypointSt*> keys = ToVector(detector.GetKeypoints(image, 2));
    ASSERT_GT(keys.size(), 20u);
    // Positions lie strictly inside (0, rows-1) and (0, cols-1), here (0, 149) and (0, 169).
    for (const KeypointSt* key : keys) {
        EXPECT_GT(key->row, 0.0);
        EXPECT_GT(key->col, 0.0);
        EXPECT_LT(key->row, 149.0);
        EXPECT_LT(key->col, 169.0);
    }
    // Keypoints are made level by level, finer first, and each goes to the front:
    // the smallest scales come last.
    const double tailScale = keys.back()->scale, headScale = keys.front()->scale;
    // The head holds a coarser scale than the tail, which matches pushing each new key onto the
    // front while going finer to coarser.
    EXPECT_LT(tailScale, headScale);
}

// Levels are blurred and searched in bands of rows on every thread: the keypoints,
// their order and their descriptors are the serial search's, whatever the count.
TEST(SiftDetector, AnyThreadCountFindsTheSameKeypointsInTheSameOrder)
{
    // Copies each keypoint's fields, descriptor included, because the keypoints live in pools that
    // are destroyed when detect returns.
    struct Found {
        double row, col, scale, ori, peak;
        std::vector<unsigned char> descrip;
        // Exact equality on doubles: parallel runs must reproduce the serial values bit for bit.
        bool operator==(const Found& o) const
        {
            return row == o.row && col == o.col && scale == o.scale && ori == o.ori && peak == o.peak &&
                   descrip == o.descrip;
        }
    };
    const auto detect = [](int threads, int skipLevels) {
        // The scope object lives for the whole detection and is built with threads as its count.
        const CEngineThreadsScope scope(threads);
        CStoragePools pools;
        CSiftDetector detector(pools);
        ImageSt* image = MakeImage(pools, 420, 300, [](int r, int c) { return Texture(r, c, 11); });
        std::vector<Found> found;
        for (const KeypointSt* key : ToVector(detector.GetKeypoints(image, skipLevels)))
            found.push_back({key->row, key->col, key->scale, key->ori, key->peak,
                             std::vector<unsigned char>(key->descrip, key->descrip + DescriptorLength)});
        return found;
    };
    for (int skipLevels : {1, 2}) {
        // The one-thread run is the baseline for 2, 5 and 8 threads, at skip levels 1 and 2.
        const std::vector<Found> serial = detect(1, skipLevels);
        ASSERT_GT(serial.size(), 100u);
        for (int threads : {2, 5, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, skipLevels " << skipLevels);
            const std::vector<Found> parallel = detect(threads, skipLevels);
            ASSERT_EQ(parallel.size(), serial.size());
            for (std::size_t i = 0; i < serial.size(); ++i)
                ASSERT_TRUE(parallel[i] == serial[i]) << "keypoint " << i;
        }
    }
}

TEST(SiftDetector, LongStripIsHandledWhole)
{
    CStoragePools pools;
    CSiftDetector detector(pools);
    // A 100x5000 strip, far wider than tall.
    ImageSt* strip = MakeImage(pools, 100, 5000, [](int r, int c) { return Texture(r, c, 3); });
    const std::vector<KeypointSt*> keys = ToVector(detector.GetKeypoints(strip, 2));
    EXPECT_GT(keys.size(), 50u);
    double rightmost = 0.0;
    for (const KeypointSt* key : keys) {
        ASSERT_LT(key->col, 5000.0);
        rightmost = std::max(rightmost, key->col);
    }
    // A key beyond column 4000 shows that the search reaches the strip's far end.
    EXPECT_GT(rightmost, 4000.0) << "the far end of the strip is searched too";
}

TEST(SiftDetector, RunsInSeparateContextsDoNotDisturbEachOther)
{
    // Each run owns its pools and detector. Seed 2 selects skip 0 (doubled base) and seed 3
    // selects skip 2, so the two threads take different paths.
    auto detect = [](std::uint32_t seed, std::vector<std::vector<unsigned char>>* out) {
        CStoragePools pools;
        CSiftDetector detector(pools);
        ImageSt* image = MakeImage(pools, 160, 160, [seed](int r, int c) { return Texture(r, c, seed); });
        for (KeypointSt* key = detector.GetKeypoints(image, seed % 2 == 0 ? 0 : 2); key; key = key->next)
            out->emplace_back(key->descrip, key->descrip + DescriptorLength);
    };
    std::vector<std::vector<unsigned char>> aloneA, aloneB, togetherA, togetherB;
    detect(2, &aloneA);
    detect(3, &aloneB);
    // Runs the same two seeds at once on two threads, to be compared with the runs made alone.
    std::thread first(detect, 2, &togetherA);
    std::thread second(detect, 3, &togetherB);
    first.join();
    second.join();
    // A non-empty baseline keeps the equality checks from passing trivially.
    ASSERT_FALSE(aloneA.empty());
    EXPECT_EQ(togetherA, aloneA);
    EXPECT_EQ(togetherB, aloneB);
}

}  // namespace
