/*
 * Computes gradient noise and its octave sums from position and seed alone. GradientNoise hashes
 * the four lattice corners around a point into gradient directions. It takes each gradient's dot
 * product with the offset to the point and blends the four with a smooth fade. FractalNoise and
 * RidgedNoise sum such layers through SumOctaves, with a different seed for each octave.
 */
#include "ProceduralNoise.h"

#include <cmath>

#include "ScanRandom.h"

namespace scangen {

namespace {
const float kGradients[16][2] = {
    {1.0f, 0.0f},         {0.92388f, 0.38268f},  {0.70711f, 0.70711f},  {0.38268f, 0.92388f},
    {0.0f, 1.0f},         {-0.38268f, 0.92388f}, {-0.70711f, 0.70711f}, {-0.92388f, 0.38268f},
    {-1.0f, 0.0f},        {-0.92388f, -0.38268f}, {-0.70711f, -0.70711f}, {-0.38268f, -0.92388f},
    {0.0f, -1.0f},        {0.38268f, -0.92388f}, {0.70711f, -0.70711f},  {0.92388f, -0.38268f}};

// The fade is 6t^5 - 15t^4 + 10t^3. It is 0 at t = 0 and 1 at t = 1, with flat slope and curvature
// at both ends, so the blend shows no creases at cell edges.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Corner(std::int32_t ix, std::int32_t iy, float dx, float dy, std::uint32_t seed)
{
    // The low four bits of the hash pick one of the sixteen gradients.
    const float* g = kGradients[HashPoint(ix, iy, seed) & 15u];
    return g[0] * dx + g[1] * dy;
}
}  // namespace

float GradientNoise(float x, float y, std::uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    // Flooring first puts negative coordinates in the right cell: x = -0.3 gives ix = -1 and dx =
    // 0.7.
    const std::int32_t ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const float dx = x - fx, dy = y - fy;
    const float n00 = Corner(ix, iy, dx, dy, seed);
    const float n10 = Corner(ix + 1, iy, dx - 1.0f, dy, seed);
    const float n01 = Corner(ix, iy + 1, dx, dy - 1.0f, seed);
    const float n11 = Corner(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f, seed);
    const float u = Fade(dx), v = Fade(dy);
    const float top = n00 + u * (n10 - n00);
    const float bottom = n01 + u * (n11 - n01);
    // Two-dimensional gradient noise stays within about +-0.7; scale it to +-1.
    return 1.4142f * (top + v * (bottom - top));
}

namespace {
// Sums octaves of a layer; each octave doubles the frequency, halves the weight and
// turns a little, so the lattice directions do not show.
template <class Layer>
float SumOctaves(float x, float y, int octaves, Layer layer)
{
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * layer(x, y, static_cast<std::uint32_t>(i));
        norm += amplitude;
        // The matrix (1.6, 1.2; -1.2, 1.6) turns the plane and stretches it by exactly 2, which
        // doubles the frequency; the offsets keep the octaves from sharing an origin.
        const float nx = 1.6f * x + 1.2f * y + 17.3f;
        const float ny = -1.2f * x + 1.6f * y + 5.1f;
        x = nx;
        y = ny;
        amplitude *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in one layer's range; for three octaves they
    // sum to 0.875. Zero octaves give 0.
    return norm > 0.0f ? sum / norm : 0.0f;
}
}  // namespace

float FractalNoise(float x, float y, int octaves, std::uint32_t seed)
{
    // Octave i uses seed + 101 * i, so the layers are not copies of one another.
    return SumOctaves(x, y, octaves,
                      [seed](float u, float v, std::uint32_t i) { return GradientNoise(u, v, seed + 101u * i); });
}

float RidgedNoise(float x, float y, int octaves, std::uint32_t seed)
{
    return SumOctaves(x, y, octaves, [seed](float u, float v, std::uint32_t i) {
        // The crest lies where the noise crosses zero: n = 0 gives 1 and |n| = 1 gives 0, and
        // squaring sharpens the crests.
        const float n = 1.0f - std::fabs(GradientNoise(u, v, seed + 131u * i));
        return n * n;
    });
}

float SmoothStep(float edge0, float edge1, float x)
{
    // SmoothStep(0.8, 0.86, 0.83) gives t = 0.5 and returns 0.5; values below edge0 give 0 and
    // values above edge1 give 1.
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace scangen
