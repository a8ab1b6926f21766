#pragma once
// Synthetic gray pictures for detector, matcher and benchmark: deterministic on every
// machine, with values on the 0 to 255 scale of a scan.

#include "SiftImage.h"

#include <cmath>
#include <cstdint>

namespace sift_test {

inline float HashUnit(int r, int c, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(r) * 73856093u ^ static_cast<std::uint32_t>(c) * 19349663u ^
                      seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffu) / 65535.0f;
}

// Smooth random relief with features about cell pixels across; any integer position.
inline float ValueNoise(int r, int c, int cell, std::uint32_t seed)
{
    const int r0 = r >= 0 ? r / cell : (r - cell + 1) / cell;
    const int c0 = c >= 0 ? c / cell : (c - cell + 1) / cell;
    float fr = static_cast<float>(r - r0 * cell) / cell, fc = static_cast<float>(c - c0 * cell) / cell;
    fr = fr * fr * (3.0f - 2.0f * fr);
    fc = fc * fc * (3.0f - 2.0f * fc);
    return (1.0f - fr) * ((1.0f - fc) * HashUnit(r0, c0, seed) + fc * HashUnit(r0, c0 + 1, seed)) +
           fr * ((1.0f - fc) * HashUnit(r0 + 1, c0, seed) + fc * HashUnit(r0 + 1, c0 + 1, seed));
}

// A textured scan: fine and coarse relief, values within 30 to 230.
inline float Texture(int r, int c, std::uint32_t seed = 1)
{
    return 30.0f + 150.0f * ValueNoise(r, c, 6, seed) + 50.0f * ValueNoise(r, c, 25, seed + 1);
}

inline float Blob(int r, int c, double centreRow, double centreCol, double sigma, float contrast)
{
    const double d2 = (r - centreRow) * (r - centreRow) + (c - centreCol) * (c - centreCol);
    return 60.0f + contrast * static_cast<float>(std::exp(-d2 / (2.0 * sigma * sigma)));
}

template <class PixelFn>
ImageSt* MakeImage(CStoragePools& pools, int rows, int cols, PixelFn pixel)
{
    ImageSt* image = CreateImage(rows, cols, kPoolImages, pools);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            image->pixels[r][c] = pixel(r, c);
    return image;
}

}  // namespace sift_test
