#pragma once
// How far each piece lies from where it belongs. Flat scans of a flat picture are
// related to it by similarities, so the stitched picture must be one similarity of
// its source: the best single similarity from the source to the picture is fitted
// over every piece, and each piece's worst departure from it, anywhere on the piece,
// is that piece's placement error. A bend or a drift along a sweep shows here even
// where neighbouring pieces agree with each other.

#include <functional>
#include <vector>

#include "ScanSet.h"

namespace stitchcheck {

// Where the stitch put pixel (row, col) of piece `piece`, in picture (row, col).
using PieceToPicture = std::function<void(int piece, double row, double col, double& pictureRow, double& pictureCol)>;

struct PlacementErrors {
    std::vector<double> worst;  // per piece, in source pixels
    double largest = 0;         // over every piece
    int worstPiece = -1;
};

// Points every `step` pixels over each piece, its border included. With `counted`,
// only the pieces it marks are fitted and measured (the others' worst stays 0): a
// stitch that left some out is judged on those it joined.
PlacementErrors MeasurePlacements(const scangen::ScanSet& set, const PieceToPicture& placed, double step = 16.0,
                                  const std::vector<bool>& counted = {});

}  // namespace stitchcheck
