#pragma once
// The matcher's records that bundle adjustment works from, by reference.

#include <vector>

#include "ConnectedComponent.h"
#include "Matrix.h"

// Observations of one scene feature: (image index, point index) columns.
using Track = std::vector<CMatrix<int>>;
// Per image, the (track index, point index) columns of the tracks it sees.
using VisibilityLists = std::vector<std::vector<CMatrix<int>>>;
// Per image, 2 x n feature positions: row 0 the row, row 1 the column.
using InterestPoints = std::vector<CMatrix<float>>;

struct BundleMatches {
    int nImages;
    const CMatrix<int>& counts;  // n x n verified matches per ordered pair
    const std::vector<Track>& tracks;
    const VisibilityLists& visible;
    const InterestPoints& interestPoints;
    const ComponentList& components;
};
