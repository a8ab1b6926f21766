#include <algorithm>
#include <cmath>
#include <vector>

#include "Paint.h"
#include "ScanRandom.h"
#include "Scene.h"

// Soft pastel hills: a few large facets of nearly the same light, shaded across the
// whole picture, their edges traced by faint light lines. Keypoints gather only where
// lines cross, few and alike, and most of a scan is smooth shading.
namespace scangen {

namespace {

constexpr int kCellsDown = 5;

// A faint line one pixel wide from a to b, as a thin quadrilateral.
void Line(ZMR::CImage<float>& picture, const float a[2], const float b[2], const Rgb& colour, float alpha)
{
    const float dr = b[0] - a[0], dc = b[1] - a[1];
    const float length = std::sqrt(dr * dr + dc * dc);
    if (length <= 0.0f)
        return;
    const float nr = -dc / length * 0.5f, nc = dr / length * 0.5f;
    const float corners[4][2] = {{a[0] + nr, a[1] + nc}, {b[0] + nr, b[1] + nc}, {b[0] - nr, b[1] - nc},
                                 {a[0] - nr, a[1] - nc}};
    FillConvexPolygon(picture, corners, 4, colour, alpha);
}

}  // namespace

void DrawSoftHills(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x4177);
    const float cell = static_cast<float>(rows) / kCellsDown;
    const int down = kCellsDown + 2, across = static_cast<int>(cols / cell) + 3;
    std::vector<float> cornerRow(static_cast<std::size_t>(down) * across), cornerCol(cornerRow.size());
    for (int i = 0; i < down; ++i)
        for (int j = 0; j < across; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * across + j;
            cornerRow[k] = (i - 1 + static_cast<float>(random.Uniform(-0.4, 0.4))) * cell;
            cornerCol[k] = (j - 1 + static_cast<float>(random.Uniform(-0.4, 0.4))) * cell;
        }
    const Rgb warm{235, 170, 140}, cool{120, 190, 180};
    struct Edge {
        std::size_t from, to;
    };
    std::vector<Edge> edges;
    for (int i = 0; i + 1 < down; ++i)
        for (int j = 0; j + 1 < across; ++j) {
            const std::size_t a = static_cast<std::size_t>(i) * across + j, b = a + 1, c = a + across, d = c + 1;
            const bool falling = random.Uniform() < 0.5;
            const std::size_t triangles[2][3] = {{a, b, falling ? d : c}, {falling ? a : b, d, c}};
            for (const auto& t : triangles) {
                float corners[3][2];
                float centreCol = 0;
                for (int k = 0; k < 3; ++k) {
                    corners[k][0] = cornerRow[t[k]];
                    corners[k][1] = cornerCol[t[k]];
                    centreCol += corners[k][1] / 3.0f;
                }
                const float across01 = std::clamp(centreCol / static_cast<float>(cols), 0.0f, 1.0f);
                const float light = static_cast<float>(random.Uniform(0.94, 1.06));
                FillConvexPolygon(picture, corners, 3, Scale(Mix(warm, cool, across01), light));
            }
            edges.push_back({a, b});
            edges.push_back({a, c});
            edges.push_back(falling ? Edge{a, d} : Edge{b, c});
        }
    // Light falling from the top: the whole picture shaded smoothly, facets and all.
    for (int r = 0; r < rows; ++r) {
        const float shade = 1.1f - 0.25f * static_cast<float>(r) / static_cast<float>(rows);
        for (int c = 0; c < cols; ++c)
            for (int band = 0; band < 3; ++band) {
                float& v = picture.pixelReference(r, c, 0)[band];
                v = std::min(255.0f, v * shade);
            }
    }
    const Rgb line{250, 250, 245};
    for (const Edge& e : edges) {
        const float a[2] = {cornerRow[e.from], cornerCol[e.from]}, b[2] = {cornerRow[e.to], cornerCol[e.to]};
        Line(picture, a, b, line, 0.45f);
    }
}

}  // namespace scangen
