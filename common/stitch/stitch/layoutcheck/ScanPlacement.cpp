/*
 * Inverts, chains and writes out as a matrix the turn-scale-shift placement.
 */
#include "ScanPlacement.h"

ScanPlacement ScanPlacement::Inverse() const
{
    // [a b; -b a]^-1 = [a -b; b a] / (a^2 + b^2)
    const float d = a * a + b * b;
    ScanPlacement inverse;
    inverse.a = a / d;
    inverse.b = -b / d;
    // The inverse's shift is minus its own linear part applied to the old shift.
    inverse.row = -(inverse.a * row + inverse.b * col);
    inverse.col = -(-inverse.b * row + inverse.a * col);
    return inverse;
}

ScanPlacement ScanPlacement::Then(const ScanPlacement& next) const
{
    ScanPlacement both;
    // Linear parts multiply like turns: two quarter turns (a = 0, b = 1) give a = -1, b = 0.
    both.a = next.a * a - next.b * b;
    both.b = next.a * b + next.b * a;
    // Shift: this placement's shift carried through next.
    next.Map(row, col, both.row, both.col);
    return both;
}

CMatrix<float> MatrixOf(const ScanPlacement& p)
{
    CMatrix<float> m(3, 3);
    m(0, 0) = p.a, m(0, 1) = p.b, m(0, 2) = p.row;
    m(1, 0) = -p.b, m(1, 1) = p.a, m(1, 2) = p.col;
    m(2, 2) = 1.0f;
    return m;
}
