#pragma once
// One SIFT matching run: keypoints of every image, one k-d tree over all of them, the
// nearest neighbours of each keypoint in the other images, and the neighbours that
// pass the distance-ratio test, recorded per ordered image pair. All keypoint, image
// and tree memory belongs to the run and goes with it, on every path out.

#include "Image.h"
#include "KdTree.h"
#include "MatchRefine.h"
#include "Matrix.h"
#include "PanoramaStatus.h"
#include "SIFTMatchSettings.h"
#include "ScanGray.h"
#include "SiftDetector.h"
#include "StoragePool.h"

#include <memory>
#include <vector>

using InterestPointList = std::vector<CMatrix<float>>;
using MatchArrayList = std::vector<std::vector<CMatrix<int>>>;
// Per image, 2 x m point indices: a keypoint and its twin elsewhere in the same image,
// one column per keypoint that has one (see KeypointSt::twin).
using SelfMatchList = std::vector<CMatrix<int>>;

// n empty interest-point matrices, n x n empty match matrices, an n x n zero count.
void ResetMatchOutputs(int nImages, InterestPointList& interestPoints, MatchArrayList& matchArray,
                       CMatrix<int>& matchCount);

class CSIFTMatchRun {
public:
    CSIFTMatchRun(const SIFTMatchSettings& settings, int nImages);

    // Keypoints of one image from its pixels (bands averaged, values as given);
    // fullSizeFactor converts their positions to the image's full size. Then the
    // descriptor dump when the settings ask for it.
    void AddImage(int image, const ZMR::CImage<float>& pixels, float fullSizeFactor);
    // The two halves of AddImage. Images are detected one at a time, each on the
    // run's threads; all share one pyramid's memory.
    // With `kept`, the same pass over the scan fills it with its gray values averaged
    // over blocks of keptBlock x keptBlock pixels, for aligning matches later.
    void DetectImage(int image, const ZMR::CImage<float>& pixels, float fullSizeFactor, GrayScan* kept = nullptr,
                     int keptBlock = 1);
    // The same from a gray image made already, whose pixels it takes for the pyramid's
    // base: they are overwritten.
    void DetectGray(int image, CScanGray& gray, float fullSizeFactor);
    void DumpImage(int image) const;

    // Tree, neighbours, ratio test and match records over the images added, and each
    // image's matches with itself when selfMatches is given. Stops at once when the
    // status is canceled, leaving the outputs as far as filled.
    void Match(InterestPointList& interestPoints, MatchArrayList& matchArray, CMatrix<int>& matchCount,
               CPanoramaStatus& status, SelfMatchList* selfMatches = nullptr);

private:
    void Detected(int image, float fullSizeFactor);
    KeypointSt* ChainKeypoints(InterestPointList& interestPoints);
    bool FindMatches(KeypointSt* all, InterestPointList& interestPoints, CMatrix<int>& matchCount,
                     CPanoramaStatus& status);
    // Every keypoint's nearest neighbours in other images; false when canceled.
    bool FindAllNeighbours(CPanoramaStatus& status);
    int AcceptedNeighbours(const float* distances, int found) const;
    void BuildMatchArray(KeypointSt* all, MatchArrayList& matchArray, const CMatrix<int>& matchCount);
    void BuildSelfMatches(const KeypointSt* all, SelfMatchList& selfMatches) const;

    SIFTMatchSettings m_settings;
    int m_nImages;
    CStoragePools m_pools;  // pyramid of the image being detected, keypoints, tree, neighbour lists
    CKdTree m_tree;
    CSiftDetector m_detector;
    std::vector<KeypointSt*> m_heads;
    std::vector<float> m_factors;
};
