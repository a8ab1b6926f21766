#include <algorithm>
#include <cmath>

#include "ScanRandom.h"
#include "Scene.h"

// Rows of identical woven metal panels in black and white: each panel a basket weave
// of short bright strips, framed by a dark seam, every panel the same as the next.
// Only the light, falling unevenly across the wall, tells one panel from another.
// Lengths are in picture heights.
namespace scangen {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kMostCells = 8;

// One panel, the same everywhere: cells of a weave whose strips run one way or the
// other as the panel's own pattern has it, rivets at its corners.
struct Panel {
    float side, cell, seam;
    int cells;
    bool across[kMostCells][kMostCells];
    float rivets[4][2];

    float Gray(float u, float v) const
    {
        if (u < seam || v < seam || u > side - seam || v > side - seam)
            return 35.0f;
        for (const auto& rivet : rivets) {
            const float du = u - rivet[0], dv = v - rivet[1];
            const float d2 = (du * du + dv * dv) / (0.25f * cell * cell);
            if (d2 < 1.0f)
                return 230.0f - 120.0f * d2 + 25.0f * du / cell;  // a dome lit from one side
        }
        const int i = std::min(cells - 1, static_cast<int>((u - seam) / cell));
        const int j = std::min(cells - 1, static_cast<int>((v - seam) / cell));
        const float along = across[i][j] ? u : v;  // strips run one way or the other
        const float strip = 0.5f + 0.5f * std::cos(kTwoPi * along / (cell / 3.0f));
        const float inCell = std::fmod((across[i][j] ? v : u) - seam, cell) / cell;
        // A strip is lit along its crown and shadowed where it dips under its neighbour.
        return 70.0f + 150.0f * strip * (0.55f + 0.45f * std::sin(3.1415927f * inCell));
    }
};

}  // namespace

void DrawPanels(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x9a4e);
    const float S = static_cast<float>(rows);
    Panel panel;
    panel.side = static_cast<float>(random.Uniform(0.14, 0.2)) * S;
    panel.seam = 0.04f * panel.side;
    panel.cells = random.Integer(5, kMostCells);
    panel.cell = (panel.side - 2.0f * panel.seam) / static_cast<float>(panel.cells);
    for (auto& line : panel.across)
        for (bool& a : line)
            a = random.Uniform() < 0.5;
    for (auto& rivet : panel.rivets) {
        rivet[0] = panel.seam + static_cast<float>(random.Uniform(0.5, panel.cells - 0.5)) * panel.cell;
        rivet[1] = panel.seam + static_cast<float>(random.Uniform(0.5, panel.cells - 0.5)) * panel.cell;
    }
    const float offsetRow = static_cast<float>(random.Uniform(0.0, 1.0)) * panel.side;
    const float offsetCol = static_cast<float>(random.Uniform(0.0, 1.0)) * panel.side;
    // One broad light across the whole wall.
    const float lightRow = static_cast<float>(random.Uniform(0.2, 0.8)) * S;
    const float lightCol = static_cast<float>(random.Uniform(0.2, 0.8)) * static_cast<float>(cols);
    const float reach = 0.8f * std::max(S, static_cast<float>(cols));
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        const float v = std::fmod(static_cast<float>(r) + offsetRow, panel.side);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float u = std::fmod(static_cast<float>(c) + offsetCol, panel.side);
            const float dr = (static_cast<float>(r) - lightRow) / reach, dc = (static_cast<float>(c) - lightCol) / reach;
            const float light = 0.55f + 0.55f * std::exp(-2.0f * (dr * dr + dc * dc));
            p[0] = p[1] = p[2] = std::min(255.0f, panel.Gray(u, v) * light);
        }
    }
}

}  // namespace scangen
