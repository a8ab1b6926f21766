#include "StitchCheck.h"

#include <algorithm>
#include <cmath>

#include "JpegFile.h"
#include "MultiImageMatch.h"
#include "PanoramaStatus.h"

namespace stitchcheck {

// (row, col) of the source to (row, col) of the stitched picture: a plane
// homography, since the render camera may see the scans in perspective.


// Verified feature matches between the stitched picture and the source, both ways.
std::vector<SourceMatch> MatchToSource(const std::string& stitched, const std::string& source)
{
    CMultiImageMatch matcher;
    CParameter params;
    params.Set("maxMemory", 650000000);
    params.Set("resultsDir", "unused/");
    // A printed page matches its repeated letters many times over: only a third of
    // the matches may be consistent, yet the picture is its source all the same.
    params.Set("ransac_alpha0", 0.25f);
    CPanoramaStatus status;
    matcher.Create({stitched, source}, params, status);
    MatchCoords coords;
    matcher.GetMatchCoords(coords);
    std::vector<SourceMatch> matches;
    for (int k = 0; k < 2; ++k) {
        const CMatrix<float>& mine = coords[k][1 - k][0];
        const CMatrix<float>& theirs = coords[k][1 - k][1];
        const CMatrix<float>& s = k == 0 ? mine : theirs;
        const CMatrix<float>& p = k == 0 ? theirs : mine;
        for (int j = 0; j < s.nCols(); ++j)
            matches.push_back({s(0, j), s(1, j), p(0, j), p(1, j)});
    }
    return matches;
}

namespace {

// Solves the n x n system a x = b in place (Gaussian elimination, partial pivoting).
void Solve(std::vector<std::vector<double>>& a, std::vector<double>& b, std::vector<double>& x)
{
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[pivot][k]))
                pivot = i;
        std::swap(a[k], a[pivot]);
        std::swap(b[k], b[pivot]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    x.assign(n, 0.0);
    for (std::size_t k = n; k-- > 0;) {
        double sum = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            sum -= a[k][j] * x[j];
        x[k] = sum / a[k][k];
    }
}

// Least squares through the chosen matches, h22 = 1 (and h20 = h21 = 0 unless
// projective), on coordinates centred and scaled to about unit size so that the
// normal equations stay well conditioned.
Homography FitHomography(const std::vector<SourceMatch>& matches, const std::vector<bool>& use,
                                bool projective)
{
    double mean[4] = {0, 0, 0, 0};
    int count = 0;
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (use[i]) {
            mean[0] += matches[i].sourceRow, mean[1] += matches[i].sourceCol;
            mean[2] += matches[i].stitchedRow, mean[3] += matches[i].stitchedCol;
            ++count;
        }
    for (double& m : mean)
        m /= count;
    const double scale = 1.0 / 500.0;
    const int unknowns = projective ? 8 : 6;
    std::vector<std::vector<double>> n(unknowns, std::vector<double>(unknowns, 0.0));
    std::vector<double> rhs(unknowns, 0.0), x;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (!use[i])
            continue;
        const double r = (matches[i].sourceRow - mean[0]) * scale, c = (matches[i].sourceCol - mean[1]) * scale;
        const double u = (matches[i].stitchedRow - mean[2]) * scale, v = (matches[i].stitchedCol - mean[3]) * scale;
        const double rows[2][8] = {{r, c, 1, 0, 0, 0, -u * r, -u * c}, {0, 0, 0, r, c, 1, -v * r, -v * c}};
        const double targets[2] = {u, v};
        for (int k = 0; k < 2; ++k)
            for (int a = 0; a < unknowns; ++a) {
                for (int b = 0; b < unknowns; ++b)
                    n[a][b] += rows[k][a] * rows[k][b];
                rhs[a] += rows[k][a] * targets[k];
            }
    }
    Solve(n, rhs, x);
    x.resize(8, 0.0);
    // Undo the normalisation: H = T_out^-1 * Hn * T_in.
    const double hn[3][3] = {{x[0], x[1], x[2]}, {x[3], x[4], x[5]}, {x[6], x[7], 1.0}};
    const double tin[3][3] = {{scale, 0, -scale * mean[0]}, {0, scale, -scale * mean[1]}, {0, 0, 1}};
    const double toutInv[3][3] = {{1 / scale, 0, mean[2]}, {0, 1 / scale, mean[3]}, {0, 0, 1}};
    double tmp[3][3] = {};
    Homography fit;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 3; ++k)
                tmp[a][b] += hn[a][k] * tin[k][b];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            fit.h[a][b] = 0;
            for (int k = 0; k < 3; ++k)
                fit.h[a][b] += toutInv[a][k] * tmp[k][b];
        }
    return fit;
}


double Misfit(const Homography& a, const SourceMatch& m, double& dr, double& dc)
{
    double r, c;
    a.Map(m.sourceRow, m.sourceCol, r, c);
    dr = r - m.stitchedRow;
    dc = c - m.stitchedCol;
    return std::hypot(dr, dc);
}

}  // namespace

// Fits, then refits on the matches within a shrinking tolerance.
Alignment Align(const std::vector<SourceMatch>& matches, bool projective)
{
    Alignment alignment;
    std::vector<bool> use(matches.size(), true);
    for (double tolerance : {4.0, 2.0, 1.5}) {
        if (std::count(use.begin(), use.end(), true) < 6)
            return alignment;
        alignment.sourceToStitched = FitHomography(matches, use, projective);
        for (std::size_t i = 0; i < matches.size(); ++i) {
            double dr, dc;
            use[i] = Misfit(alignment.sourceToStitched, matches[i], dr, dc) < tolerance;
        }
    }
    alignment.sourceToStitched = FitHomography(matches, use, projective);
    double sum = 0;
    alignment.inliers.clear();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (!use[i])
            continue;
        double dr, dc;
        const double e = Misfit(alignment.sourceToStitched, matches[i], dr, dc);
        sum += e * e;
        alignment.inliers.push_back(matches[i]);
    }
    alignment.rms = alignment.inliers.empty() ? 1e9 : std::sqrt(sum / alignment.inliers.size());
    return alignment;
}

namespace {

// Where a source position lies in a piece, and whether it is inside with `margin`.
bool InPiece(const scangen::PiecePlacement& piece, double sr, double sc, double margin, double& pr,
                    double& pc)
{
    piece.transform.Inverse().Map(sr, sc, pr, pc);
    return pr >= margin && pc >= margin && pr <= piece.rows - 1 - margin && pc <= piece.cols - 1 - margin;
}

}  // namespace

// Where each piece landed: an affine fit of the matches that lie in that piece
// alone, so that its own placement shows, unmixed with its neighbours'.
std::vector<Alignment> PieceFits(const Alignment& alignment, const scangen::ScanSet& set)
{
    std::vector<std::vector<SourceMatch>> own(set.pieces.size());
    for (const SourceMatch& m : alignment.inliers) {
        int owner = -1, owners = 0;
        for (std::size_t i = 0; i < set.pieces.size(); ++i) {
            double pr, pc;
            if (InPiece(set.pieces[i], m.sourceRow, m.sourceCol, 0.0, pr, pc)) {
                owner = static_cast<int>(i);
                ++owners;
            }
        }
        if (owners == 1)
            own[owner].push_back(m);
    }
    std::vector<Alignment> fits;
    for (const std::vector<SourceMatch>& matches : own)
        fits.push_back(Align(matches, false));
    return fits;
}


// Over the overlap of every two pieces, the distance between the places the two
// pieces' fits give one source point: how far the seam between them is off.
SeamOffset MeasureSeams(const std::vector<Alignment>& fits, const scangen::ScanSet& set)
{
    const std::size_t n = set.pieces.size();
    std::vector<double> sum(n * n, 0.0);
    std::vector<long> count(n * n, 0);
    SeamOffset seams;
    for (int r = 0; r < set.sourceRows; r += 2)
        for (int c = 0; c < set.sourceCols; c += 2) {
            std::vector<std::size_t> in;
            for (std::size_t i = 0; i < n; ++i) {
                double pr, pc;
                if (InPiece(set.pieces[i], r, c, 3.0, pr, pc))
                    in.push_back(i);
            }
            for (std::size_t a = 0; a < in.size(); ++a)
                for (std::size_t b = a + 1; b < in.size(); ++b) {
                    double ra, ca, rb, cb;
                    fits[in[a]].sourceToStitched.Map(r, c, ra, ca);
                    fits[in[b]].sourceToStitched.Map(r, c, rb, cb);
                    const double d = std::hypot(ra - rb, ca - cb);
                    seams.largest = std::max(seams.largest, d);
                    sum[in[a] * n + in[b]] += d * d;
                    ++count[in[a] * n + in[b]];
                }
        }
    for (std::size_t k = 0; k < sum.size(); ++k)
        if (count[k] > 0)
            seams.rms = std::max(seams.rms, std::sqrt(sum[k] / count[k]));
    return seams;
}

namespace {

double Bilinear(const ZMR::CImage<float>& im, double r, double c, int b)
{
    const int r0 = std::min(static_cast<int>(r), im.nRows() - 2), c0 = std::min(static_cast<int>(c), im.nCols() - 2);
    const double fr = r - r0, fc = c - c0;
    return (1 - fr) * ((1 - fc) * im(r0, c0, b) + fc * im(r0, c0 + 1, b)) +
           fr * ((1 - fc) * im(r0 + 1, c0, b) + fc * im(r0 + 1, c0 + 1, b));
}


double Psnr(double squaredError, long samples)
{
    return samples == 0 ? 0.0 : 10.0 * std::log10(255.0 * 255.0 * samples / std::max(squaredError, 1e-9));
}

Homography Inverse(const Homography& a)
{
    const double(&m)[3][3] = a.h;
    Homography inv;
    inv.h[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    inv.h[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    inv.h[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    inv.h[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    inv.h[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    inv.h[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    inv.h[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    inv.h[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    inv.h[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    return inv;  // up to scale, which the projective division removes
}

}  // namespace

// Over every pixel of the stitched picture whose source position lies at least
// `margin` pixels inside some piece. The truth is the source there; the ceiling is
// the same pieces laid into the same pixels by their true placements and feathered
// with tent weights, so that it passes through as many resamplings as the stitched
// picture does.
Quality MeasureQuality(const scangen::ScanSet& set, const ZMR::CImage<float>& stitched, const Homography& a,
                          double margin)
{
    std::vector<ZMR::CImage<float>> pieces(set.pieces.size());
    for (std::size_t i = 0; i < set.pieces.size(); ++i)
        ReadJPEG(pieces[i], set.PathOf(set.pieces[i].file));
    const ZMR::CImage<float>& source = set.source;
    const Homography toSource = Inverse(a);
    Quality q;
    double stitchedError = 0, ceilingError = 0;
    for (int r = 0; r < stitched.nRows(); ++r)
        for (int c = 0; c < stitched.nCols(); ++c) {
            double sr, sc;
            toSource.Map(r, c, sr, sc);
            if (sr < 0 || sc < 0 || sr > source.nRows() - 1 || sc > source.nCols() - 1)
                continue;
            double blend[3] = {0, 0, 0}, weights = 0;
            for (std::size_t i = 0; i < set.pieces.size(); ++i) {
                const scangen::PiecePlacement& p = set.pieces[i];
                double pr, pc;
                if (!InPiece(p, sr, sc, margin, pr, pc))
                    continue;
                const double w = (1 - std::fabs(2 * pr / (p.rows - 1) - 1)) * (1 - std::fabs(2 * pc / (p.cols - 1) - 1));
                for (int b = 0; b < 3; ++b)
                    blend[b] += w * Bilinear(pieces[i], pr, pc, b);
                weights += w;
            }
            if (weights <= 0)
                continue;
            ++q.pixels;
            for (int b = 0; b < 3; ++b) {
                const double truth = Bilinear(source, sr, sc, b);
                const double ceiling = blend[b] / weights - truth;
                const double mine = stitched(r, c, b) - truth;
                ceilingError += ceiling * ceiling;
                stitchedError += mine * mine;
            }
        }
    q.stitchedPsnr = Psnr(stitchedError, 3 * q.pixels);
    q.ceilingPsnr = Psnr(ceilingError, 3 * q.pixels);
    return q;
}

Verdict Judge(const scangen::ScanSet& set, const std::string& picture)
{
    Verdict v;
    ZMR::CImage<float> stitched;
    ReadJPEG(stitched, picture);
    const Alignment alignment = Align(MatchToSource(picture, set.PathOf(set.sourceFile)));
    v.matches = alignment.inliers.size();
    v.rms = alignment.rms;
    if (v.matches < kFewestMatches) {
        v.problem = "too few features tie the picture to its source";
        return v;
    }
    const std::vector<Alignment> pieces = PieceFits(alignment, set);
    v.fewestPieceMatches = alignment.inliers.size();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].inliers.size() < v.fewestPieceMatches) {
            v.fewestPieceMatches = pieces[i].inliers.size();
            v.weakestPiece = static_cast<int>(i);
        }
    if (v.fewestPieceMatches < kFewestPieceMatches) {
        v.problem = "piece " + std::to_string(v.weakestPiece + 1) + " has too few features of its own in the picture";
        return v;
    }
    v.seams = MeasureSeams(pieces, set);
    v.quality = MeasureQuality(set, stitched, alignment.sourceToStitched);
    v.judged = true;
    return v;
}

}  // namespace stitchcheck
