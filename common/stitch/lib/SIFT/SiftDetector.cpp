/*
 * Finds scale-space extrema and builds their keypoints. A blurred base image, doubled or not
 * according to skipLevels, is turned by BuildLevels into a chain of difference-of-Gaussian levels,
 * with gradient images taken from each level's blurred copy. FindMaxMin searches every level that
 * has levels on both sides, in row bands across threads. It confirms candidates against the
 * neighbouring levels and the edge test, refines them in InterpKeyPoint, and links them into
 * m_keys on the calling thread. m_skipLevels, set by the public entry points, decides the first
 * level kept and how level positions map back to the input image.
 */
#include "SiftDetector.h"

#include "EngineThreads.h"
#include "SiftDescriptor.h"
#include "SiftExtrema.h"
#include "SiftFit.h"
#include "SiftTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kBorder = 12;      // extrema closer to the edge than this are not sought
constexpr int kMinLevelSize = 26;
constexpr float kInitialSigma = 1.7f;
// Size ratio between neighbouring levels, used both for levelScale and for the sub-level scale
// offset.
constexpr float kLevelStep = 1.5f;

float Pow(double base, double exponent) { return static_cast<float>(std::pow(base, exponent)); }

// A level pixel covers levelScale base pixels, centre on centre; a doubled base puts
// its even pixels on the image's pixels, so it maps by a factor alone.
double ImagePosition(double levelPosition, double levelScale, double baseToImage)
{
    // Example: base pixel 10 at level 0 of a doubled base gives 0.5 * (10.5 - 0.5) = 5; at level
    // 1, scale 1.5, it gives 0.5 * (15.75 - 0.5) = 7.625.
    return baseToImage * (levelScale * (levelPosition + 0.5) - 0.5);
}
}  // namespace

KeypointSt* CSiftDetector::GetKeypoints(const ImageSt* image, int skipLevels)
{
    m_skipLevels = skipLevels;
    const int initialKernel = ExtraKeypoints ? 1 : 2;
    ImageSt* base;
    // Below 2 the search starts on a doubled image; otherwise the input is blurred into a
    // same-size copy and is not changed.
    if (skipLevels < 2) {
        base = DoubleSize(image, kPoolImages, m_pools);
        m_blur.GaussianBlur(base, initialKernel);
    } else {
        base = CreateImage(image->rows, image->cols, kPoolImages, m_pools);
        m_blur.GaussianBlur(image, base, initialKernel);
    }
    return Search(base);
}

KeypointSt* CSiftDetector::GetKeypointsInPlace(ImageSt* image, int skipLevels)
{
    // Doubling needs a new image anyway, so the copying path is taken.
    if (skipLevels < 2)
        return GetKeypoints(image, skipLevels);
    // The caller's image is blurred in place and becomes the base; when level 0 is kept,
    // BuildLevels subtracts its blur from it, so it ends up holding that difference.
    m_skipLevels = skipLevels;
    m_blur.GaussianBlur(image, ExtraKeypoints ? 1 : 2);
    return Search(image);
}

KeypointSt* CSiftDetector::Search(ImageSt* base)
{
    // Called before the threaded work, which calls it too; its result is not kept here.
    GetSiftTables();
    // Example: skipLevels 1 keeps levels from 1 up, and skipLevels 3, with no doubling, also keeps
    // levels from 1 up.
    m_minLevel = m_skipLevels < 2 ? m_skipLevels : m_skipLevels - 2;
    m_keys = nullptr;
    m_pools.RecycleStoragePool(kPoolScratch);
    BuildLevels(base);
    FindMaxMin();
    return m_keys;
}

void CSiftDetector::ReleaseScratch()
{
    m_pools.FreeStoragePool(kPoolScratch);
}

void CSiftDetector::BuildLevels(ImageSt* current)
{
    // Levels below m_minLevel keep null entries.
    std::fill(m_dogs, m_dogs + MaxLevels, nullptr);
    std::fill(m_gradients, m_gradients + MaxLevels, LevelGradients());
    int level = 0;
    // Stops once either side is kMinLevelSize pixels or fewer, or MaxLevels levels exist.
    while (current->rows > kMinLevelSize && current->cols > kMinLevelSize && level < MaxLevels) {
        // Needed only until the next level is made from it: the levels share one image.
        ImageSt* blurred = CreateImage(current->rows, current->cols, kPoolScratch, m_pools);
        m_blur.GaussianBlur(current, blurred, ExtraKeypoints ? 0 : 1);
        if (level >= m_minLevel) {
            const std::size_t cols = current->cols;
            // Walks rows * cols floats from the first row, so it relies on the rows being stored
            // end to end; current becomes its own difference of Gaussians.
            float* difference = current->pixels[0];
            const float* smoother = blurred->pixels[0];
            ParallelRanges(current->rows, kRowGrain, [&](int begin, int end) {
                for (std::size_t i = begin * cols; i < end * cols; ++i)
                    difference[i] -= smoother[i];
            });
            m_dogs[level] = current;
            m_gradients[level] = CreateLevelGradients(current->rows, current->cols, kPoolImages, m_pools);
            GradOriImages(blurred, m_gradients[level]);
        }
        // The next level is reduced from blurred before the scratch pool holding blurred is
        // recycled.
        current = ReduceSize(blurred, kPoolImages, m_pools);
        m_pools.RecycleStoragePool(kPoolScratch);
        ++level;
    }
    m_levels = level;
}

// Rows of every level are searched in bands on the run's threads; each band keeps its
// keypoints in the order found, and the bands join in the order of a serial search.
void CSiftDetector::FindMaxMin()
{
    struct Band {
        int level, row0, row1;
    };
    std::vector<Band> bands;
    // Only levels with a kept level below and one above are searched.
    for (int level = m_minLevel + 1; level < m_levels - 1; ++level) {
        const int rows = m_dogs[level]->rows - 2 * kBorder;
        const int count = std::max(1, std::min(rows / kRowGrain, 4 * EngineThreads()));
        for (int b = 0; b < count && rows > 0; ++b)
            bands.push_back({level, kBorder + rows * b / count, kBorder + rows * (b + 1) / count});
    }
    std::vector<std::vector<FoundKeypoint>> found(bands.size());
    ParallelFor(static_cast<int>(bands.size()), [&](int b) {
        const Band& band = bands[b];
        const ImageSt* dog = m_dogs[band.level];
        // A loose first test; InterpKeyPoint applies PeakThresh itself to the refined peak.
        const float preThreshold = static_cast<float>(0.8 * PeakThresh);
        // Past the level's own neighbourhood, the levels below and above and the edge.
        const auto confirm = [&](int r, int c) {
            const float value = dog->pixels[r][c];
            // These are the matching pixels in the finer level below and the coarser level above:
            // r = 20 gives 30 below and 13 above.
            if (LocalMaxMin(value, m_dogs[band.level - 1], (3 * r + 1) / 2, (3 * c + 1) / 2) &&
                LocalMaxMin(value, m_dogs[band.level + 1], 2 * r / 3, 2 * c / 3) && NotOnEdge(dog, r, c))
                InterpKeyPoint(band.level, r, c, found[b]);
        };
        const int colEnd = dog->cols - kBorder;
        for (int r = band.row0; r < band.row1; ++r) {
            int c = kBorder;
            for (; c + 4 <= colEnd; c += 4) {
                // Bit k of lanes is set when column c + k passes; the loop ends once no higher bit
                // is left.
                const unsigned lanes = StrongLocalExtremaOfFour(dog, r, c, preThreshold);
                for (int k = 0; lanes >> k != 0; ++k)
                    if ((lanes >> k) & 1u)
                        confirm(r, c + k);
            }
            for (; c < colEnd; ++c)
                if (StrongLocalExtremum(dog, r, c, preThreshold))
                    confirm(r, c);
        }
    });
    // Bands are visited in level and row order; since MakeKeypoint prepends, m_keys ends up in the
    // reverse of that order.
    for (const std::vector<FoundKeypoint>& keys : found)
        for (const FoundKeypoint& key : keys)
            MakeKeypoint(key);
}

// An absolute bound on the smaller curvature, not the usual ratio test.
bool CSiftDetector::NotOnEdge(const ImageSt* dog, int r, int c) const
{
    float** p = dog->pixels;
    const float centre = p[r][c];
    const float drr = p[r - 1][c] - 2.0f * centre + p[r + 1][c];
    const float dcc = p[r][c - 1] - 2.0f * centre + p[r][c + 1];
    const float drc = (p[r + 1][c + 1] - p[r + 1][c - 1] - p[r - 1][c + 1] + p[r - 1][c - 1]) / 4.0f;
    const float m = 0.5f * (drr + dcc);
    // Never negative in exact arithmetic; rounding must not turn a round blob into NaN.
    const float radicand = std::max(0.0f, m * m - (drr * dcc - drc * drc));
    const float s = static_cast<float>(std::sqrt(static_cast<double>(radicand)));
    // m + s and m - s are the two principal curvatures; the one of smaller size must exceed
    // EdgeThresh.
    return std::min(std::fabs(m + s), std::fabs(m - s)) > EdgeThresh;
}

void CSiftDetector::InterpKeyPoint(int level, int r, int c, std::vector<FoundKeypoint>& found) const
{
    float offset[3], peak;
    if (!FitQuadratic(m_dogs[level - 1], m_dogs[level], m_dogs[level + 1], r, c, offset, &peak))
        return;
    // offset holds scale, row and column, in that order; a fit that moves more than 1.5 in any of
    // them, or a weak peak, is dropped.
    if (std::fabs(offset[0]) > 1.5f || std::fabs(offset[1]) > 1.5f || std::fabs(offset[2]) > 1.5f ||
        std::fabs(peak) < PeakThresh)
        return;
    const double row = r + static_cast<double>(offset[1]), col = c + static_cast<double>(offset[2]);
    // Example: offset[0] = 0.5 gives 1.7 * sqrt(1.5), about 2.08.
    const float sigma = kInitialSigma * Pow(kLevelStep, offset[0]);

    float angles[OriBins];
    const int count = AssignOriHist(m_gradients[level], row, col, sigma, OriHistThresh, angles);
    // One keypoint is made per orientation peak, all at the same position; found belongs to this
    // band alone.
    for (int i = 0; i < count; ++i) {
        found.emplace_back();
        FoundKeypoint& key = found.back();
        const double levelScale = std::pow(static_cast<double>(kLevelStep), level);
        const double baseToImage = m_skipLevels < 2 ? 0.5 : 1.0;
        key.row = ImagePosition(row, levelScale, baseToImage);
        key.col = ImagePosition(col, levelScale, baseToImage);
        // Example: level 2 of a doubled base with sigma 1.7 gives 2.25 * 0.5 * 1.7 = 1.9125.
        key.scale = levelScale * baseToImage * sigma;
        key.ori = angles[i];
        key.peak = peak;
        MakeKeypointSample(m_gradients[level], row, col, sigma, angles[i], key.descrip);
    }
}

void CSiftDetector::MakeKeypoint(const FoundKeypoint& found)
{
    KeypointSt* key = m_pools.New<KeypointSt>(kPoolKeypoints);
    // Zeroes every field not set below.
    std::memset(key, 0, sizeof *key);
    key->row = found.row;
    key->col = found.col;
    key->scale = found.scale;
    key->ori = found.ori;
    key->peak = found.peak;
    key->descrip = m_pools.New<unsigned char>(kPoolKeypoints, DescriptorLength);
    std::memcpy(key->descrip, found.descrip, DescriptorLength);
    key->next = m_keys;
    m_keys = key;
}
