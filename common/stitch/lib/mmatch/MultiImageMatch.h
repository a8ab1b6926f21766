#pragma once
// The matching stage of a stitch and the carrier of its results: the features of every
// scan, the matches that survived verification, the tracks of features seen in several
// scans, and the groups of scans that overlap.

#include <iosfwd>
#include <string>
#include <vector>

#include "Array.h"
#include "ConnectedComponent.h"
#include "ImageFile.h"
#include "Matrix.h"
#include "PanoramaStatus.h"
#include "Parameter.h"
#include "RANSAC.h"

// One scene feature seen in several images: 2 x 1 entries (image, point index), at most
// one per image, at least two.
using Track = std::vector<CMatrix<int>>;

// Per image, 2 x 1 entries (track index, point index in that image) in track order.
using VisibilityLists = std::vector<std::vector<CMatrix<int>>>;

class CMultiImageMatch {
public:
    CMultiImageMatch();

    // Features, candidate matches, verification, tracks and groups of the named files.
    // parameters must hold maxMemory and resultsDir; its sections mmatch, sift and ransac
    // go to the steps. The caller tests the cancel flag afterwards.
    void Create(const std::vector<std::string>& fileNames, const CParameter& parameters,
                CPanoramaStatus& status);

    void SetDefaultParameters();
    void GetMatchCoords(MatchCoords& coords) const;
    void FindTracks();
    void FindVisible();
    void DrawInterestPoints(std::string suffix);
    void DrawMatches(std::string suffix);

    int nInterestPointsTotal() const;
    int nMatchesTotal() const;

    // Drops the pixels every image file holds.
    void ClearImages();
    // Drops what the last judgement of the layout reads: the scans' gray pyramids, their
    // repeats and the candidate matches.
    void ReleaseLayoutEvidence();

    // After verification only the accepted inliers of each pair remain, in inlier order.
    // aligned, when given, holds per pair the positions in image l of its matches as
    // aligned on the pixels; a kept match whose position moved gets a point of its own
    // there, since the point it was matched with may be matched elsewhere too.
    void KeepInliers(const InlierLists& inliers, const std::vector<std::vector<CMatrix<float>>>* aligned = nullptr);

    CParameter m_parameters;
    std::vector<Track> m_tracks;
    VisibilityLists m_visible;
    std::vector<CMatrix<float>> m_interestPoints;       // per image, 2 x N (row, column), full size
    std::vector<std::vector<CMatrix<int>>> m_matches;   // [k][l], 2 x m point indices
    std::vector<CImageFile<float>> m_images;
    CMatrix<int> m_counts;                              // columns of each m_matches entry
    int m_nImages = 0;
    CMatrix<float> m_disparity;                         // carried by the match file only
    CConnectedComponent m_components;
    // What the layout is judged on once the scans are placed: each scan's gray values
    // (empty without refineMatches), where it repeats itself, and every candidate
    // pair's matches before verification.
    std::vector<GrayPyramid> m_grays;
    std::vector<ScanRepeats> m_repeats;
    MatchCoords m_candidateCoords;
    PairDoubts m_doubts;  // [k][l]: what an accepted pair leaves to the judgement
};

// The match file: every result of the stage in the engine's text forms.
std::ostream& operator<<(std::ostream& out, const CMultiImageMatch& match);
std::istream& operator>>(std::istream& in, CMultiImageMatch& match);
