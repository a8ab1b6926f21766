#pragma once
// The last judgement of a layout before the picture is drawn: every two scans the
// layout lays over each other, joined by a pair or not, are compared patch by patch on
// the finest level the matcher kept; all scans are moved at once so that every overlap
// agrees; and each scan is kept only where its overlaps then agree within a fraction
// of a pixel and pin it, and where it could not as well sit elsewhere.

#include <string>
#include <vector>

#include "CameraFile.h"
#include "MatchRefine.h"
#include "MultiImageMatch.h"
#include "RANSAC.h"
#include "ScanRepeats.h"

// What the judgement reads besides the layout.
struct LayoutEvidence {
    const std::vector<GrayPyramid>& grays;       // per scan
    const std::vector<ScanRepeats>& repeats;     // per scan
    const MatchCoords& candidates;               // every candidate pair's matches
    // The matches the layout was adjusted on: per scan its points (2 x N full-size
    // (row, column)), per ordered pair 2 x m indices of them.
    const std::vector<CMatrix<float>>& points;
    const std::vector<std::vector<CMatrix<int>>>& matches;
    // Per accepted pair, the short look-alike shifts it stands on the judgement of.
    const PairDoubts& doubts;
};

// The matcher's record of what the judgement reads.
LayoutEvidence LayoutEvidenceOf(const CMultiImageMatch& matcher);

struct LayoutJudgement {
    bool judged = false;     // false: the layout's cameras are of a kind not judged here
    int kept = 0;            // scans the layout still includes; 0 when no two stand together
};

// Judges the included scans of `layout`, moves their cameras and leaves out those that
// do not stand; writes its lines to the engine log.
LayoutJudgement JudgeLayout(CameraSet& layout, const LayoutEvidence& evidence);
