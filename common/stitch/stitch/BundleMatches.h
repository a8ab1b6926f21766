#pragma once
// The matcher's records that bundle adjustment works from, by reference.

#include <vector>

#include "ConnectedComponent.h"
#include "Matrix.h"
#include "MultiImageMatch.h"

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

inline BundleMatches MatchesOf(const CMultiImageMatch& match)
{
    return {match.m_nImages,    match.m_counts,         match.m_tracks,
            match.m_visible,    match.m_interestPoints, match.m_components.m_components};
}
