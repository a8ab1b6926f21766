#include <algorithm>
#include <cmath>
#include <vector>

#include "Paint.h"
#include "ScanRandom.h"
#include "Scene.h"

// A smooth abstract of blue and violet gradients crossed by a few soft, curved light
// edges: nearly nothing to hold on to but the edges, and those bend slowly, so that
// a stretch of one looks much like the next. Lengths are in picture heights.
namespace scangen {

namespace {

struct Glow {
    float row, col, radius;
    Rgb colour;
};

struct Arc {
    float row, col, radius;  // a circle far larger than the picture
    float width, strength;
};

}  // namespace

void DrawSoftGradients(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x5a0f);
    const float S = static_cast<float>(rows), W = static_cast<float>(cols);
    const Rgb colours[4] = {{40, 50, 140}, {110, 60, 170}, {70, 120, 200}, {150, 90, 190}};
    std::vector<Glow> glows;
    for (int i = 0; i < 5; ++i)
        glows.push_back({static_cast<float>(random.Uniform(0.0, 1.0)) * S, static_cast<float>(random.Uniform(0.0, 1.0)) * W,
                         static_cast<float>(random.Uniform(0.4, 0.9)) * S, colours[random.Integer(0, 3)]});
    std::vector<Arc> arcs;
    const int arcCount = random.Integer(2, 4);
    for (int i = 0; i < arcCount; ++i) {
        const float radius = static_cast<float>(random.Uniform(1.2, 3.0)) * S;
        const float angle = static_cast<float>(random.Uniform(0.0, 6.2831853));
        // Centred off the picture, so that the arc sweeps across it.
        const float centreRow = 0.5f * S + (radius + static_cast<float>(random.Uniform(-0.4, 0.4)) * S) * std::sin(angle);
        const float centreCol = 0.5f * W + (radius + static_cast<float>(random.Uniform(-0.4, 0.4)) * S) * std::cos(angle);
        arcs.push_back({centreRow, centreCol, radius, static_cast<float>(random.Uniform(0.004, 0.012)) * S,
                        static_cast<float>(random.Uniform(35.0, 70.0))});
    }
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            float total = 1e-6f, red = 0, green = 0, blue = 0;
            for (const Glow& g : glows) {
                const float dr = static_cast<float>(r) - g.row, dc = static_cast<float>(c) - g.col;
                const float w = std::exp(-(dr * dr + dc * dc) / (2.0f * g.radius * g.radius));
                total += w, red += w * g.colour.r, green += w * g.colour.g, blue += w * g.colour.b;
            }
            float light = 0;
            for (const Arc& a : arcs) {
                const float dr = static_cast<float>(r) - a.row, dc = static_cast<float>(c) - a.col;
                const float off = std::sqrt(dr * dr + dc * dc) - a.radius;
                // A soft bright line, and a glow fading away on its inner side.
                light += a.strength * std::exp(-off * off / (2.0f * a.width * a.width));
                if (off < 0.0f)
                    light += 0.35f * a.strength * std::exp(off / (12.0f * a.width));
            }
            p[0] = std::min(255.0f, red / total + light);
            p[1] = std::min(255.0f, green / total + light);
            p[2] = std::min(255.0f, blue / total + 0.8f * light);
        }
    }
}

}  // namespace scangen
