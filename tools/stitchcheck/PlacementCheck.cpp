/*
 * Fits one least-squares similarity from source to picture over grid samples of the counted
 * pieces, then scores each piece by its worst residual against that fit. Each sample's source
 * position comes from the piece's true transform, and its picture position comes from the `placed`
 * callback. Residuals are divided by the fit's scale, so errors are in source pixels. The pieces'
 * worst errors are then compared to find the largest and its piece.
 */
#include "PlacementCheck.h"

#include <algorithm>
#include <cmath>

namespace stitchcheck {

namespace {

// One sample: where the piece's true placement puts it in the source, and where the stitch put it
// in the picture.
struct PointPair {
    int piece;
    double sourceRow, sourceCol, pictureRow, pictureCol;
};

// Least-squares similarity picture = s R source + t, as (a, b, tr, tc) with
// pictureRow = a r - b c + tr and pictureCol = b r + a c + tc.
struct Similarity {
    double a = 1, b = 0, tr = 0, tc = 0;
    void Map(double r, double c, double& outR, double& outC) const
    {
        outR = a * r - b * c + tr;
        outC = b * r + a * c + tc;
    }
    // The pair (a, b) equals the scale times (cos, sin) of the rotation, so its length is the
    // scale.
    double Scale() const { return std::hypot(a, b); }
};

// Closed form on centred points: a and b are the projections of the picture offsets onto the
// source offsets and onto the source offsets turned a quarter turn. The translation then carries
// the source mean onto the picture mean.
Similarity FitSimilarity(const std::vector<PointPair>& pairs)
{
    double mean[4] = {0, 0, 0, 0};
    for (const PointPair& p : pairs) {
        mean[0] += p.sourceRow, mean[1] += p.sourceCol;
        mean[2] += p.pictureRow, mean[3] += p.pictureCol;
    }
    for (double& m : mean)
        m /= static_cast<double>(pairs.size());
    double dot = 0, cross = 0, norm = 0;
    for (const PointPair& p : pairs) {
        const double r = p.sourceRow - mean[0], c = p.sourceCol - mean[1];
        const double u = p.pictureRow - mean[2], v = p.pictureCol - mean[3];
        dot += r * u + c * v;
        cross += r * v - c * u;
        norm += r * r + c * c;
    }
    Similarity s;
    s.a = dot / norm;
    s.b = cross / norm;
    s.tr = mean[2] - (s.a * mean[0] - s.b * mean[1]);
    s.tc = mean[3] - (s.b * mean[0] + s.a * mean[1]);
    return s;
}

// Positions 0, step, 2 step, ... and the last pixel.
std::vector<double> Samples(int size, double step)
{
    std::vector<double> at;
    // With size 40 and step 16 this gives 0, 16, 32, 39; with size 33 it gives 0, 16, 32, and the
    // last pixel is not repeated.
    for (double x = 0; x < size - 1; x += step)
        at.push_back(x);
    at.push_back(size - 1);
    return at;
}

}  // namespace

PlacementErrors MeasurePlacements(const scangen::ScanSet& set, const PieceToPicture& placed, double step,
                                  const std::vector<bool>& counted)
{
    std::vector<PointPair> pairs;
    for (std::size_t i = 0; i < set.pieces.size(); ++i) {
        // An empty `counted` counts every piece.
        if (!counted.empty() && !counted[i])
            continue;
        const scangen::PiecePlacement& piece = set.pieces[i];
        for (double r : Samples(piece.rows, step))
            for (double c : Samples(piece.cols, step)) {
                PointPair p{static_cast<int>(i), 0, 0, 0, 0};
                piece.transform.Map(r, c, p.sourceRow, p.sourceCol);
                placed(p.piece, r, c, p.pictureRow, p.pictureCol);
                pairs.push_back(p);
            }
    }
    PlacementErrors errors;
    // Sized to every piece, so the pieces that are skipped keep 0.
    errors.worst.assign(set.pieces.size(), 0.0);
    if (pairs.empty())
        return errors;
    const Similarity fit = FitSimilarity(pairs);
    for (const PointPair& p : pairs) {
        double r, c;
        fit.Map(p.sourceRow, p.sourceCol, r, c);
        // Not a number counts as infinitely far: a piece sent nowhere is misplaced.
        double d = std::hypot(r - p.pictureRow, c - p.pictureCol) / fit.Scale();
        if (!(d == d))
            d = HUGE_VAL;
        errors.worst[p.piece] = std::max(errors.worst[p.piece], d);
    }
    for (std::size_t i = 0; i < errors.worst.size(); ++i)
        if (errors.worstPiece < 0 || errors.worst[i] > errors.largest) {
            errors.largest = errors.worst[i];
            errors.worstPiece = static_cast<int>(i);
        }
    return errors;
}

}  // namespace stitchcheck
