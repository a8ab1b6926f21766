#pragma once
// Turning the drawn picture into what the scanner gives: resampling through a
// piece's placement, then the scanner's gain, offset and sensor noise.

#include "Image.h"
#include "PiecePlacement.h"
#include "ScanRandom.h"

namespace scangen {

// piece(r, c) = source at transform(r, c): a Catmull-Rom cubic, widened by the
// source step when the piece is smaller than the source so that fine detail
// averages out instead of aliasing. Points beyond the source repeat its edge.
void CutPiece(ZMR::CImage<float>& piece, const ZMR::CImage<float>& source, const PiecePlacement& placement);

// gain * value + offset plus Gaussian noise, rounded and clamped to bytes.
void ApplyScannerResponse(ZMR::CImage<unsigned char>& scan, const ZMR::CImage<float>& piece,
                          const PiecePlacement& placement, CScanRandom& random);

}  // namespace scangen
