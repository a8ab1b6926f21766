#pragma once
// Sub-pixel and sub-level position of a difference-of-Gaussian extremum.

#include "SiftImage.h"

// Fits a quadratic through the 3 x 3 x 3 neighbourhood of (r, c) in current and the
// levels below (1.5 times larger) and above (two thirds). offset receives the shift in
// level, row and column, peak the value at the fitted top. False when the fit is
// singular (the offsets are not finite): such an extremum gives no keypoint.
bool FitQuadratic(const ImageSt* previous, const ImageSt* current, const ImageSt* next, int r, int c,
                  float offset[3], float* peak);
