#include "SiftBlur.h"

#include <algorithm>
#include <cstring>

namespace {
const float kConv5[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
const float kConv7[7] = {0.04f, 0.1f, 0.22f, 0.28f, 0.22f, 0.1f, 0.04f};
const float kConv9[9] = {0.02f, 0.0514f, 0.1183f, 0.1951f, 0.2305f, 0.1951f, 0.1183f, 0.0514f, 0.02f};

// out[c] = w * in[c] on the first tap, out[c] += w * in[c] on the others: each
// output summed tap by tap in the same order. Unaliased and four at a time, so the
// compiler can use vector instructions.
void AccumulateTap(float* __restrict out, const float* __restrict in, float w, int n, bool first)
{
    int c = 0;
    if (first) {
        for (; c + 4 <= n; c += 4) {
            out[c] = w * in[c];
            out[c + 1] = w * in[c + 1];
            out[c + 2] = w * in[c + 2];
            out[c + 3] = w * in[c + 3];
        }
        for (; c < n; ++c)
            out[c] = w * in[c];
        return;
    }
    for (; c + 4 <= n; c += 4) {
        out[c] = out[c] + w * in[c];
        out[c + 1] = out[c + 1] + w * in[c + 1];
        out[c + 2] = out[c + 2] + w * in[c + 2];
        out[c + 3] = out[c + 3] + w * in[c + 3];
    }
    for (; c < n; ++c)
        out[c] = out[c] + w * in[c];
}

}  // namespace

void CSiftBlur::GaussianBlur(const ImageSt* source, ImageSt* destination, int kernelLevel)
{
    if (source->rows <= 0 || source->cols <= 0)
        return;
    const float* weights = kernelLevel == 0 ? kConv5 : kernelLevel == 1 ? kConv7 : kConv9;
    const int taps = kernelLevel == 0 ? 5 : kernelLevel == 1 ? 7 : 9;
    m_rowsBlurred.resize(static_cast<std::size_t>(source->rows) * source->cols);
    BlurRows(source, weights, taps);
    BlurColumns(destination, weights, taps);
}

// Each output is summed tap by tap from the first, the same order for rows and columns.
void CSiftBlur::BlurRows(const ImageSt* source, const float* weights, int taps)
{
    const int cols = source->cols, half = taps / 2;
    m_rowBuffer.resize(static_cast<std::size_t>(cols) + taps);
    float* buffer = m_rowBuffer.data();
    for (int r = 0; r < source->rows; ++r) {
        const float* in = source->pixels[r];
        std::fill(buffer, buffer + half, in[0]);
        std::memcpy(buffer + half, in, sizeof(float) * cols);
        std::fill(buffer + half + cols, buffer + 2 * half + cols, in[cols - 1]);
        float* out = m_rowsBlurred.data() + static_cast<std::size_t>(r) * cols;
        for (int k = 0; k < taps; ++k)
            AccumulateTap(out, buffer + k, weights[k], cols, k == 0);
    }
}

void CSiftBlur::BlurColumns(ImageSt* destination, const float* weights, int taps)
{
    const int rows = destination->rows, cols = destination->cols, half = taps / 2;
    const float* source = m_rowsBlurred.data();
    for (int r = 0; r < rows; ++r) {
        float* out = destination->pixels[r];
        for (int k = 0; k < taps; ++k) {
            const float* in = source + static_cast<std::size_t>(std::clamp(r + k - half, 0, rows - 1)) * cols;
            AccumulateTap(out, in, weights[k], cols, k == 0);
        }
    }
}
