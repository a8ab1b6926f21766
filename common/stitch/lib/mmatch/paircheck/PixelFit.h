#pragma once
// A pair's similarity fitted on its scans' pixels. On flat-shaded colour a pair's
// matches are few, and the coarse ones a few pixels off, so the model they give can
// lie several pixels from the truth at the far end of a long overlap; the thin edges
// and shading steps of the whole overlap fix it to a fraction of a pixel.

#include "DetailWindow.h"
#include "MatchRefine.h"
#include "Matrix.h"

enum class PixelFitResult {
    Settled,
    TooSmall,   // the overlap is too small to fit on
    Unsettled,  // the steps did not settle
};

// What a settled fit found.
struct PixelFitReport {
    // How far the fit may lie off at the corners of the overlap it was fitted on, one
    // standard error in full-size pixels: on detail that is mostly noise (a heavily
    // blurred picture) a fit settles, but leaves turn and scale to chance.
    float looseness = 0.0f;
    // How well what was fitted on agrees over the overlap at the fit (correlation).
    float agreement = 0.0f;
};

// model maps full-size (row, column) positions of scan k onto scan l, as a similarity
// [[a, b, tx], [-b, a, ty], [0, 0, 1]]. It is moved, coarse level to fine, to where
// the two scans' signal agrees best over their overlap (a gain between them fitted
// too): by default their second differences; or their gray values, each about its
// mean, for a picture whose only detail is its shading. Unless it settles, model is
// untouched.
PixelFitResult FitSimilarityOnPixels(CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                                     PixelFitReport* report = nullptr,
                                     WindowSignal signal = WindowSignal::SecondDifferences);
