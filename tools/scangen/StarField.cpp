#include <algorithm>
#include <cmath>

#include "Paint.h"
#include "ProceduralNoise.h"
#include "ScanRandom.h"
#include "Scene.h"

namespace scangen {

namespace {
// Stars are points at any size, so they are counted per pixel: one in about 480,
// dark sky between them, yet each with neighbours enough to be told apart.
constexpr double kStarsPerPixel = 1.0 / 480.0;
}  // namespace

void DrawStarField(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x57a2);
    const std::uint32_t glowSeed = static_cast<std::uint32_t>(random.Next());
    const float S = static_cast<float>(rows);
    // A faint band of glow across a night sky.
    const float bandAngle = static_cast<float>(random.Uniform(-0.6, 0.6));
    const float bandOffset = static_cast<float>(random.Uniform(0.3, 0.7));
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float x = c / S, y = r / S;
            const float across = y - bandOffset - bandAngle * (x - 0.5f * cols / S);
            const float band = std::exp(-across * across / 0.02f);
            const float glow = band * (10.0f + 8.0f * FractalNoise(x * 3.0f, y * 3.0f, 4, glowSeed));
            p[0] = 6.0f + glow;
            p[1] = 8.0f + glow;
            p[2] = 18.0f + 1.2f * glow;
        }
    }

    const int stars = static_cast<int>(kStarsPerPixel * rows * cols) + 1;
    for (int i = 0; i < stars; ++i) {
        const float row = static_cast<float>(random.Uniform(0, rows));
        const float col = static_cast<float>(random.Uniform(0, cols));
        const float brightness = static_cast<float>(random.Uniform(0.25, 1.0));
        // Most stars are points; a few bright ones spread a little.
        const float radius = random.Uniform() < 0.12 ? static_cast<float>(random.Uniform(1.6, 2.8))
                                                     : static_cast<float>(random.Uniform(0.6, 1.4));
        const float tint = static_cast<float>(random.Uniform(-1.0, 1.0));
        const Rgb colour = {255.0f * brightness * (1.0f + 0.08f * tint), 250.0f * brightness,
                            255.0f * brightness * (1.0f - 0.08f * tint)};
        FillDisc(picture, row, col, 2.0f * radius, colour, 0.0f, 0.25f);
        FillDisc(picture, row, col, radius, colour);
    }
    for (int i = 0; i < picture.nData(); ++i)
        picture[i] = std::min(255.0f, std::max(0.0f, picture[i]));
}

}  // namespace scangen
