#pragma once
// A pair of scans judged on their pixels. On smooth or repetitive pictures (flat-shaded
// colour, waves, a starry sky) every scan has many matches with every other, and a
// model drawn from two of them can gather dozens of chance inliers within RANSAC's
// wide tolerance: a stranger passes as a neighbour and a strip lands across the others.
// Laid on each other by the pair's model, true neighbours show the same fine detail
// in their overlap; strangers do not.

#include "Array.h"
#include "MatchRefine.h"
#include "Matrix.h"

struct OverlapAgreement {
    // Of the second differences of the two scans' gray values over the overlap: gain,
    // offset and smooth shading cancel, what is left is edges, lines and texture.
    float correlation = 0.0f;
    // RMS of the first scan's second differences there, in gray levels: how much
    // detail the overlap has to judge by.
    float detail = 0.0f;
    int samples = 0;
};

// model maps full-size (row, column) positions of scan k onto scan l (a similarity,
// or a homography); each scan's pixels are read on a level of its pyramid a few
// full-size pixels apart, where noise and JPEG blocks are averaged away.
OverlapAgreement MeasureOverlap(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to);

// The least-squares model of the listed matches (columns of p1 and p2, full-size
// (row, column)); false when there are too few to fix one.
bool FitPairModel(CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2,
                  const CZMRArray<int>& which, bool homography);
