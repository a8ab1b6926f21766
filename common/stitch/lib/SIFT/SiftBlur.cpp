#include "SiftBlur.h"

#include <algorithm>
#include <vector>

#include "EngineThreads.h"
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {
const float kConv5[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
const float kConv7[7] = {0.04f, 0.1f, 0.22f, 0.28f, 0.22f, 0.1f, 0.04f};
constexpr int kMaxTaps = 9;
const float kConv9[kMaxTaps] = {0.02f, 0.0514f, 0.1183f, 0.1951f, 0.2305f, 0.1951f, 0.1183f, 0.0514f, 0.02f};

// out[c] = sum over taps k of weights[k] * in[k][c], summed tap by tap from the
// first in float, the same order for rows and columns. Each output is finished in
// a register instead of passing over the output row once per tap.
void WeightedSum(float* out, const float* const* in, const float* weights, int taps, int n)
{
    int c = 0;
#if defined(__SSE2__)
    for (; c + 8 <= n; c += 8) {
        __m128 w = _mm_set1_ps(weights[0]);
        __m128 low = _mm_mul_ps(w, _mm_loadu_ps(in[0] + c));
        __m128 high = _mm_mul_ps(w, _mm_loadu_ps(in[0] + c + 4));
        for (int k = 1; k < taps; ++k) {
            w = _mm_set1_ps(weights[k]);
            low = _mm_add_ps(low, _mm_mul_ps(w, _mm_loadu_ps(in[k] + c)));
            high = _mm_add_ps(high, _mm_mul_ps(w, _mm_loadu_ps(in[k] + c + 4)));
        }
        _mm_storeu_ps(out + c, low);
        _mm_storeu_ps(out + c + 4, high);
    }
#endif
    for (; c < n; ++c) {
        float sum = weights[0] * in[0][c];
        for (int k = 1; k < taps; ++k)
            sum = sum + weights[k] * in[k][c];
        out[c] = sum;
    }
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
    ParallelRanges(source->rows, kRowGrain, [&](int begin, int end) {
        std::vector<float> padded(static_cast<std::size_t>(cols) + taps);
        float* buffer = padded.data();
        for (int r = begin; r < end; ++r) {
            const float* in = source->pixels[r];
            std::fill(buffer, buffer + half, in[0]);
            std::memcpy(buffer + half, in, sizeof(float) * cols);
            std::fill(buffer + half + cols, buffer + 2 * half + cols, in[cols - 1]);
            const float* shifted[kMaxTaps];
            for (int k = 0; k < taps; ++k)
                shifted[k] = buffer + k;
            WeightedSum(m_rowsBlurred.data() + static_cast<std::size_t>(r) * cols, shifted, weights, taps, cols);
        }
    });
}

void CSiftBlur::BlurColumns(ImageSt* destination, const float* weights, int taps)
{
    const int rows = destination->rows, cols = destination->cols, half = taps / 2;
    const float* source = m_rowsBlurred.data();
    ParallelRanges(rows, kRowGrain, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            float* out = destination->pixels[r];
            const float* in[kMaxTaps];
            for (int k = 0; k < taps; ++k)
                in[k] = source + static_cast<std::size_t>(std::clamp(r + k - half, 0, rows - 1)) * cols;
            WeightedSum(out, in, weights, taps, cols);
        }
    });
}
