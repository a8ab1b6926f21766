#pragma once
// Separable blur with the detector's three fixed short kernels. Image edges are
// extended by repeating the end sample. Rows are blurred into the destination, then
// its columns in place, both on the run's threads: no scratch image as large.

#include "SiftImage.h"

#include <vector>

class CSiftBlur {
public:
    // kernelLevel 0: 5 taps, 1: 7 taps, anything else: 9 taps.
    void GaussianBlur(ImageSt* image, int kernelLevel) { GaussianBlur(image, image, kernelLevel); }
    // The blur of source written to destination, of the same size (they may be one).
    void GaussianBlur(const ImageSt* source, ImageSt* destination, int kernelLevel);

private:
    void BlurRows(const ImageSt* source, ImageSt* destination, const float* weights, int taps);
    void BlurColumns(ImageSt* image, const float* weights, int taps);
};
