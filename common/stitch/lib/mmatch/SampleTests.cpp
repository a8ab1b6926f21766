/*
 * Geometric checks on the columns of 2 x N matrices. The distance and angle checks compare every
 * pair or triple of columns by brute force, which suits the few points of a sample. The ordering
 * check tests whether four mapped corners still turn the same way round their outline.
 */
#include "SampleTests.h"

#include <cfloat>
#include <cmath>

namespace {

float Distance(const CMatrix<float>& p, int i, int j)
{
    const float dr = p(0, i) - p(0, j);
    const float dc = p(1, i) - p(1, j);
    return static_cast<float>(std::sqrt(static_cast<double>(dr * dr + dc * dc)));
}

}  // namespace

float FindMinDist(const CMatrix<float>& points)
{
    // Starting at FLT_MAX means zero or one column returns FLT_MAX unchanged.
    float best = FLT_MAX;
    const int n = points.nCols();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const float d = Distance(points, i, j);
            if (d < best)
                best = d;
        }
    return best;
}

float FindMaxDist(const CMatrix<float>& points)
{
    float best = 0.0f;
    const int n = points.nCols();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const float d = Distance(points, i, j);
            if (d > best)
                best = d;
        }
    return best;
}

float FindMinAngle(const CMatrix<float>& points)
{
    const double pi = 3.141592653589793;
    float best = FLT_MAX;
    const int n = points.nCols();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                if (k == i || k == j)
                    continue;
                const float ur = points(0, j) - points(0, i), uc = points(1, j) - points(1, i);
                const float vr = points(0, k) - points(0, i), vc = points(1, k) - points(1, i);
                const double lu = std::sqrt(static_cast<double>(ur * ur + uc * uc));
                const double lv = std::sqrt(static_cast<double>(vr * vr + vc * vc));
                // A coincident pair ends the whole search at once with 0, whatever smaller angle
                // was already found.
                if (lu < 1e-10 || lv < 1e-10)
                    return 0.0f;
                double cosine = static_cast<double>(ur * vr + uc * vc) / (lu * lv);
                // Rounding can push the cosine of a straight or zero angle past +-1.
                cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
                const float angle = static_cast<float>(std::acos(cosine) * 180.0 / pi);
                if (angle < best)
                    best = angle;
            }
    return best;
}

bool CheckOrdering(const CMatrix<float>& corners)
{
    // The cycle c0, c1, c3, c2 walks round the image's outline.
    static const int cycle[4] = {0, 1, 3, 2};
    float er[4], ec[4];
    for (int i = 0; i < 4; ++i) {
        const int from = cycle[i], to = cycle[(i + 1) % 4];
        er[i] = corners(0, to) - corners(0, from);
        ec[i] = corners(1, to) - corners(1, from);
    }
    for (int i = 0; i < 4; ++i) {
        const int next = (i + 1) % 4;
        // The cross product of consecutive edges must be strictly positive, so a zero-length edge,
        // a straight corner or a NaN coordinate fails. For the unmapped corners of a 10 x 10
        // image, the edges are (10,0), (0,10), (-10,0) and (0,-10), and every product is 100.
        if (!(er[i] * ec[next] - ec[i] * er[next] > 0.0f))
            return false;
    }
    return true;
}
