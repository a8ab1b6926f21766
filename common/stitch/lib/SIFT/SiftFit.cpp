#include "SiftFit.h"

#include "SiftSolve.h"

#include <cmath>

bool FitQuadratic(const ImageSt* prevImage, const ImageSt* current, const ImageSt* nextImage, int r, int c,
                  float offset[3], float* peak)
{
    float** cur = current->pixels;
    // Level x lies at (6x + 1) / 4 one level down and at (4x - 1) / 6 one level up. The
    // fractions are formed exactly, so that shifting the image by whole level pixels
    // changes no sample.
    auto prev = [prevImage](int x, int y) {
        return SampleBilinear(prevImage, (6 * x + 1) / 4, ((6 * x + 1) % 4) / 4.0f, (6 * y + 1) / 4,
                              ((6 * y + 1) % 4) / 4.0f);
    };
    auto next = [nextImage](int x, int y) {
        return SampleBilinear(nextImage, (4 * x - 1) / 6, ((4 * x - 1) % 6) / 6.0f, (4 * y - 1) / 6,
                              ((4 * y - 1) % 6) / 6.0f);
    };
    const float centre = cur[r][c];
    const float prevCentre = prev(r, c), nextCentre = next(r, c);

    float g[3];
    g[0] = (nextCentre - prevCentre) / 2.0f;
    g[1] = (cur[r + 1][c] - cur[r - 1][c]) / 2.0f;
    g[2] = (cur[r][c + 1] - cur[r][c - 1]) / 2.0f;

    float h[3][3];
    h[0][0] = prevCentre - 2.0f * centre + nextCentre;
    h[1][1] = cur[r - 1][c] - 2.0f * centre + cur[r + 1][c];
    h[2][2] = cur[r][c - 1] - 2.0f * centre + cur[r][c + 1];
    h[0][1] = h[1][0] = (next(r + 1, c) - next(r - 1, c) - prev(r + 1, c) + prev(r - 1, c)) / 4.0f;
    h[0][2] = h[2][0] = (next(r, c + 1) - next(r, c - 1) - prev(r, c + 1) + prev(r, c - 1)) / 4.0f;
    h[1][2] = h[2][1] = (cur[r + 1][c + 1] - cur[r + 1][c - 1] - cur[r - 1][c + 1] + cur[r - 1][c - 1]) / 4.0f;

    for (int i = 0; i < 3; ++i)
        offset[i] = -g[i];
    float* rows[3] = {h[0], h[1], h[2]};
    SolveLinearSystem(offset, rows, 3);
    *peak = centre + 0.5f * DotProd(offset, g, 3);
    // A singular fit gives infinite or NaN offsets: no usable keypoint.
    return std::isfinite(offset[0]) && std::isfinite(offset[1]) && std::isfinite(offset[2]) && std::isfinite(*peak);
}
