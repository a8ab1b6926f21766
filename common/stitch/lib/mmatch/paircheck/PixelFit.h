#pragma once
// A pair's similarity fitted on its scans' pixels. On flat-shaded colour a pair's
// matches are few, and the coarse ones a few pixels off, so the model they give can
// lie several pixels from the truth at the far end of a long overlap; the thin edges
// and shading steps of the whole overlap fix it to a fraction of a pixel.

#include "MatchRefine.h"
#include "Matrix.h"

enum class PixelFitResult {
    Settled,
    TooSmall,   // the overlap is too small to fit on
    Unsettled,  // the steps did not settle
};

// model maps full-size (row, column) positions of scan k onto scan l, as a similarity
// [[a, b, tx], [-b, a, ty], [0, 0, 1]]. It is moved, coarse level to fine, to where
// the second differences of the two scans' gray values agree best over their
// overlap (a gain between them fitted too). Unless it settles, model is untouched.
// looseness, when given, gets how far a settled fit may lie off at the corners of the
// overlap it was fitted on, one standard error in full-size pixels: on detail that is
// mostly noise (a heavily blurred picture) the fit settles, but leaves turn and scale
// to chance.
PixelFitResult FitSimilarityOnPixels(CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                                     float* looseness = nullptr);
