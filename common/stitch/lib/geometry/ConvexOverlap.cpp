#include "ConvexOverlap.h"

#include <cmath>

namespace {

// Two quadrilaterals clipped against each other have at most eight corners; one more
// for the point a clip against an edge may add.
constexpr int kMostCorners = 12;

struct Polygon {
    PlanePoint corners[kMostCorners];
    int count = 0;
};

double SignedArea(const PlanePoint* p, int n)
{
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const PlanePoint& u = p[i];
        const PlanePoint& v = p[(i + 1) % n];
        twice += static_cast<double>(u.row) * v.col - static_cast<double>(v.row) * u.col;
    }
    return 0.5 * twice;
}

// Which side of the edge u -> v the point lies, positive on the inside of a polygon
// whose corners go round with `sense`.
double Side(const PlanePoint& u, const PlanePoint& v, const PlanePoint& p, double sense)
{
    return sense * ((static_cast<double>(v.row) - u.row) * (static_cast<double>(p.col) - u.col) -
                    (static_cast<double>(v.col) - u.col) * (static_cast<double>(p.row) - u.row));
}

// The part of `subject` on the inner side of the edge u -> v.
Polygon ClipByEdge(const Polygon& subject, const PlanePoint& u, const PlanePoint& v, double sense)
{
    Polygon out;
    for (int i = 0; i < subject.count && out.count < kMostCorners - 1; ++i) {
        const PlanePoint& p = subject.corners[i];
        const PlanePoint& q = subject.corners[(i + 1) % subject.count];
        const double sp = Side(u, v, p, sense), sq = Side(u, v, q, sense);
        if (sp >= 0.0)
            out.corners[out.count++] = p;
        if ((sp >= 0.0) != (sq >= 0.0)) {
            const double t = sp / (sp - sq);
            out.corners[out.count++] = {static_cast<float>(p.row + t * (q.row - p.row)),
                                        static_cast<float>(p.col + t * (q.col - p.col))};
        }
    }
    return out;
}

}  // namespace

float QuadArea(const PlaneQuad& quad)
{
    return static_cast<float>(std::fabs(SignedArea(quad.data(), 4)));
}

float CommonArea(const PlaneQuad& a, const PlaneQuad& b)
{
    const double sense = SignedArea(b.data(), 4) >= 0.0 ? 1.0 : -1.0;
    Polygon clipped;
    for (const PlanePoint& p : a)
        clipped.corners[clipped.count++] = p;
    for (int e = 0; e < 4 && clipped.count > 0; ++e)
        clipped = ClipByEdge(clipped, b[e], b[(e + 1) % 4], sense);
    return clipped.count < 3 ? 0.0f : static_cast<float>(std::fabs(SignedArea(clipped.corners, clipped.count)));
}
