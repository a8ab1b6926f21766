/*
 * Keeps both ways of a pair when a point of k, carried onto l and back, returns within tolerance;
 * otherwise keeps the better-agreeing way.
 */
#include "PairWays.h"

#include <cmath>

#include "Geometry.h"

PairWays WaysToKeep(const CMatrix<float>& there, const CMatrix<float>& back, float row, float col,
                    float agreesThere, float agreesBack, float tolerance, float& apart)
{
    float rl, cl, r2, c2;
    MapPoint(there, row, col, rl, cl);
    MapPoint(back, rl, cl, r2, c2);
    apart = std::hypot(r2 - row, c2 - col);
    // A distance that is not a number also fails this test, so both ways are kept.
    if (!(apart > tolerance))
        return PairWays::Both;
    // On equal agreement, the way there is kept.
    return agreesThere >= agreesBack ? PairWays::There : PairWays::Back;
}
