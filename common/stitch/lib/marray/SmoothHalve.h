#pragma once
// Smoothing and halving of an image that arrives a row at a time: the result of
// ConvolveGaussian and then DownSample2_3x3 on the whole image, to the bit, while
// only a few rows of it are ever held.

#include <vector>

#include "Convolve.h"
#include "Image.h"

class CSmoothHalver {
public:
    // out becomes ceil(rows / 2) x ceil(cols / 2) x bands.
    CSmoothHalver(ZMR::CImage<float>& out, int rows, int cols, int bands, float sigma);

    // The next input row, cols * bands values; out is complete after the last one.
    void AddRow(const float* row);

private:
    float* Slot(std::vector<float>& ring, int count, int row) const;
    void Blur(int row);
    void Halve(int outRow);

    ZMR::CImage<float>& m_out;
    int m_rows, m_cols, m_bands, m_values;
    CGaussianLines m_gaussian;
    int m_half, m_taps;
    int m_next = 0;  // rows added so far
    std::vector<float> m_filtered;  // the last 2h + 1 rows after the row pass
    std::vector<float> m_blurred;   // the last 3 smoothed rows
    std::vector<const float*> m_window;
    std::vector<float> m_padded;
};
