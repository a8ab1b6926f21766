#pragma once
// Where the pieces of a set lie: a hand-held sweep is never straight, so every
// piece drifts, turns and scales a little from its place in the row or grid.

#include <vector>

#include "PiecePlacement.h"
#include "ScanSetOptions.h"

namespace scangen {

struct PieceLayout {
    int sourceRows = 0, sourceCols = 0;  // the picture that holds every piece
    std::vector<PiecePlacement> pieces;  // transforms and scanner response; no file names yet
};

PieceLayout PlanPieces(const ScanSetOptions& options);

// Rows and columns of the grid a layout puts `pieces` pieces on; a grid has
// `columns` pieces a row, or ceil(sqrt(pieces)) when that is 0.
void LayoutGrid(Layout layout, int pieces, int& gridRows, int& gridCols, int columns = 0);

}  // namespace scangen
