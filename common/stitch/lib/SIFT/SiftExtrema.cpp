/*
 * Decides, sample by sample, whether a difference-of-Gaussian value is larger in size than a
 * threshold and also the extreme of its 3 x 3 neighbourhood. The four-sample form uses SSE2 lanes
 * when the compiler targets them and otherwise calls the scalar test four times, so both forms
 * give the same bits.
 */
#include "SiftExtrema.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool LocalMaxMin(float value, const ImageSt* dog, int row, int col)
{
    for (int r = row - 1; r <= row + 1; ++r) {
        const float* p = dog->pixels[r];
        for (int c = col - 1; c <= col + 1; ++c) {
            // A positive value must be a maximum and any other value a minimum, so a value of
            // exactly zero is tested as a minimum.
            if (value > 0.0f ? p[c] > value : p[c] < value)
                return false;
        }
    }
    return true;
}

bool StrongLocalExtremum(const ImageSt* dog, int row, int col, float threshold)
{
    const float value = dog->pixels[row][col];
    return std::fabs(value) > threshold && LocalMaxMin(value, dog, row, col);
}

#if defined(__SSE2__)
unsigned StrongLocalExtremaOfFour(const ImageSt* dog, int row, int col, float threshold)
{
    const float* centre = dog->pixels[row] + col;
    const __m128 value = _mm_loadu_ps(centre);
    // Clearing the sign bit gives the absolute value in each lane.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), value);
    const __m128 strong = _mm_cmpgt_ps(magnitude, _mm_set1_ps(threshold));
    // Most samples are weak: their neighbours are not read.
    if (_mm_movemask_ps(strong) == 0)
        return 0;
    __m128 above = _mm_setzero_ps(), below = _mm_setzero_ps();
    for (int r = row - 1; r <= row + 1; ++r) {
        const float* p = dog->pixels[r] + col;
        for (int dc = -1; dc <= 1; ++dc) {
            const __m128 neighbour = _mm_loadu_ps(p + dc);
            above = _mm_or_ps(above, _mm_cmpgt_ps(neighbour, value));
            below = _mm_or_ps(below, _mm_cmplt_ps(neighbour, value));
        }
    }
    // A lane with a positive centre fails when any neighbour is larger, and every other lane fails
    // when any neighbour is smaller, as in LocalMaxMin.
    const __m128 positive = _mm_cmpgt_ps(value, _mm_setzero_ps());
    const __m128 fails = _mm_or_ps(_mm_and_ps(positive, above), _mm_andnot_ps(positive, below));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_andnot_ps(fails, strong)));
}
#else
unsigned StrongLocalExtremaOfFour(const ImageSt* dog, int row, int col, float threshold)
{
    unsigned lanes = 0;
    for (int k = 0; k < 4; ++k)
        lanes |= StrongLocalExtremum(dog, row, col + k, threshold) ? 1u << k : 0u;
    return lanes;
}
#endif
