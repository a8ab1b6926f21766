/*
 * Turns scans into keypoints one at a time, then matches all of them together. Each detection
 * stores the image's keypoint list head and its full-size factor, and recycles the pyramid pool
 * for the next scan; it works either from float pixels averaged into a new gray image or from a
 * gray scan used in place. Match must follow the last detection: it frees that pool, chains every
 * list into one and builds a k-d tree. It then searches the k nearest neighbours of every keypoint
 * in parallel, keeps those passing the distance-ratio test, and counts and lists them per ordered
 * image pair.
 */
#include "SIFTMatchRun.h"

#include "EngineLog.h"
#include "EngineThreads.h"
#include "LogTime.h"
#include "SIFTMatchDump.h"
#include "ScanGray.h"

#include <algorithm>
#include <cstdio>

// Shapes the outputs before any detection, n interest-point matrices and n by n match arrays, so a
// cancel or a run without keypoints still returns outputs of the right size.
void ResetMatchOutputs(int nImages, InterestPointList& interestPoints, MatchArrayList& matchArray,
                       CMatrix<int>& matchCount)
{
    interestPoints.assign(nImages, CMatrix<float>());
    matchArray.assign(nImages, std::vector<CMatrix<int>>(nImages));
    matchCount.Create(nImages, nImages);
}

// The tree and the detector draw storage from this run's pools. Every head starts null and every
// factor at 1, so an image never detected reads as one without keypoints.
CSIFTMatchRun::CSIFTMatchRun(const SIFTMatchSettings& settings, int nImages)
    : m_settings(settings),
      m_nImages(nImages),
      m_tree(m_pools),
      m_detector(m_pools),
      m_heads(nImages, nullptr),
      m_factors(nImages, 1.0f)
{
}

void CSIFTMatchRun::AddImage(int image, const ZMR::CImage<float>& pixels, float fullSizeFactor)
{
    DetectImage(image, pixels, fullSizeFactor);
    DumpImage(image);
}

// Only valid before Match: ChainKeypoints links each image's last keypoint to the next image's
// first, so a dump after it would run on through every later image.
void CSIFTMatchRun::DumpImage(int image) const
{
    if (m_settings.dumpDescriptors)
        DumpDescriptors(m_settings.resultsDir, image, m_heads[image]);
}

namespace {

// The mean of each pixel's bands, as the detector takes the scan; with `kept`, also
// the bands averaged over blocks of block x block pixels into bytes. One pass reads
// the scan: a block's rows are worked together, each row's block sums right after
// its gray values, while the row is still near.
void GrayOfScan(const ZMR::CImage<float>& pixels, ImageSt* gray, GrayScan* kept, int block)
{
    const int rows = pixels.nRows(), cols = pixels.nCols(), bands = pixels.nBands();
    const int keptCols = kept ? kept->cols : 0;
    // Turns a block's sum over every pixel and band into their mean: with block 2 and 3 bands, 12
    // summed values are scaled by 1/12.
    const float scale = 1.0f / static_cast<float>(block * block * bands);
    // Rounded up so a partial last block is still grayed: 1001 rows at block 2 give 501 block
    // rows, the last holding one row.
    const int blockRows = (rows + block - 1) / block;
    // Each task covers about kRowGrain pixel rows, counted in block rows, and at least one block
    // row.
    ParallelRanges(blockRows, std::max(1, kRowGrain / block), [&](int beginBlock, int endBlock) {
        std::vector<float> sums(static_cast<std::size_t>(keptCols));
        for (int blockRow = beginBlock; blockRow < endBlock; ++blockRow) {
            // Block rows past kept->rows are grayed for the detector but not summed into the kept
            // scan.
            const bool keep = kept != nullptr && blockRow < kept->rows;
            std::fill(sums.begin(), sums.end(), 0.0f);
            for (int r = blockRow * block; r < std::min(rows, (blockRow + 1) * block); ++r) {
                const float* source = pixels.m_pData + static_cast<std::size_t>(r) * cols * bands;
                GrayRow(source, cols, bands, gray->pixels[r]);
                if (keep) {
                    AddBlockRow(source, keptCols, block * bands, sums.data());
                    MarkClippedRow(source, keptCols, block * bands, blockRow, *kept);
                }
            }
            if (keep)
                BlockRowBytes(sums.data(), keptCols, scale,
                              kept->pixels.data() + static_cast<std::size_t>(blockRow) * keptCols);
        }
    });
}

}  // namespace

void CSIFTMatchRun::DetectImage(int image, const ZMR::CImage<float>& pixels, float fullSizeFactor, GrayScan* kept,
                                int keptBlock)
{
    CStoragePools& pools = m_pools;
    // The gray image comes from the scratch pool, not the images pool that Detected recycles after
    // each scan.
    ImageSt* gray = CreateImage(pixels.nRows(), pixels.nCols(), kPoolScratch, pools);
    if (kept != nullptr)
        ShapeGrayScan(*kept, pixels.nRows(), pixels.nCols(), fullSizeFactor, keptBlock);
    GrayOfScan(pixels, gray, kept, keptBlock);
    m_heads[image] = m_detector.GetKeypoints(gray, m_settings.skipLevels);
    Detected(image, fullSizeFactor);
}

// Uses the read-ahead gray pixels where they lie, instead of building a new gray image as
// DetectImage does.
void CSIFTMatchRun::DetectGray(int image, CScanGray& gray, float fullSizeFactor)
{
    // The row pointers last as long as the pyramid, whose base the gray pixels become.
    ImageSt* pixels = WrapImage(gray.Pixels(), gray.Rows(), gray.Cols(), kPoolImages, m_pools);
    m_heads[image] = m_detector.GetKeypointsInPlace(pixels, m_settings.skipLevels);
    Detected(image, fullSizeFactor);
}

void CSIFTMatchRun::Detected(int image, float fullSizeFactor)
{
    // FindMatches multiplies this image's keypoint rows and columns by it: with factor 2, row 100
    // goes out as row 200.
    m_factors[image] = fullSizeFactor;
    // The next scan's pyramid takes the same memory again.
    m_pools.RecycleStoragePool(kPoolImages);
}

void CSIFTMatchRun::Match(InterestPointList& interestPoints, MatchArrayList& matchArray, CMatrix<int>& matchCount,
                          CPanoramaStatus& status, SelfMatchList* selfMatches)
{
    // Pyramid memory and detector scratch are given back before the tree and neighbour arrays take
    // theirs, so no detection may follow.
    m_pools.FreeStoragePool(kPoolImages);
    m_detector.ReleaseScratch();
    KeypointSt* all = ChainKeypoints(interestPoints);
    if (all == nullptr)
        return;

    logTime();
    EngineLogf("[ Build k-d tree ]\n");
    m_tree.BuildAccessTree(all);

    logTime();
    EngineLogf("[ Find nearest neighbours ]\n");
    if (!FindMatches(all, interestPoints, matchCount, status))
        return;

    logTime();
    EngineLogf("[ Build match array ]\n");
    BuildMatchArray(all, matchArray, matchCount);
    if (selfMatches != nullptr)
        BuildSelfMatches(all, *selfMatches);

    EngineLogf("nMatchesCount\n");
    for (int k = 0; k < m_nImages; ++k) {
        for (int l = 0; l < m_nImages; ++l)
            EngineLogf("%5d ", matchCount(k, l));
        EngineLogf("\n");
    }
}

// One list through next over all images in image order; every keypoint learns its
// image and its index within it.
KeypointSt* CSIFTMatchRun::ChainKeypoints(InterestPointList& interestPoints)
{
    KeypointSt* all = nullptr;
    KeypointSt* last = nullptr;
    for (int image = 0; image < m_nImages; ++image) {
        // Images before the first one with keypoints keep their reset interest-point matrix; later
        // images without keypoints get a 2 by 0 one.
        if (m_heads[image] == nullptr && all == nullptr)
            continue;
        int index = 0;
        for (KeypointSt* key = m_heads[image]; key != nullptr; key = key->next) {
            key->imageIndex = image;
            key->pointIndex = index++;
        }
        if (all == nullptr)
            EngineLogf("  Features found: %d\n", index);
        interestPoints[image].Create(2, index);
        if (m_heads[image] == nullptr)
            continue;
        if (last == nullptr)
            all = m_heads[image];
        else
            last->next = m_heads[image];
        // Walks to this image's tail, so the next image with keypoints is linked after it.
        for (last = m_heads[image]; last->next != nullptr; last = last->next) {
        }
    }
    if (all == nullptr)
        EngineLogf("No features found!\n");
    return all;
}

bool CSIFTMatchRun::FindMatches(KeypointSt* all, InterestPointList& interestPoints, CMatrix<int>& matchCount,
                                CPanoramaStatus& status)
{
    const int k = m_settings.NeighbourCount();
    int image = -1, count = 0;
    for (KeypointSt* key = all; key != nullptr; key = key->next) {
        // Relies on the chain holding each image's keypoints together and in image order, so count
        // here equals pointIndex.
        if (key->imageIndex != image) {
            image = key->imageIndex;
            if (image > 0)
                EngineLogf("    nInterestPoints: %d\n", count);
            EngineLogf("  Image %d\n", image);
            count = 0;
        }
        const float factor = m_factors[image];
        interestPoints[image](0, count) = static_cast<float>(key->row) * factor;
        interestPoints[image](1, count) = static_cast<float>(key->col) * factor;
        ++count;
        key->neighbours = m_pools.New<KeypointSt*>(kPoolKeypoints, k);
    }
    EngineLogf("    nInterestPoints: %d\n", count);
    if (!FindAllNeighbours(status))
        return false;
    // Each accepted neighbour counts once for the pair (own image, neighbour's image), so the
    // counts need not be symmetric.
    for (const KeypointSt* key = all; key != nullptr; key = key->next)
        for (int i = 0; i < key->nAccepted; ++i)
            ++matchCount(key->imageIndex, key->neighbours[i]->imageIndex);
    return true;
}

bool CSIFTMatchRun::FindAllNeighbours(CPanoramaStatus& status)
{
    // Every image's keypoints at once, in the order of the tree's leaves: keypoints that
    // follow each other there have near descriptors, and their searches read the same
    // nodes and leaves, which stay cached. Each search is its own, so the order changes
    // no neighbour.
    constexpr int kKeysPerTask = 256;
    const int k = m_settings.NeighbourCount();
    const std::vector<KeypointSt*>& keys = m_tree.LeafKeys();
    const int total = static_cast<int>(keys.size());
    // Rounded up: 1000 keypoints make 4 tasks, the last holding 232.
    const int tasks = (total + kKeysPerTask - 1) / kKeysPerTask;
    // The progress names each image with keypoints in turn, as the searches reach its
    // first keypoint's task; none after a cancel.
    std::vector<std::pair<int, int>> starts;  // image, keypoints of the images before it
    std::vector<int> perImage(m_nImages, 0);
    for (const KeypointSt* key : keys)
        ++perImage[key->imageIndex];
    // Prefix sums over images with keypoints: counts 300, 0, 500 give starts (0, 0) and (2, 300).
    for (int image = 0, before = 0; image < m_nImages; before += perImage[image++])
        if (perImage[image] > 0)
            starts.push_back({image, before});
    std::size_t named = 0;
    COrderedReports progress(tasks);
    ParallelFor(tasks, [&](int task) {
        const int end = std::min(total, (task + 1) * kKeysPerTask);
        progress.Done(task, [&, end] {
            // An image is named once the reported tasks reach past as many leaf positions as the
            // images before it hold keypoints. With the starts above, task 0, ending at 256, names
            // image 0, and task 1, ending at 512, names image 2.
            for (; named < starts.size() && starts[named].second < end && !status.IsCanceled(); ++named)
                status.Update(eStageMatching, starts[named].first + 1, m_nImages);
        });
        // Each task has its own search state and distance buffer, and writes only the keypoints in
        // its own range.
        CKdSearch search(m_tree);
        std::vector<float> distances(k);
        for (int i = task * kKeysPerTask; i < end; ++i) {
            if (status.IsCanceled())
                return;
            KeypointSt* key = keys[i];
            const int found = search.FindNeighbours(key->neighbours, distances.data(), k, key);
            key->nAccepted = AcceptedNeighbours(distances.data(), found);
            // A twin is kept only when all k neighbours were found, and only under the same
            // outlierDist limit against the k-th distance that AcceptedNeighbours applies.
            key->twin = found == k && static_cast<double>(search.TwinDistSq()) <
                                          m_settings.outlierDist * static_cast<double>(distances[k - 1])
                            ? search.Twin()
                            : nullptr;
        }
    });
    return !status.IsCanceled();
}

// Nearest neighbours from the first on while clearly closer than the k-th. Without a
// k-th neighbour there is no reference distance, and so no match.
int CSIFTMatchRun::AcceptedNeighbours(const float* distances, int found) const
{
    const int k = m_settings.NeighbourCount();
    if (found < k)
        return 0;
    // Stops at the first neighbour not under the limit. With k 4, distances 10, 20, 30, 50 and
    // outlierDist 0.5, the limit is 25 and two are accepted, if nMatchesPerFeature allows two.
    const double limit = m_settings.outlierDist * static_cast<double>(distances[k - 1]);
    int accepted = 0;
    while (accepted < m_settings.nMatchesPerFeature && accepted < found &&
           static_cast<double>(distances[accepted]) < limit)
        ++accepted;
    return accepted;
}

void CSIFTMatchRun::BuildMatchArray(KeypointSt* all, MatchArrayList& matchArray, const CMatrix<int>& matchCount)
{
    std::vector<int> filled(static_cast<std::size_t>(m_nImages) * m_nImages, 0);
    // Columns are sized by matchCount, which FindMatches counted from the same nAccepted, so each
    // cursor in filled ends exactly at its count.
    for (int k = 0; k < m_nImages; ++k)
        for (int l = 0; l < m_nImages; ++l)
            matchArray[k][l].Create(2, matchCount(k, l));
    int image = -1;
    for (const KeypointSt* key = all; key != nullptr; key = key->next) {
        if (key->imageIndex != image) {
            image = key->imageIndex;
            EngineLogf("  Image %d\n", image);
        }
        for (int i = 0; i < key->nAccepted; ++i) {
            const KeypointSt* neighbour = key->neighbours[i];
            CMatrix<int>& matches = matchArray[image][neighbour->imageIndex];
            int& column = filled[static_cast<std::size_t>(image) * m_nImages + neighbour->imageIndex];
            // Row 0 is the keypoint's column in its own image's interest points; row 1 is the
            // neighbour's column in its image.
            matches(0, column) = key->pointIndex;
            matches(1, column) = neighbour->pointIndex;
            ++column;
        }
    }
}

void CSIFTMatchRun::BuildSelfMatches(const KeypointSt* all, SelfMatchList& selfMatches) const
{
    // Two passes: one counts twins per image to size each matrix, and the other fills it, with the
    // counts reset to serve as write cursors.
    std::vector<int> counts(m_nImages, 0);
    for (const KeypointSt* key = all; key != nullptr; key = key->next)
        counts[key->imageIndex] += key->twin != nullptr ? 1 : 0;
    selfMatches.assign(m_nImages, CMatrix<int>());
    for (int image = 0; image < m_nImages; ++image)
        selfMatches[image].Create(2, counts[image]);
    std::fill(counts.begin(), counts.end(), 0);
    for (const KeypointSt* key = all; key != nullptr; key = key->next) {
        if (key->twin == nullptr)
            continue;
        const int column = counts[key->imageIndex]++;
        selfMatches[key->imageIndex](0, column) = key->pointIndex;
        selfMatches[key->imageIndex](1, column) = key->twin->pointIndex;
    }
}
