#pragma once
// A pair accepted both ways is weighed once more as one: where its two models lay its
// scans pixels apart, the bundle would lay them between the two, right by neither, so
// the way whose overlap agrees better stands alone.

#include "Matrix.h"

enum class PairWays { Both, There, Back };

// there: k onto l; back: l onto k; (row, col) where the pair's matches lie in k; each
// way's agreement on its overlap. `apart` gets how far (full-size pixels of k) going
// there and back carries that point.
PairWays WaysToKeep(const CMatrix<float>& there, const CMatrix<float>& back, float row, float col,
                    float agreesThere, float agreesBack, float tolerance, float& apart);
