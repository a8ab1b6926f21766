/*
 * Builds and reworks the affine map from piece pixels to source pixels. Place makes the map for a
 * turned, scaled piece centred on a source point, and Map applies it. Inverse undoes it, and
 * SourceStep reads its scale back. Shift moves an existing map, and TurnedPixels adapts it to
 * pixels stored turned.
 */
#include "PiecePlacement.h"

#include <cmath>

namespace scangen {

PieceTransform PieceTransform::Place(double degrees, double scale, double centreRow, double centreCol, int rows,
                                     int cols)
{
    const double angle = degrees * 3.14159265358979323846 / 180.0;
    // step is source pixels per piece pixel: a scale of 1.25 gives 0.8, so neighbouring piece
    // pixels lie 0.8 source pixels apart.
    const double step = 1.0 / scale;
    const double c = std::cos(angle) * step, s = std::sin(angle) * step;
    PieceTransform t;
    t.m[0][0] = c, t.m[0][1] = -s;
    t.m[1][0] = s, t.m[1][1] = c;
    // The translation is chosen so the piece's middle lands on the centre: for 300 x 400 pixels,
    // Map(149.5, 199.5) gives exactly (centreRow, centreCol).
    const double midRow = 0.5 * (rows - 1), midCol = 0.5 * (cols - 1);
    t.m[0][2] = centreRow - (c * midRow - s * midCol);
    t.m[1][2] = centreCol - (s * midRow + c * midCol);
    return t;
}

void PieceTransform::Map(double row, double col, double& sourceRow, double& sourceCol) const
{
    sourceRow = m[0][0] * row + m[0][1] * col + m[0][2];
    sourceCol = m[1][0] * row + m[1][1] * col + m[1][2];
}

PieceTransform PieceTransform::Inverse() const
{
    // The 2x2 part is inverted through its determinant, and the new translation is minus that
    // inverse applied to the old one, so Map on the result sends source points back to piece
    // pixels.
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    PieceTransform inv;
    inv.m[0][0] = m[1][1] / det, inv.m[0][1] = -m[0][1] / det;
    inv.m[1][0] = -m[1][0] / det, inv.m[1][1] = m[0][0] / det;
    inv.m[0][2] = -(inv.m[0][0] * m[0][2] + inv.m[0][1] * m[1][2]);
    inv.m[1][2] = -(inv.m[1][0] * m[0][2] + inv.m[1][1] * m[1][2]);
    return inv;
}

double PieceTransform::SourceStep() const
{
    // For a map from Place the determinant is step squared, so this returns 1 / scale.
    return std::sqrt(std::fabs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
}

void PieceTransform::Shift(double rows, double cols)
{
    m[0][2] += rows;
    m[1][2] += cols;
}

PieceTransform PieceTransform::TurnedPixels(int degrees, int rows, int cols) const
{
    // Where turned pixel (r', c') was before the turn: (a r' + b c' + c, d r' + e c' + f).
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    // For 90 degrees, turned pixel (r', c') came from (rows - 1 - c', r'); for 180, (0, 0) came
    // from (rows - 1, cols - 1). Any other value keeps the identity and leaves the map unchanged.
    if (degrees == 90)
        a = 0, b = -1, c = rows - 1, d = 1, e = 0, f = 0;
    else if (degrees == 180)
        a = -1, b = 0, c = rows - 1, d = 0, e = -1, f = cols - 1;
    else if (degrees == 270)
        a = 0, b = 1, c = 0, d = -1, e = 0, f = cols - 1;
    PieceTransform t;
    // Applies this map after the turn, so the result takes turned pixels straight to the source.
    for (int i = 0; i < 2; ++i) {
        t.m[i][0] = m[i][0] * a + m[i][1] * d;
        t.m[i][1] = m[i][0] * b + m[i][1] * e;
        t.m[i][2] = m[i][0] * c + m[i][1] * f + m[i][2];
    }
    return t;
}

}  // namespace scangen
