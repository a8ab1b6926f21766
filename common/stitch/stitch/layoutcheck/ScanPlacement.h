#pragma once
// Where a layout puts one scan: a similarity from the scan's full-size (row, column)
// onto the picture plane, measured in the pixels of one scan of the layout (its
// reference), so that every placement is near a plain turn and shift and the pixels
// of every scan are about one unit there.

#include <cmath>

#include "Matrix.h"

struct ScanPlacement {
    // (r, c) -> (a r + b c + row, -b r + a c + col)
    float a = 1.0f, b = 0.0f, row = 0.0f, col = 0.0f;

    void Map(float r, float c, float& r2, float& c2) const
    {
        r2 = a * r + b * c + row;
        c2 = -b * r + a * c + col;
    }
    // A shift (dr, dc) of the scan's own pixels, carried onto the plane.
    void MapShift(float dr, float dc, float& r2, float& c2) const
    {
        r2 = a * dr + b * dc;
        c2 = -b * dr + a * dc;
    }
    float Scale() const { return std::hypot(a, b); }
    ScanPlacement Inverse() const;
    // This placement followed by `next`.
    ScanPlacement Then(const ScanPlacement& next) const;
    // The scan moved (dr, dc) on the plane.
    ScanPlacement MovedBy(float dr, float dc) const { return {a, b, row + dr, col + dc}; }
};

// Scan `from` onto scan `to`, full-size (row, column) both: where the two placements
// lay them over each other.
inline ScanPlacement PairMap(const ScanPlacement& from, const ScanPlacement& to)
{
    return from.Then(to.Inverse());
}

// The placement as a 3 x 3 matrix of (row, column, 1).
CMatrix<float> MatrixOf(const ScanPlacement& p);
