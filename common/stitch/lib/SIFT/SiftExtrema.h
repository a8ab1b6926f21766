#pragma once
// Whether a difference-of-Gaussian sample is strong enough to be a keypoint and the
// extreme of its own 3 x 3 neighbourhood: the test every sample of a level faces, so
// four neighbouring samples face it at once where the processor can.

#include "SiftImage.h"

// Whether no sample of dog's 3 x 3 neighbourhood of (row, col) lies beyond value on its
// side (equal values do not fail: a sample is part of its own neighbourhood).
bool LocalMaxMin(float value, const ImageSt* dog, int row, int col);

// value beyond threshold in size and the extreme of its own neighbourhood (LocalMaxMin).
bool StrongLocalExtremum(const ImageSt* dog, int row, int col, float threshold);

// Bit k set when sample (row, col + k) passes StrongLocalExtremum, k in [0, 4). The
// caller keeps col - 1 and col + 4 inside the row.
unsigned StrongLocalExtremaOfFour(const ImageSt* dog, int row, int col, float threshold);
