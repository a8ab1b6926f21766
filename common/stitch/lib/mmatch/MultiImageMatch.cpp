/*
 * Runs the matching stage for a list of image files. Create gathers parameters, finds SIFT
 * features and candidate matches, finds repeating patterns in each scan, verifies pairs with
 * CRANSAC and keeps the inliers, optionally moved to refined positions. It then links matches into
 * tracks, lists each image's tracks and groups images into connected components. Gray pyramids,
 * repeats, candidate coordinates and doubts stay in members until ReleaseLayoutEvidence. The
 * cancel checks between steps return early, leaving the results of the steps already done.
 */
#include "MultiImageMatch.h"

#include <iostream>

#include "ArrayFun.h"
#include "EngineLog.h"
#include "LogTime.h"
#include "MatchRefine.h"
#include "SIFTMatch.h"

CMultiImageMatch::CMultiImageMatch() { SetDefaultParameters(); }

void CMultiImageMatch::SetDefaultParameters()
{
    m_parameters.Set("featureType", "sift");
    m_parameters.Set("nMatchesPerFeature", 5);
    m_parameters.Set("nOverlap", 8);
    m_parameters.Set("computeDisparity", false);
    m_parameters.Set("drawImageDim", 400);
    m_parameters.Set("drawMatches", false);
    m_parameters.Set("drawRawMatches", false);
    m_parameters.Set("drawMatchesLines", false);
    m_parameters.Set("drawInterestPoints", false);
    m_parameters.Set("refineMatches", true);
}

void CMultiImageMatch::Create(const std::vector<std::string>& fileNames, const CParameter& parameters,
                              CPanoramaStatus& status)
{
    // maxMemory and resultsDir are copied from the top-level parameters, and SetNamed then brings
    // in those under "mmatch".
    m_parameters.Set("maxMemory", parameters.Gets("maxMemory"));
    m_parameters.Set("resultsDir", parameters.Gets("resultsDir"));
    m_parameters.SetNamed(parameters, "mmatch");

    m_nImages = static_cast<int>(fileNames.size());
    m_images.resize(m_nImages);
    for (int i = 0; i < m_nImages; ++i)
        m_images[i].Create(fileNames[i]);
    // Until features are found every pair is unmatched, whatever stops the stage early.
    m_interestPoints.assign(m_nImages, CMatrix<float>());
    m_matches.assign(m_nImages, std::vector<CMatrix<int>>(m_nImages));
    m_counts.Create(m_nImages, m_nImages);

    const std::string featureType = m_parameters.Gets("featureType");
    // An unknown type is logged and leaves every pair unmatched, with zero counts.
    if (featureType != "sift") {
        EngineLogStream() << "CMultiImageMatch::Create -- error feature type " << featureType << " unknown\n";
        return;
    }
    CParameter siftParameters;
    siftParameters.SetNamed(parameters, "sift");
    // SIFT sees its own "sift" parameters plus these four taken from the matcher's.
    for (const char* name : {"resultsDir", "nOverlap", "nMatchesPerFeature", "maxMemory"})
        siftParameters.SetFrom(m_parameters, name);
    const bool refine = m_parameters.Getb("refineMatches");
    std::vector<GrayPyramid>& grays = m_grays;
    SelfMatchList selfMatches;
    // The gray pyramids are asked for only when matches are refined; a null pointer skips them.
    SIFTMatch(m_images, m_interestPoints, m_matches, m_counts, siftParameters, status,
              refine ? &grays : nullptr, &selfMatches);
    std::vector<ScanRepeats>& repeats = m_repeats;
    repeats.assign(m_nImages, ScanRepeats());
    // Bounded by the number of self-match lists as well as images, so fewer lists leave the
    // remaining scans with no repeats.
    for (int i = 0; i < m_nImages && i < static_cast<int>(selfMatches.size()); ++i)
        repeats[i] = FindScanRepeats(m_interestPoints[i], selfMatches[i]);
    for (int i = 0; i < m_nImages; ++i)
        for (const RepeatPeriod& period : repeats[i].periods)
            EngineLogf("  Image %d repeats every %.0f,%.0f (%d keypoints of %d)\n", i,
                         static_cast<double>(period.row), static_cast<double>(period.col), period.support,
                         m_interestPoints[i].nCols());
    // The self matches are dropped once the repeats are found.
    selfMatches.clear();

    if (m_parameters.Getb("drawInterestPoints"))
        DrawInterestPoints("ip");
    if (m_parameters.Getb("drawRawMatches"))
        DrawMatches("raw");
    if (status.IsCanceled())
        return;

    MatchCoords& coords = m_candidateCoords;
    GetMatchCoords(coords);
    std::vector<CZMRArray<int>> sizes;
    for (const CImageFile<float>& image : m_images) {
        CZMRArray<int> size = image.OriginalSize();
        // An image never read has no size; it has no matches either.
        if (size.m_nData < 2)
            size.Create(3);
        sizes.push_back(std::move(size));
    }
    CRANSAC ransac;
    InlierLists inliers;
    if (status.IsCanceled())
        return;
    CParameter ransacParameters;
    ransacParameters.SetNamed(parameters, "ransac");
    std::vector<std::vector<CMatrix<float>>> aligned(m_nImages, std::vector<CMatrix<float>>(m_nImages));
    // aligned is filled only when refining, and KeepInliers is handed it only in that case.
    if (refine)
        ransac.AlignWith(grays, aligned);
    ransac.KnowRepeats(repeats, m_matches);
    m_doubts.assign(m_nImages, std::vector<PairDoubt>(m_nImages));
    ransac.RecordDoubts(m_doubts);
    ransac.Create(inliers, coords, m_counts, m_nImages, sizes, ransacParameters, status);
    KeepInliers(inliers, refine ? &aligned : nullptr);
    if (status.IsCanceled())
        return;

    if (m_parameters.Getb("drawMatches"))
        DrawMatches("m");
    logTime();
    EngineLogStream() << "[ Find Tracks ]\n";
    FindTracks();
    EngineLogStream() << "[ Find Visible ]\n";
    FindVisible();
    logTime();
    EngineLogStream() << "[ Find Connected Components ]\n";
    if (status.IsCanceled())
        return;
    // Components are built from the counts that KeepInliers left.
    m_components.Create(m_counts, m_nImages);
}

// For each ordered pair, keeps the matches whose indices RANSAC listed, in list order, and clears
// pairs with no inliers to count 0. When refined positions are given and one differs from the
// matched point in image l, a new point is appended to image l and the match points to it. Old
// points are never removed, so every earlier index stays valid.
void CMultiImageMatch::KeepInliers(const InlierLists& inliers,
                                   const std::vector<std::vector<CMatrix<float>>>* aligned)
{
    std::vector<std::vector<float>> added(m_nImages);  // new points' rows and columns, per image
    for (int k = 0; k < m_nImages; ++k)
        for (int l = 0; l < m_nImages; ++l) {
            const bool none = k >= static_cast<int>(inliers.size()) || inliers[k][l].m_nData == 0;
            if (none) {
                m_matches[k][l].Clear();
                m_counts(k, l) = 0;
                continue;
            }
            const CZMRArray<int>& kept = inliers[k][l];
            const CMatrix<int>& matches = m_matches[k][l];
            const CMatrix<float>* moved = aligned != nullptr ? &(*aligned)[k][l] : nullptr;
            CMatrix<int> result(2, kept.m_nData);
            for (int i = 0; i < kept.m_nData; ++i) {
                const int j = kept[i];
                result(0, i) = matches(0, j);
                result(1, i) = matches(1, j);
                // A missing or too-short refined matrix keeps the original point.
                if (moved == nullptr || moved->nCols() <= j)
                    continue;
                const float row = (*moved)(0, j), col = (*moved)(1, j);
                // Exact equality means an unmoved position reuses its existing point.
                if (row == m_interestPoints[l](0, result(1, i)) && col == m_interestPoints[l](1, result(1, i)))
                    continue;
                // The new point's index follows the old points and those already added: with 120
                // points and 2 added, it is 122.
                result(1, i) = m_interestPoints[l].nCols() + static_cast<int>(added[l].size() / 2);
                added[l].push_back(row);
                added[l].push_back(col);
            }
            m_matches[k][l] = std::move(result);
            m_counts(k, l) = kept.m_nData;
        }
    for (int l = 0; l < m_nImages; ++l) {
        if (added[l].empty())
            continue;
        const CMatrix<float>& old = m_interestPoints[l];
        const int extra = static_cast<int>(added[l].size() / 2);
        CMatrix<float> grown(2, old.nCols() + extra);
        for (int c = 0; c < old.nCols(); ++c)
            grown(0, c) = old(0, c), grown(1, c) = old(1, c);
        for (int e = 0; e < extra; ++e)
            grown(0, old.nCols() + e) = added[l][2 * e], grown(1, old.nCols() + e) = added[l][2 * e + 1];
        m_interestPoints[l] = std::move(grown);
    }
}

void CMultiImageMatch::GetMatchCoords(MatchCoords& coords) const
{
    const int n = static_cast<int>(m_interestPoints.size());
    // coords[k][l][0] holds the matched positions in image k and [1] those in image l, column c
    // for match c.
    coords.assign(n, std::vector<std::vector<CMatrix<float>>>(n, std::vector<CMatrix<float>>(2)));
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const CMatrix<int>& pair = m_matches[k][l];
            if (pair.nCols() == 0)
                continue;
            SelectCols(coords[k][l][0], m_interestPoints[k], pair.row(0));
            SelectCols(coords[k][l][1], m_interestPoints[l], pair.row(1));
        }
}

int CMultiImageMatch::nInterestPointsTotal() const
{
    int total = 0;
    for (const CMatrix<float>& points : m_interestPoints)
        total += points.nCols();
    return total;
}

// Summed over ordered pairs, so a pair matched from both sides counts twice.
int CMultiImageMatch::nMatchesTotal() const { return Sum(m_counts); }

void CMultiImageMatch::ReleaseLayoutEvidence()
{
    // Assigning empty containers gives their storage back, which clear would keep.
    m_grays = std::vector<GrayPyramid>();
    m_repeats = std::vector<ScanRepeats>();
    m_candidateCoords = MatchCoords();
    m_doubts = PairDoubts();
}

void CMultiImageMatch::ClearImages()
{
    // Only the pixels are cleared; each image's file entry stays.
    for (CImageFile<float>& image : m_images)
        image.m_image.Clear();
}
