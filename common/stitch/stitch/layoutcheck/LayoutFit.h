#pragma once
// All scans of a layout moved at once so that every overlap's patches agree: each
// patch says where a point of scan A lies in scan B, and how sharply; every scan's
// placement but the reference's is moved (turn, scale and shift) so that the two
// points of every patch land together on the plane, each weighed by its sharpness,
// patches that lie far off weighed down. What one pair's turn or scale left over is
// taken out wherever the patches have the detail to pin it.

#include <vector>

#include "OverlapPatches.h"
#include "ScanPlacement.h"

struct ScanFrame {
    float rowCentre = 0.0f, colCentre = 0.0f, size = 1.0f;  // full-size pixels
};

// How far (full-size pixels, on the plane) a patch's two points lie apart under the
// placements, and that measured by its spread (in standard errors).
struct PatchMisfit {
    float pixels = 0.0f;
    float errors = 0.0f;
};

PatchMisfit MisfitOf(const PatchPair& patch, const ScanPlacement& a, const ScanPlacement& b);

// Moves the placements of the scans flagged in `moving` (the reference, and every scan
// not flagged, stay); false when the patches leave the fit unsolvable.
bool FitLayout(std::vector<ScanPlacement>& placements, const std::vector<ScanFrame>& frames,
               const std::vector<bool>& moving, const std::vector<OverlapPatches>& overlaps);

// One standard error (full-size pixels) of where an overlap's patches alone pin scan
// A on scan B, at the worst corner of the part of A they cover; -1 when they do not
// pin it at all. Only patches within `most` standard errors count.
float OverlapLooseness(const OverlapPatches& overlap, const ScanPlacement& a, const ScanPlacement& b, float most);
