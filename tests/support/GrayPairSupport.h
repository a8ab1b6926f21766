#pragma once
// Two scans' gray pixels of one made-up scene, the second turned, scaled and moved
// by a known model: for tests of what is read off the pixels of a pair.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "MatchRefine.h"
#include "Matrix.h"

namespace graypair {

using Scene = std::function<float(float row, float col)>;

// Soft round spots of several sizes on a gray ground: every window of a spot's
// size fixes a position in both directions.
inline Scene Spots(unsigned seed, int count, float rows, float cols)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(0, rows), col(0, cols), size(2.5f, 6.0f), height(-90, 90);
    struct Spot {
        float r, c, s, h;
    };
    std::vector<Spot> spots;
    for (int i = 0; i < count; ++i)
        spots.push_back({row(random), col(random), size(random), height(random)});
    return [spots](float r, float c) {
        float v = 128;
        for (const Spot& s : spots) {
            const float d2 = (r - s.r) * (r - s.r) + (c - s.c) * (c - s.c);
            v += s.h * std::exp(-d2 / (2 * s.s * s.s));
        }
        return v;
    };
}

// Spots `width` to twice that wide: a heavily blurred photo's shapes, nothing sharp.
inline Scene Blobs(unsigned seed, int count, float rows, float cols, float width)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(0, rows), col(0, cols), size(width, 2 * width), height(-60, 60);
    std::vector<std::array<float, 4>> blobs;
    for (int i = 0; i < count; ++i)
        blobs.push_back({row(random), col(random), size(random), height(random)});
    return [blobs](float r, float c) {
        float v = 128;
        for (const auto& b : blobs)
            v += b[3] * std::exp(-((r - b[0]) * (r - b[0]) + (c - b[1]) * (c - b[1])) / (2 * b[2] * b[2]));
        return v;
    };
}

// The scene with a scan's own sensor grain: noise of `sigma` gray levels, a fresh
// value every pixel, differing from seed to seed.
inline Scene Grain(const Scene& scene, unsigned seed, float sigma)
{
    return [=](float r, float c) {
        std::uint32_t h = seed * 2654435761u ^ static_cast<std::uint32_t>(std::lround(r * 3)) * 2246822519u ^
                          static_cast<std::uint32_t>(std::lround(c * 3)) * 3266489917u;
        h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
        // Sum of two uniforms: roughly bell-shaped, of the given spread.
        const float u = static_cast<float>(h & 0xffff) / 65535.0f + static_cast<float>(h >> 16) / 65535.0f - 1.0f;
        return scene(r, c) + u * sigma * 2.45f;
    };
}

// One random motif of spots, the same in every cell of a `period` lattice: a picture
// that repeats exactly.
inline Scene Lattice(float period)
{
    const Scene motif = Spots(11, 12, period, period);
    return [=](float r, float c) {
        return motif(std::fmod(r + 10 * period, period), std::fmod(c + 10 * period, period));
    };
}

// The scene seen through `toScene` (a scan pixel to the scene), as one gray level.
inline GrayPyramid Scan(int rows, int cols, const Scene& scene, const std::function<void(float&, float&)>& toScene)
{
    GrayPyramid pyramid(1);
    GrayScan& gray = pyramid[0];
    gray.rows = rows, gray.cols = cols;
    gray.pixels.resize(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            float sr = static_cast<float>(r), sc = static_cast<float>(c);
            toScene(sr, sc);
            const float v = scene(sr, sc) + 0.5f;
            gray.pixels[static_cast<std::size_t>(r) * cols + c] =
                static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    BuildGrayPyramid(pyramid);
    return pyramid;
}

// Scan l sees the scene turned by `degrees` and scaled by `scale` about (100, 100),
// then moved by (dr, dc); scan k sees it as it is. model maps k onto l.
struct Pair {
    GrayPyramid k, l;
    CMatrix<float> model;
    void Map(float r, float c, float& lr, float& lc) const
    {
        lr = model(0, 0) * r + model(0, 1) * c + model(0, 2);
        lc = model(1, 0) * r + model(1, 1) * c + model(1, 2);
    }
};

inline Pair MakePair(const Scene& seenByK, const Scene& seenByL, float degrees, float scale, float dr, float dc,
                     int size = 200)
{
    const float t = degrees * 3.14159265f / 180.0f;
    const float a = scale * std::cos(t), b = scale * std::sin(t);
    Pair pair;
    pair.model.Create(3, 3);
    // l = A (k - centre) + centre + shift, with A = [a, -b; b, a].
    pair.model(0, 0) = a, pair.model(0, 1) = -b, pair.model(1, 0) = b, pair.model(1, 1) = a;
    pair.model(0, 2) = 100 - a * 100 + b * 100 + dr;
    pair.model(1, 2) = 100 - b * 100 - a * 100 + dc;
    pair.model(2, 2) = 1;
    pair.k = Scan(size, size, seenByK, [](float&, float&) {});
    const float det = a * a + b * b;
    pair.l = Scan(size, size, seenByL, [=](float& r, float& c) {
        const float x = r - 100 - dr, y = c - 100 - dc;
        r = (a * x + b * y) / det + 100;
        c = (-b * x + a * y) / det + 100;
    });
    return pair;
}

inline Pair MakePair(const Scene& scene, float degrees, float scale, float dr, float dc, int size = 200)
{
    return MakePair(scene, scene, degrees, scale, dr, dc, size);
}

}  // namespace graypair
