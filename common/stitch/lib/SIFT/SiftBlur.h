#pragma once
// Separable blur with the detector's three fixed short kernels. Image edges are
// extended by repeating the end sample. The scratch image grows with the largest
// image blurred; rows are blurred on the run's threads.

#include "SiftImage.h"

#include <vector>

class CSiftBlur {
public:
    // kernelLevel 0: 5 taps, 1: 7 taps, anything else: 9 taps.
    void GaussianBlur(ImageSt* image, int kernelLevel) { GaussianBlur(image, image, kernelLevel); }
    // The blur of source written to destination, of the same size (they may be one).
    void GaussianBlur(const ImageSt* source, ImageSt* destination, int kernelLevel);
    // Gives back the scratch image.
    void Release() { std::vector<float>().swap(m_rowsBlurred); }

private:
    void BlurRows(const ImageSt* source, const float* weights, int taps);
    void BlurColumns(ImageSt* destination, const float* weights, int taps);

    std::vector<float> m_rowsBlurred;  // the image after the row pass
};
