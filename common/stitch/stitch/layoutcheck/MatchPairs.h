#pragma once
// The matches the layout was adjusted on, as pairs of points for the joint fit beside
// the patches: where an overlap's detail is too soft for patches to pin it, its
// matches (blobs and corners found on coarse levels) still do.

#include <vector>

#include "Matrix.h"
#include "OverlapPatches.h"
#include "ScanPlacement.h"

// Of every ordered pair of the listed scans with matches (points[k]: 2 x N full-size
// (row, column); matches[k][l]: 2 x m point indices of k and of l), one entry whose
// points are the matches' and whose spread is the pair's own under the placements.
std::vector<OverlapPatches> MatchPairs(const std::vector<CMatrix<float>>& points,
                                       const std::vector<std::vector<CMatrix<int>>>& matches,
                                       const std::vector<int>& scans, const std::vector<ScanPlacement>& placements);
