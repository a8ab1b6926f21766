/*
 * Antialiased shape painting on a three-band float picture, with pixel centres at integer (row,
 * column) positions. Each fill walks a pixel box round its shape and turns the distance from the
 * pixel centre to the shape's edge into a coverage fraction. It then hands the colour, with alpha
 * times that coverage, to Blend; FillRect is FillConvexPolygon with four corners.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

#include "ProceduralNoise.h"

namespace scangen {

Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    // Straight interpolation: t 0 gives a, t 1 gives b and 0.5 the midpoint; t is not limited to
    // 0..1.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(const Rgb& colour, float factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

void Blend(ZMR::CImage<float>& picture, int row, int col, const Rgb& colour, float alpha)
{
    // Alpha 1 replaces the pixel and 0.5 moves it halfway; three bands are written, so the picture
    // needs at least three.
    if (alpha <= 0.0f || row < 0 || col < 0 || row >= picture.nRows() || col >= picture.nCols())
        return;
    float* p = picture.pixelReference(row, col, 0);
    p[0] += (colour.r - p[0]) * alpha;
    p[1] += (colour.g - p[1]) * alpha;
    p[2] += (colour.b - p[2]) * alpha;
}

void FillConvexPolygon(ZMR::CImage<float>& picture, const float (*corners)[2], int count,
                       const Rgb& colour, float alpha)
{
    if (count < 3)
        return;
    float area2 = 0.0f, top = corners[0][0], bottom = top, left = corners[0][1], right = left;
    for (int i = 0; i < count; ++i) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) % count];
        // Twice the signed area, whose sign tells which way the corners turn: the square (0,0),
        // (0,2), (2,2), (2,0) gives 8, and corners on one line give 0 and draw nothing.
        area2 += a[1] * b[0] - b[1] * a[0];
        top = std::min(top, a[0]), bottom = std::max(bottom, a[0]);
        left = std::min(left, a[1]), right = std::max(right, a[1]);
    }
    if (area2 == 0.0f)
        return;
    const float turn = area2 > 0.0f ? 1.0f : -1.0f;
    // The box is widened by a pixel on each side for the soft fringe, then clipped to the picture.
    const int r0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
    const int r1 = std::min(picture.nRows() - 1, static_cast<int>(std::ceil(bottom)) + 1);
    const int c0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
    const int c1 = std::min(picture.nCols() - 1, static_cast<int>(std::ceil(right)) + 1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            // Distance to the nearest edge, positive inside; a pixel is one unit wide.
            float inside = 1e30f;
            for (int i = 0; i < count; ++i) {
                const float* a = corners[i];
                const float* b = corners[(i + 1) % count];
                const float er = b[0] - a[0], ec = b[1] - a[1];
                const float length = std::sqrt(er * er + ec * ec);
                if (length == 0.0f)
                    continue;
                // This is the signed distance from the pixel centre to the edge's line, flipped by
                // turn so that inside is positive for either corner order. In the square above,
                // pixel (1,1) is 1 from every edge and pixel (0,1) is 0 from the top edge.
                const float d = turn * (ec * (r - a[0]) - er * (c - a[1])) / length;
                inside = std::min(inside, d);
            }
            // Distance 0 gives 0.5, half coverage, as for pixel (0,1); from half a pixel inside,
            // the value passed is 1 or more.
            Blend(picture, r, c, colour, alpha * Clamp01(inside + 0.5f));
        }
    }
}

void FillRect(ZMR::CImage<float>& picture, float top, float left, float bottom, float right,
              const Rgb& colour, float alpha)
{
    const float corners[4][2] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
    FillConvexPolygon(picture, corners, 4, colour, alpha);
}

void FillDisc(ZMR::CImage<float>& picture, float centreRow, float centreCol, float radius,
              const Rgb& colour, float shade, float alpha)
{
    if (radius <= 0.0f)
        return;
    const int r0 = std::max(0, static_cast<int>(std::floor(centreRow - radius)) - 1);
    const int r1 = std::min(picture.nRows() - 1, static_cast<int>(std::ceil(centreRow + radius)) + 1);
    const int c0 = std::max(0, static_cast<int>(std::floor(centreCol - radius)) - 1);
    const int c1 = std::min(picture.nCols() - 1, static_cast<int>(std::ceil(centreCol + radius)) + 1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const float dr = r - centreRow, dc = c - centreCol;
            const float distance = std::sqrt(dr * dr + dc * dc);
            // The same half-pixel ramp as the polygon: radius 3 at distance 3 gives 0.5.
            const float coverage = Clamp01(radius - distance + 0.5f);
            if (coverage <= 0.0f)
                continue;
            // Pixels up and left of the centre, where dr + dc is negative, get brighter. With
            // shade 1, dr + dc = -radius gives 1.35 and +radius gives 0.65, so channels can pass
            // 255.
            const float light = 1.0f - shade * 0.35f * (dr + dc) / radius;
            Blend(picture, r, c, Scale(colour, light), alpha * coverage);
        }
    }
}

}  // namespace scangen
