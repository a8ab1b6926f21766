/*
 * Draws a printed fabric. The picture starts as a ground colour from one of four palettes, varied
 * pixel by pixel with noise. One flower-and-diamond motif is then stamped on a square lattice,
 * each copy slightly shifted and its ink scaled. Every random value is drawn in a fixed order from
 * one stream made from the seed, and all channels are clamped at the end.
 */
#include <algorithm>
#include <cmath>

#include "Paint.h"
#include "ProceduralNoise.h"
#include "ScanRandom.h"
#include "Scene.h"

// A printed fabric: one motif repeated on a lattice, each print a little off in
// place and ink, as on real cloth. Lengths are in picture heights.
namespace scangen {

namespace {

struct Palette {
    Rgb ground, petal, centre, diamond;
};

const Palette kPalettes[4] = {
    {{236, 226, 204}, {170, 52, 60}, {232, 180, 40}, {40, 92, 120}},
    {{212, 226, 232}, {36, 70, 130}, {240, 240, 230}, {190, 120, 40}},
    {{246, 238, 228}, {60, 120, 70}, {200, 60, 90}, {90, 80, 70}},
    {{40, 44, 60}, {220, 200, 120}, {180, 60, 50}, {150, 170, 200}},
};

void DrawMotif(ZMR::CImage<float>& picture, float row, float col, float period, float turn, const Palette& p,
               float ink, std::uint32_t variant)
{
    // Petals sit 0.17 of a period out with radius 0.13; neighbouring petals are 0.24 apart, so the
    // four overlap into one flower.
    const float petalRadius = 0.13f * period, reach = 0.17f * period;
    for (int k = 0; k < 4; ++k) {
        if (variant % 7u == 0u && k == 2)
            continue;  // a misprinted petal
        const float angle = turn + 1.5707963f * k;
        FillDisc(picture, row + reach * std::sin(angle), col + reach * std::cos(angle), petalRadius,
                 Scale(p.petal, ink), 0.3f);
    }
    FillDisc(picture, row, col, 0.08f * period, Scale(p.centre, ink));
    // The diamond sits half a period down and right of the flower, in the gap between four
    // neighbouring motifs.
    const float h = 0.5f * period, d = 0.07f * period;
    const float diamond[4][2] = {{row + h - d, col + h}, {row + h, col + h + d}, {row + h + d, col + h},
                                 {row + h, col + h - d}};
    FillConvexPolygon(picture, diamond, 4, Scale(p.diamond, ink));
}

}  // namespace

void DrawPattern(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x9a77);
    const Palette& palette = kPalettes[random.Integer(0, 3)];
    const float S = static_cast<float>(rows);
    const float period = static_cast<float>(random.Uniform(0.07, 0.11)) * S;
    const float turn = static_cast<float>(random.Uniform(0.0, 1.5707963));
    const std::uint32_t weave = static_cast<std::uint32_t>(random.Next());
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            // The first noise is sampled at half a unit per pixel and the second at four units per
            // picture height, so they vary on very different scales. The seeds weave and weave + 1
            // keep the two apart, and the ground stays close to 0.97 of the palette colour.
            const float thread = 0.97f + 0.03f * GradientNoise(c * 0.5f, r * 0.5f, weave) +
                                 0.02f * FractalNoise(c / S * 4.0f, r / S * 4.0f, 3, weave + 1u);
            const Rgb colour = Scale(palette.ground, thread);
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
    // Starting at -1 and adding two extra lattice steps covers motifs that hang over any edge:
    // period 50 and 400 columns give centres from -25 to 475.
    const int across = static_cast<int>(cols / period) + 2, down = static_cast<int>(rows / period) + 2;
    for (int i = -1; i < down; ++i)
        for (int j = -1; j < across; ++j) {
            const float row = (i + 0.5f) * period + static_cast<float>(random.Uniform(-0.03, 0.03)) * period;
            const float col = (j + 0.5f) * period + static_cast<float>(random.Uniform(-0.03, 0.03)) * period;
            const float ink = static_cast<float>(random.Uniform(0.88, 1.08));
            DrawMotif(picture, row, col, period, turn, palette, ink, static_cast<std::uint32_t>(random.Next()));
        }
    // Petal lighting up to 1.3 times and ink up to 1.08 times can push channels past 255, so every
    // value is brought back into 0..255.
    for (int i = 0; i < picture.nData(); ++i)
        picture[i] = std::min(255.0f, std::max(0.0f, picture[i]));
}

}  // namespace scangen
