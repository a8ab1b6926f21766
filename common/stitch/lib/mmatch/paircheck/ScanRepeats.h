#pragma once
// Where a scan repeats itself. A keypoint that matches another of its own scan as
// closely as the ratio test asks of a match between scans shows a repeat; many of them
// sharing one displacement show a period: of a woven or tiled pattern, or the step
// between copies of a form printed down a page. A pair's model can then be moved by
// that period and explain the matches as well, however far the period reaches.

#include <cstdint>
#include <vector>

#include "Matrix.h"

struct RepeatPeriod {
    float row = 0.0f, col = 0.0f;  // full-size pixels; the period's opposite is one too
    int support = 0;               // keypoints that repeat at it
    // The box its keypoints and their twins lie in: the part of the scan that repeats.
    float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 0.0f;

    bool Holds(float r, float c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

struct ScanRepeats {
    std::vector<RepeatPeriod> periods;  // the best supported first
    std::vector<unsigned char> repeated;  // per keypoint: 1 when it, or one of its twins, repeats
};

// points: the scan's keypoints, 2 x N full-size (row, column); selfMatches: 2 x m
// indices of a keypoint and its twin in the same scan.
ScanRepeats FindScanRepeats(const CMatrix<float>& points, const CMatrix<int>& selfMatches);
