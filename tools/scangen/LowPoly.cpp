#include <algorithm>
#include <vector>

#include "FacetGrid.h"
#include "Paint.h"
#include "ScanRandom.h"
#include "Scene.h"

// A low-poly landscape: flat-coloured triangles, so that a scan's features sit on
// the corners and edges where triangles meet and nowhere else.
namespace scangen {

namespace {

// Triangles per picture height: a row of cells of this many.
constexpr int kCellsDown = 18;

struct Band {
    float top;  // in picture heights
    Rgb colour;
};

// Sky, mountains, hills, fields and a lake shore, top to bottom.
const Band kBands[] = {{0.00f, {150, 190, 230}}, {0.28f, {120, 120, 150}}, {0.45f, {95, 140, 80}},
                       {0.65f, {150, 160, 70}},  {0.85f, {70, 120, 150}}};

Rgb BandColour(float y)
{
    const Band* band = &kBands[0];
    for (const Band& b : kBands)
        if (y >= b.top)
            band = &b;
    return band->colour;
}

}  // namespace

void DrawLowPoly(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x1091);
    const FacetGrid grid(rows, cols, kCellsDown, 0.35, random);
    const Rgb middle = BandColour(0.5f);
    for (int i = 0; i < picture.nData(); i += 3) {
        picture[i] = middle.r;
        picture[i + 1] = middle.g;
        picture[i + 2] = middle.b;
    }
    grid.ForEachCell(random, [&](const FacetCell& cell) {
        for (const auto& t : cell.triangles) {
            float corners[3][2];
            float centreRow = 0;
            for (int k = 0; k < 3; ++k) {
                grid.Corner(t[k], corners[k]);
                centreRow += corners[k][0] / 3.0f;
            }
            // Each facet lit a little differently, as if turned to the light.
            const float light = static_cast<float>(random.Uniform(0.78, 1.18));
            Rgb colour = Scale(BandColour(centreRow / rows), light);
            colour.r = std::min(255.0f, colour.r);
            colour.g = std::min(255.0f, colour.g);
            colour.b = std::min(255.0f, colour.b);
            FillConvexPolygon(picture, corners, 3, colour);
        }
    });
}

}  // namespace scangen
