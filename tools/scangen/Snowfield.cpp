#include <algorithm>
#include <cmath>
#include <vector>

#include "Paint.h"
#include "ProceduralNoise.h"
#include "ScanRandom.h"
#include "Scene.h"

// Lengths are in picture heights, as in the landscape, so the few things that stand
// out of the snow are as many per piece at any size.
namespace scangen {

namespace {

struct SnowSeeds {
    std::uint32_t ridge, shading, rock, grain;
};

Rgb SnowSky(float y, float ridge)
{
    return Mix({132, 170, 218}, {206, 222, 238}, Clamp01(y / std::max(ridge, 0.05f)));
}

// Snow in soft light: a slow swell of shading, no more than a few levels.
Rgb SnowColour(float x, float y, const SnowSeeds& s)
{
    const float swell = FractalNoise(x * 2.2f, y * 2.2f, 3, s.shading);
    const float light = 0.93f + 0.035f * swell - 0.04f * Clamp01(y - 0.5f);
    return Scale({246, 248, 252}, light);
}

// Bare rock where the slope is too steep to hold snow: a few veins near the ridge.
float RockCover(float x, float y, float ridge, const SnowSeeds& s)
{
    const float below = y - ridge;
    if (below < 0.0f || below > 0.22f)
        return 0.0f;
    const float vein = RidgedNoise(x * 7.0f, y * 3.0f, 4, s.rock);
    return SmoothStep(0.80f, 0.86f, vein) * (1.0f - below / 0.22f);
}

void DrawFir(ZMR::CImage<float>& picture, float baseRow, float col, float height, float shade)
{
    const Rgb needles = Scale({30, 56, 42}, shade);
    for (int tier = 0; tier < 3; ++tier) {
        const float top = baseRow - height * (1.0f - 0.22f * tier);
        const float bottom = baseRow - height * (0.45f - 0.2f * tier);
        const float half = height * (0.16f + 0.07f * tier);
        const float corners[3][2] = {{top, col}, {bottom, col + half}, {bottom, col - half}};
        FillConvexPolygon(picture, corners, 3, needles);
    }
    FillRect(picture, baseRow - 0.12f * height, col - 0.04f * height, baseRow, col + 0.04f * height, {70, 52, 40});
}

}  // namespace

void DrawSnowfield(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x5a0f);
    const SnowSeeds seeds = {static_cast<std::uint32_t>(random.Next()), static_cast<std::uint32_t>(random.Next()),
                             static_cast<std::uint32_t>(random.Next()), static_cast<std::uint32_t>(random.Next())};
    const float S = static_cast<float>(rows);
    std::vector<float> ridge(cols);
    for (int c = 0; c < cols; ++c) {
        const float x = c / S;
        ridge[c] = 0.26f - 0.08f * FractalNoise(x * 0.8f, 2.3f, 3, seeds.ridge) -
                   0.04f * RidgedNoise(x * 2.0f, 0.7f, 4, seeds.ridge + 1u);
    }

    for (int r = 0; r < rows; ++r) {
        const float y = r / S;
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float x = c / S;
            const float overRidge = Clamp01((y - ridge[c]) * S + 0.5f);
            Rgb colour = SnowSky(y, ridge[c]);
            if (overRidge > 0.0f) {
                Rgb ground = SnowColour(x, y, seeds);
                ground = Mix(ground, {88, 86, 94}, 0.85f * RockCover(x, y, ridge[c], seeds));
                colour = Mix(colour, ground, overRidge);
            }
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }

    // A few firs and stones stand out of the snow below the ridge, in loose clumps.
    const int clumps = static_cast<int>(cols / S * 40.0f) + 1;
    for (int i = 0; i < clumps; ++i) {
        const float centreCol = static_cast<float>(random.Uniform(0, cols));
        const float centreY = static_cast<float>(random.Uniform(0.45, 0.98));
        const int members = random.Integer(2, 6);
        for (int k = 0; k < members; ++k) {
            const float col = centreCol + static_cast<float>(random.Uniform(-0.04, 0.04)) * S;
            const float y = centreY + static_cast<float>(random.Uniform(-0.03, 0.03));
            const float size = static_cast<float>(random.Uniform(0.015, 0.045)) * S;
            if (random.Uniform() < 0.6)
                DrawFir(picture, y * S, col, size, static_cast<float>(random.Uniform(0.8, 1.2)));
            else
                FillDisc(picture, y * S, col, 0.25f * size, Scale({96, 92, 90}, 0.8f + 0.1f * k), 0.8f);
        }
    }

    // Film grain, fainter than on a busy photograph.
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float grain = 1.2f * GradientNoise(c * 0.42f, r * 0.42f, seeds.grain);
            for (int b = 0; b < 3; ++b)
                p[b] = std::min(255.0f, std::max(0.0f, p[b] + grain));
        }
    }
}

}  // namespace scangen
