#include <algorithm>
#include <cmath>
#include <vector>

#include "FacetGrid.h"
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
    const FacetGrid grid(rows, cols, kCellsDown, 0.4, random);
    const Rgb warm{235, 170, 140}, cool{120, 190, 180};
    struct Edge {
        std::size_t from, to;
    };
    std::vector<Edge> edges;
    grid.ForEachCell(random, [&](const FacetCell& cell) {
        for (const auto& t : cell.triangles) {
            float corners[3][2];
            float centreCol = 0;
            for (int k = 0; k < 3; ++k) {
                grid.Corner(t[k], corners[k]);
                centreCol += corners[k][1] / 3.0f;
            }
            const float across01 = std::clamp(centreCol / static_cast<float>(cols), 0.0f, 1.0f);
            const float light = static_cast<float>(random.Uniform(0.94, 1.06));
            FillConvexPolygon(picture, corners, 3, Scale(Mix(warm, cool, across01), light));
        }
        edges.push_back({cell.a, cell.b});
        edges.push_back({cell.a, cell.c});
        edges.push_back(cell.falling ? Edge{cell.a, cell.d} : Edge{cell.b, cell.c});
    });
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
        float a[2], b[2];
        grid.Corner(e.from, a);
        grid.Corner(e.to, b);
        Line(picture, a, b, line, 0.45f);
    }
}

}  // namespace scangen
