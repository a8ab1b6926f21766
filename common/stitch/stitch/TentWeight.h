#pragma once
// The feathering weight of a position in a source grid: 1 at the centre, falling
// linearly to 0 at the border in both directions.

#include <cmath>

struct TentWeight {
    double centreRow, centreCol, norm;

    TentWeight(int rows, int cols)
        : centreRow((rows - 1) / 2.0f), centreCol((cols - 1) / 2.0f), norm(centreRow * centreCol)
    {
    }

    // Each factor stops at 0, so a position beyond two borders at once is not
    // given a weight by the product of two negatives.
    double Exact(float y, float x) const
    {
        const double a = centreRow - std::fabs(y - centreRow);
        const double b = centreCol - std::fabs(x - centreCol);
        if (a <= 0 || b <= 0)
            return 0.0;
        return a * b / norm;
    }

    float operator()(float y, float x) const { return static_cast<float>(Exact(y, x)); }
};
