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
    BlurRows(source, destination, weights, taps);
    BlurColumns(destination, weights, taps);
}

// Each output is summed tap by tap from the first, the same order for rows and columns.
// A row is copied out before it is written, so source and destination may be one.
void CSiftBlur::BlurRows(const ImageSt* source, ImageSt* destination, const float* weights, int taps)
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
            WeightedSum(destination->pixels[r], shifted, weights, taps, cols);
        }
    });
}

// In place, a band of rows on each thread, top to bottom. The rows above that a
// band's window still needs are kept as they were in a ring of half + 1 rows, and the
// rows within half of each edge between bands are copied out before any band writes,
// so no second image is needed.
void CSiftBlur::BlurColumns(ImageSt* image, const float* weights, int taps)
{
    const int rows = image->rows, half = taps / 2, ringRows = half + 1, window = 2 * half;
    const std::size_t cols = static_cast<std::size_t>(image->cols);
    const int bands = std::max(1, std::min(rows / kRowGrain, 4 * EngineThreads()));
    const auto edge = [&](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };
    // Edge e (1 to bands - 1) keeps rows edge(e) - half to edge(e) + half - 1.
    std::vector<float> edges(static_cast<std::size_t>(std::max(0, bands - 1)) * window * cols);
    const auto edgeRow = [&](int e, int row) {
        return edges.data() + (static_cast<std::size_t>(e - 1) * window + (row - (edge(e) - half))) * cols;
    };
    for (int e = 1; e < bands; ++e)
        for (int row = std::max(0, edge(e) - half); row < std::min(rows, edge(e) + half); ++row)
            std::memcpy(edgeRow(e, row), image->pixels[row], sizeof(float) * cols);
    ParallelFor(bands, [&](int band) {
        const int top = edge(band), bottom = edge(band + 1);
        std::vector<float> ring(cols * ringRows);
        const auto kept = [&](int r) { return ring.data() + static_cast<std::size_t>(r % ringRows) * cols; };
        for (int r = top; r < bottom; ++r) {
            float* out = image->pixels[r];
            std::memcpy(kept(r), out, sizeof(float) * cols);
            const float* in[kMaxTaps];
            for (int k = 0; k < taps; ++k) {
                const int from = std::clamp(r + k - half, 0, rows - 1);
                in[k] = from < top       ? edgeRow(band, from)
                        : from <= r      ? kept(from)
                        : from < bottom  ? image->pixels[from]
                                         : edgeRow(band + 1, from);
            }
            WeightedSum(out, in, weights, taps, static_cast<int>(cols));
        }
    });
}
