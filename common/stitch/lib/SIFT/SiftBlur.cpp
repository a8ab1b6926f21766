#include "SiftBlur.h"

#include <algorithm>
#include <cstring>

namespace {
const float kConv5[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
const float kConv7[7] = {0.04f, 0.1f, 0.22f, 0.28f, 0.22f, 0.1f, 0.04f};
const float kConv9[9] = {0.02f, 0.0514f, 0.1183f, 0.1951f, 0.2305f, 0.1951f, 0.1183f, 0.0514f, 0.02f};
}  // namespace

void CSiftBlur::GaussianBlur(ImageSt* image, int kernelLevel)
{
    if (image->rows <= 0 || image->cols <= 0)
        return;
    const float* weights = kernelLevel == 0 ? kConv5 : kernelLevel == 1 ? kConv7 : kConv9;
    const int taps = kernelLevel == 0 ? 5 : kernelLevel == 1 ? 7 : 9;
    BlurRows(image, weights, taps);
    BlurColumns(image, weights, taps);
}

// Each output is summed tap by tap from the first, the same order for rows and columns.
void CSiftBlur::BlurRows(ImageSt* image, const float* weights, int taps)
{
    const int cols = image->cols, half = taps / 2;
    m_rowBuffer.resize(static_cast<std::size_t>(cols) + taps);
    float* buffer = m_rowBuffer.data();
    for (int r = 0; r < image->rows; ++r) {
        float* row = image->pixels[r];
        std::fill(buffer, buffer + half, row[0]);
        std::memcpy(buffer + half, row, sizeof(float) * cols);
        std::fill(buffer + half + cols, buffer + 2 * half + cols, row[cols - 1]);
        std::fill(row, row + cols, 0.0f);
        for (int k = 0; k < taps; ++k) {
            const float w = weights[k];
            const float* in = buffer + k;
            for (int c = 0; c < cols; ++c)
                row[c] += w * in[c];
        }
    }
}

void CSiftBlur::BlurColumns(ImageSt* image, const float* weights, int taps)
{
    const int rows = image->rows, cols = image->cols, half = taps / 2;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    m_imageCopy.resize(count);
    std::memcpy(m_imageCopy.data(), image->pixels[0], sizeof(float) * count);
    const float* source = m_imageCopy.data();
    for (int r = 0; r < rows; ++r) {
        float* out = image->pixels[r];
        std::fill(out, out + cols, 0.0f);
        for (int k = 0; k < taps; ++k) {
            const int from = std::clamp(r + k - half, 0, rows - 1);
            const float w = weights[k];
            const float* in = source + static_cast<std::size_t>(from) * cols;
            for (int c = 0; c < cols; ++c)
                out[c] += w * in[c];
        }
    }
}
