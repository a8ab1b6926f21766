#include "LayoutFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kRounds = 4;  // of reweighing the patches by how far off they lie
// Standard errors past which a patch is weighed down ever more (a Cauchy weight).
constexpr float kRobustErrors = 3.0f;
// The least spread (full-size pixels) a patch's position is taken to have: below it,
// resampling and the JPEG blocks of both scans speak rather than the patch.
constexpr float kLeastSpread = 0.05f;
// A pull of every free term towards where it is (as of one observation a pixel off),
// so that a scan nothing pins, or a few loose observations only, stays put.
constexpr float kHold = 1.0f;

// The inverse of a patch's covariance on the plane: a similarity with scale s and turn
// R carries it to s^2 R C R^T.
void PlaneWeight(const PatchPair& p, const ScanPlacement& a, float w[3])
{
    const float least = kLeastSpread * kLeastSpread;
    const float rr = p.rowRow + least, rc = p.rowCol, cc = p.colCol + least;
    const float s = a.Scale();
    const float cs = a.a / s, sn = a.b / s;  // [cs sn; -sn cs]
    // R C R^T with R = [cs sn; -sn cs].
    const float pr = cs * rr + sn * rc, pc = cs * rc + sn * cc;
    const float qr = -sn * rr + cs * rc, qc = -sn * rc + cs * cc;
    const float m00 = (pr * cs + pc * sn) * s * s;
    const float m01 = (-pr * sn + pc * cs) * s * s;
    const float m11 = (-qr * sn + qc * cs) * s * s;
    const float det = m00 * m11 - m01 * m01;
    w[0] = m11 / det, w[1] = -m01 / det, w[2] = m00 / det;
}

// Cholesky solve of the symmetric positive definite system in place; false when not.
// Each row's entries left of its first nonzero one stay zero in the factor, and only
// zeros are skipped, so the solution is the dense one to the bit; a layout's scans
// each overlap a few others, and the work grows with the band the overlaps span.
bool SolveEnvelope(std::vector<float>& m, std::vector<float>& v, int n)
{
    std::vector<int> first(n);
    for (int i = 0; i < n; ++i) {
        int k = 0;
        while (k < i && m[i * n + k] == 0.0f)
            ++k;
        first[i] = k;
    }
    for (int j = 0; j < n; ++j) {
        float d = m[j * n + j];
        for (int k = first[j]; k < j; ++k)
            d -= m[j * n + k] * m[j * n + k];
        if (!(d > 0.0f))
            return false;
        d = std::sqrt(d);
        m[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            if (first[i] > j)
                continue;
            float s = m[i * n + j];
            for (int k = std::max(first[i], first[j]); k < j; ++k)
                s -= m[i * n + k] * m[j * n + k];
            m[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int k = first[i]; k < i; ++k)
            v[i] -= m[i * n + k] * v[k];
        v[i] /= m[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        for (int k = i + 1; k < n; ++k)
            if (first[k] <= i)
                v[i] -= m[k * n + i] * v[k];
        v[i] /= m[i * n + i];
    }
    return true;
}

// d(row, col)/d(alpha, beta, row, col) of a point (u, v) of a scan's frame.
void PointTerms(float u, float v, float rowTerms[4], float colTerms[4])
{
    rowTerms[0] = u, rowTerms[1] = v, rowTerms[2] = 1.0f, rowTerms[3] = 0.0f;
    colTerms[0] = v, colTerms[1] = -u, colTerms[2] = 0.0f, colTerms[3] = 1.0f;
}

// Where the placements lay the patch's two ends apart on the plane (dr, dc), the
// weight of that residual (w, its inverse covariance there); its squared errors.
float Residual(const PatchPair& patch, const ScanPlacement& a, const ScanPlacement& b, float& dr, float& dc,
               float w[3])
{
    float ra, ca, rb, cb;
    a.Map(patch.rowA, patch.colA, ra, ca);
    b.Map(patch.rowB, patch.colB, rb, cb);
    dr = ra - rb, dc = ca - cb;
    PlaneWeight(patch, a, w);
    return dr * dr * w[0] + 2.0f * dr * dc * w[1] + dc * dc * w[2];
}

}  // namespace

PatchMisfit MisfitOf(const PatchPair& patch, const ScanPlacement& a, const ScanPlacement& b)
{
    float dr, dc, w[3];
    const float m2 = Residual(patch, a, b, dr, dc, w);
    PatchMisfit misfit;
    misfit.pixels = std::hypot(dr, dc) / a.Scale();
    misfit.errors = m2 > 0.0f ? std::sqrt(m2) : 0.0f;
    return misfit;
}

bool FitLayout(std::vector<ScanPlacement>& placements, const std::vector<ScanFrame>& frames,
               const std::vector<bool>& moving, const std::vector<OverlapPatches>& overlaps)
{
    const int scans = static_cast<int>(placements.size());
    std::vector<int> slot(scans, -1);
    int n = 0;
    for (int i = 0; i < scans; ++i)
        if (moving[i])
            slot[i] = n++;
    if (n == 0)
        return true;
    const int size = 4 * n;
    // Each moving scan about its own centre, in units of its size, so that the terms
    // are alike in scale: (u, v) -> (alpha u + beta v + row, -beta u + alpha v + col).
    auto terms = [&](int i) {
        const ScanPlacement& p = placements[i];
        const ScanFrame& f = frames[i];
        float row, col;
        p.Map(f.rowCentre, f.colCentre, row, col);
        return std::array<float, 4>{p.a * f.size, p.b * f.size, row, col};
    };
    auto placementOf = [&](int i, const std::array<float, 4>& t) {
        const ScanFrame& f = frames[i];
        ScanPlacement p;
        p.a = t[0] / f.size, p.b = t[1] / f.size;
        p.row = t[2] - p.a * f.rowCentre - p.b * f.colCentre;
        p.col = t[3] + p.b * f.rowCentre - p.a * f.colCentre;
        return p;
    };
    std::vector<float> m(static_cast<std::size_t>(size) * size), v(size);
    for (int round = 0; round < kRounds; ++round) {
        std::fill(m.begin(), m.end(), 0.0f);
        std::fill(v.begin(), v.end(), 0.0f);
        for (const OverlapPatches& overlap : overlaps) {
            const int sa = slot[overlap.a], sb = slot[overlap.b];
            if (sa < 0 && sb < 0)
                continue;
            const ScanPlacement& pa = placements[overlap.a];
            const ScanPlacement& pb = placements[overlap.b];
            const ScanFrame& fa = frames[overlap.a];
            const ScanFrame& fb = frames[overlap.b];
            for (const PatchPair& patch : overlap.found) {
                float er, ec, w[3];
                const float m2 = Residual(patch, pa, pb, er, ec, w);
                const float robust = 1.0f / (1.0f + m2 / (kRobustErrors * kRobustErrors));
                for (float& x : w)
                    x *= robust;
                // The residual's terms: +A's point, -B's point.
                float rowA[4], colA[4], rowB[4], colB[4];
                PointTerms((patch.rowA - fa.rowCentre) / fa.size, (patch.colA - fa.colCentre) / fa.size, rowA, colA);
                PointTerms((patch.rowB - fb.rowCentre) / fb.size, (patch.colB - fb.colCentre) / fb.size, rowB, colB);
                for (int t = 0; t < 4; ++t)
                    rowB[t] = -rowB[t], colB[t] = -colB[t];
                // W times the residual and times each term's two rows.
                const float wr = w[0] * er + w[1] * ec, wc = w[1] * er + w[2] * ec;
                const int slots[2] = {sa, sb};
                const float* rows[2] = {rowA, rowB};
                const float* cols[2] = {colA, colB};
                for (int x = 0; x < 2; ++x) {
                    if (slots[x] < 0)
                        continue;
                    for (int p = 0; p < 4; ++p) {
                        const float wpr = w[0] * rows[x][p] + w[1] * cols[x][p];
                        const float wpc = w[1] * rows[x][p] + w[2] * cols[x][p];
                        const int i = 4 * slots[x] + p;
                        v[i] -= rows[x][p] * wr + cols[x][p] * wc;
                        for (int y = 0; y < 2; ++y) {
                            if (slots[y] < 0)
                                continue;
                            for (int q = 0; q < 4; ++q)
                                m[static_cast<std::size_t>(i) * size + 4 * slots[y] + q] +=
                                    wpr * rows[y][q] + wpc * cols[y][q];
                        }
                    }
                }
            }
        }
        for (int i = 0; i < size; ++i)
            m[static_cast<std::size_t>(i) * size + i] += kHold;
        if (!SolveEnvelope(m, v, size))
            return false;
        for (int i = 0; i < scans; ++i) {
            if (slot[i] < 0)
                continue;
            std::array<float, 4> t = terms(i);
            for (int p = 0; p < 4; ++p)
                t[p] += v[4 * slot[i] + p];
            placements[i] = placementOf(i, t);
        }
    }
    return true;
}

float OverlapLooseness(const OverlapPatches& overlap, const ScanPlacement& a, const ScanPlacement& b, float most)
{
    // A's four terms alone, about the middle of the patches, in full-size pixels.
    float rowMid = 0.0f, colMid = 0.0f;
    int used = 0;
    for (const PatchPair& patch : overlap.found)
        if (MisfitOf(patch, a, b).errors <= most)
            rowMid += patch.rowA, colMid += patch.colA, ++used;
    if (used < 3)
        return -1.0f;
    rowMid /= static_cast<float>(used), colMid /= static_cast<float>(used);
    float top = 1e30f, bottom = -1e30f, left = 1e30f, right = -1e30f;
    for (const PatchPair& patch : overlap.found)
        if (MisfitOf(patch, a, b).errors <= most) {
            top = std::min(top, patch.rowA), bottom = std::max(bottom, patch.rowA);
            left = std::min(left, patch.colA), right = std::max(right, patch.colA);
        }
    const float size = std::max({bottom - top, right - left, 1.0f});
    std::vector<float> m(16, 0.0f), v(4, 0.0f);
    for (const PatchPair& patch : overlap.found) {
        if (MisfitOf(patch, a, b).errors > most)
            continue;
        // In A's own frame: the patch's own covariance.
        const float rr = patch.rowRow + kLeastSpread * kLeastSpread, rc = patch.rowCol,
                    cc = patch.colCol + kLeastSpread * kLeastSpread;
        const float det = rr * cc - rc * rc;
        const float w0 = cc / det, w1 = -rc / det, w2 = rr / det;
        float rowT[4], colT[4];
        PointTerms((patch.rowA - rowMid) / size, (patch.colA - colMid) / size, rowT, colT);
        for (int p = 0; p < 4; ++p)
            for (int q = 0; q < 4; ++q)
                m[p * 4 + q] += rowT[p] * (w0 * rowT[q] + w1 * colT[q]) + colT[p] * (w1 * rowT[q] + w2 * colT[q]);
    }
    // The covariance's columns, one solve each.
    float worst = 0.0f;
    std::vector<float> columns[4];
    for (int p = 0; p < 4; ++p) {
        std::vector<float> mm = m, e(4, 0.0f);
        e[p] = 1.0f;
        if (!SolveEnvelope(mm, e, 4))
            return -1.0f;
        columns[p] = e;
    }
    for (float r : {top, bottom})
        for (float c : {left, right}) {
            float rowT[4], colT[4];
            PointTerms((r - rowMid) / size, (c - colMid) / size, rowT, colT);
            float var = 0.0f;
            for (int p = 0; p < 4; ++p)
                for (int q = 0; q < 4; ++q)
                    var += (rowT[p] * rowT[q] + colT[p] * colT[q]) * columns[q][p];
            worst = std::max(worst, var);
        }
    return std::sqrt(worst);
}
