/*
 * Scores a model mapping points of one image onto another against matched point pairs. A match is
 * consistent when the forward map carries its first point near its second, and the inverse carries
 * the second back near the first. Each distance must be within epsilon times an image's larger
 * side. Overlap counts instead ask whether mapped points fall strictly inside the other image.
 * Matches are columns: first coordinates, then second coordinates one full row of columns later.
 */
#include "Consistency.h"

#include <algorithm>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "EngineAssert.h"
#include "Linalg.h"
#include "Similarity.h"

namespace {

int LargerSide(const CZMRArray<int>& size) { return size[0] > size[1] ? size[0] : size[1]; }

// The comparisons are strict: a point on the border, at row 0 or row size[0], is outside.
bool StrictlyInside(float row, float col, const CZMRArray<int>& size)
{
    return row > 0.0f && row < static_cast<float>(size[0]) && col > 0.0f &&
           col < static_cast<float>(size[1]);
}

// Equality is exact, so only matrices built in similarity form pass, not ones merely close to it.
void AssertSimilarityForm(const CMatrix<float>& S)
{
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", S(1, 1) == S(0, 0));
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", S(1, 0) == -S(0, 1));
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", S(2, 0) == 0 && S(2, 1) == 0 && S(2, 2) == 1);
}

// Matches outside after the forward map, then (of the rest) after the backward map.
int CountOverlap(const CMatrix<float>& p1, const CMatrix<float>& p2, int m, const CMatrix<float>& model,
                 const CMatrix<float>& inverse, const CZMRArray<int>& size1, const CZMRArray<int>& size2)
{
    const float* g = model.m_pData;
    const float* h = inverse.m_pData;
    const int n1 = p1.nCols(), n2 = p2.nCols();
    int inside = 0;
    // Only the first m columns are tested. The backward map is evaluated only for points that land
    // inside the second image.
    for (int i = 0; i < m; ++i) {
        const float x = p1.m_pData[i], y = p1.m_pData[n1 + i];
        const float w = g[6] * x + g[7] * y + g[8];
        if (!StrictlyInside((g[0] * x + g[1] * y + g[2]) / w, (g[3] * x + g[4] * y + g[5]) / w, size2))
            continue;
        const float u = p2.m_pData[i], v = p2.m_pData[n2 + i];
        const float z = h[6] * u + h[7] * v + h[8];
        if (StrictlyInside((h[0] * u + h[1] * v + h[2]) / z, (h[3] * u + h[4] * v + h[5]) / z, size1))
            ++inside;
    }
    return inside;
}

}  // namespace

namespace {

// A pair's two maps and tolerances, for one match at a time.
struct PairMaps {
    PairMaps(const CMatrix<float>& model, const CMatrix<float>& inverse, const CZMRArray<int>& size1,
             const CZMRArray<int>& size2, float epsilon)
    {
        // Example: epsilon 0.01 on a 1000 x 800 image gives d1 = 10 and t1 = 100, a squared
        // distance.
        const float d1 = epsilon * static_cast<float>(LargerSide(size1));
        const float d2 = epsilon * static_cast<float>(LargerSide(size2));
        t1 = d1 * d1, t2 = d2 * d2;
        // Local copies: stores by the caller could otherwise alias the models and force reloads.
        std::copy(model.m_pData, model.m_pData + 9, g);
        std::copy(inverse.m_pData, inverse.m_pData + 9, h);
        // Similarities keep the third coordinate at 1: dividing by it changes nothing.
        affine = g[6] == 0.0f && g[7] == 0.0f && g[8] == 1.0f && h[6] == 0.0f && h[7] == 0.0f && h[8] == 1.0f;
    }
    void Forward(float x, float y, float& row, float& col) const
    {
        // The reciprocal is taken once and multiplied in, as the four-lane path does.
        const float w = affine ? 1.0f : 1.0f / (g[6] * x + g[7] * y + g[8]);
        row = (g[0] * x + g[1] * y + g[2]) * w;
        col = (g[3] * x + g[4] * y + g[5]) * w;
    }
    void Backward(float u, float v, float& row, float& col) const
    {
        const float z = affine ? 1.0f : 1.0f / (h[6] * u + h[7] * v + h[8]);
        row = (h[0] * u + h[1] * v + h[2]) * z;
        col = (h[3] * u + h[4] * v + h[5]) * z;
    }
#if defined(__SSE2__)
    // Of matches i..i+3, a bit each for those both maps carry within the tolerances.
    int AgreeingFour(const float* x1, const float* y1, const float* x2, const float* y2) const
    {
        const __m128 x = _mm_loadu_ps(x1), y = _mm_loadu_ps(y1), u = _mm_loadu_ps(x2), v = _mm_loadu_ps(y2);
        // Each lane follows the order of Forward and Backward: two products, their sum, then the
        // offset, and a reciprocal multiplied in unless the maps are affine.
        const auto map = [](const float* m, __m128 a, __m128 b, bool plain, __m128& row, __m128& col) {
            const auto term = [&](int k) {
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[k]), a), _mm_mul_ps(_mm_set1_ps(m[k + 1]), b)),
                                  _mm_set1_ps(m[k + 2]));
            };
            row = term(0), col = term(3);
            if (!plain) {
                const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), term(6));
                row = _mm_mul_ps(row, w), col = _mm_mul_ps(col, w);
            }
        };
        const auto error = [](__m128 row, __m128 col, __m128 toRow, __m128 toCol) {
            const __m128 dr = _mm_sub_ps(row, toRow), dc = _mm_sub_ps(col, toCol);
            return _mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dc, dc));
        };
        __m128 row, col;
        map(g, x, y, affine, row, col);
        // Less-than gives false for NaN, like the scalar !(error < t), so a degenerate match fails
        // in both paths.
        const __m128 forward = _mm_cmplt_ps(error(row, col, u, v), _mm_set1_ps(t1));
        map(h, u, v, affine, row, col);
        const __m128 backward = _mm_cmplt_ps(error(row, col, x, y), _mm_set1_ps(t2));
        // Bit k of the result is set when match i + k passes both ways.
        return _mm_movemask_ps(_mm_and_ps(forward, backward));
    }
#endif
    // g and h hold the forward and backward maps as nine values each, t1 and t2 the squared
    // tolerances, and affine records whether both divisions can be skipped.
    float g[9], h[9], t1, t2;
    bool affine;
};

float SquaredError(float row, float col, float toRow, float toCol)
{
    const float dr = row - toRow, dc = col - toCol;
    return dr * dr + dc * dc;
}

}  // namespace

int ConsistentH(const CMatrix<float>& p1h, const CMatrix<float>& p2h, const CMatrix<float>& model,
                const CMatrix<float>& inverse, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                float epsilon, CZMRArray<int>& flags, CMatrix<float>& errors,
                CMatrix<float>& work1, CMatrix<float>& work2, int countToBeat)
{
    const int m = p1h.nCols();
    const PairMaps maps(model, inverse, size1, size2, epsilon);
    const float *x1 = p1h.m_pData, *y1 = x1 + m;
    const float *x2 = p2h.m_pData, *y2 = x2 + m;
    float *bx = work1.m_pData, *by = bx + m, *bw = by + m;
    float *cx = work2.m_pData, *cy = cx + m, *cw = cy + m;
    float *forward = errors.m_pData, *backward = forward + m;
    int* flag = flags.m_pData;
    flags.zeros();
    errors.zeros();
    work2.zeros();
    int count = 0;
    for (int i = 0; i < m; ++i) {
        // Once even every remaining match passing could not exceed countToBeat, the partial count
        // is returned. Example: with m = 100, countToBeat = 60 and a count of 10 at i = 50, 10 +
        // 50 = 60, so it returns 10. A negative countToBeat disables this.
        if (countToBeat >= 0 && count + (m - i) <= countToBeat)
            return count;
        maps.Forward(x1[i], y1[i], bx[i], by[i]);
        // The homogeneous third coordinate of a mapped point is stored as 1, since the point is
        // already divided through.
        bw[i] = 1.0f;
        forward[i] = SquaredError(bx[i], by[i], x2[i], y2[i]);
        // Most wrong models fail here already; the way back is only needed for the rest.
        if (!(forward[i] < maps.t1))
            continue;
        // Matches failing forward keep the zeros set above in work2 and in the backward errors.
        // After an early return, every later match keeps zero flags and errors.
        maps.Backward(x2[i], y2[i], cx[i], cy[i]);
        cw[i] = 1.0f;
        backward[i] = SquaredError(cx[i], cy[i], x1[i], y1[i]);
        if (backward[i] < maps.t2) {
            flag[i] = 1;
            ++count;
        }
    }
    return count;
}

// Same acceptance and pruning as ConsistentH, but it records nothing except the count.
int CountConsistentH(const CMatrix<float>& p1h, const CMatrix<float>& p2h, const CMatrix<float>& model,
                     const CMatrix<float>& inverse, const CZMRArray<int>& size1, const CZMRArray<int>& size2,
                     float epsilon, int countToBeat)
{
    const int m = p1h.nCols();
    const PairMaps maps(model, inverse, size1, size2, epsilon);
    const float *x1 = p1h.m_pData, *y1 = x1 + m;
    const float *x2 = p2h.m_pData, *y2 = x2 + m;
    int count = 0;
    int i = 0;
#if defined(__SSE2__)
    // Four matches at once, each lane working as the plain loop below does; counted in
    // order, so that the count given up on is the same.
    for (; i + 4 <= m; i += 4) {
        const int agreeing = maps.AgreeingFour(x1 + i, y1 + i, x2 + i, y2 + i);
        for (int lane = 0; lane < 4; ++lane) {
            // A negative countToBeat never returns early here, since count plus the remaining
            // matches is never negative.
            if (count + (m - i - lane) <= countToBeat)
                return count;
            count += (agreeing >> lane) & 1;
        }
    }
#endif
    // Handles the tail of fewer than four matches, or every match without SSE2.
    for (; i < m; ++i) {
        if (count + (m - i) <= countToBeat)
            return count;
        float row, col;
        maps.Forward(x1[i], y1[i], row, col);
        if (!(SquaredError(row, col, x2[i], y2[i]) < maps.t1))
            continue;
        maps.Backward(x2[i], y2[i], row, col);
        if (SquaredError(row, col, x1[i], y1[i]) < maps.t2)
            ++count;
    }
    return count;
}

// Similarity test with the inverse derived here. Only the top two rows of each matrix are read, so
// the third coordinate is taken as 1 and nothing is divided.
int ConsistentS(const CMatrix<float>& p1, const CMatrix<float>& p2, const CMatrix<float>& similarity,
                const CZMRArray<int>& size1, const CZMRArray<int>& size2, float epsilon,
                CZMRArray<int>& flags, CMatrix<float>& errors)
{
    const int m = p1.nCols();
    const CMatrix<float> inverse = InvertSimilarity(similarity);
    const float* g = similarity.m_pData;
    const float* h = inverse.m_pData;
    const float d1 = epsilon * static_cast<float>(LargerSide(size1));
    const float d2 = epsilon * static_cast<float>(LargerSide(size2));
    float *forward = errors.m_pData, *backward = forward + m;
    flags.zeros();
    errors.zeros();
    int count = 0;
    for (int i = 0; i < m; ++i) {
        const float x = p1.m_pData[i], y = p1.m_pData[m + i];
        const float u = p2.m_pData[i], v = p2.m_pData[m + i];
        const float fr = g[0] * x + g[1] * y + g[2] - u, fc = g[3] * x + g[4] * y + g[5] - v;
        const float br = h[0] * u + h[1] * v + h[2] - x, bc = h[3] * u + h[4] * v + h[5] - y;
        forward[i] = fr * fr + fc * fc;
        backward[i] = br * br + bc * bc;
        // The forward error, measured in the second image, is held to d2, and the backward one to
        // d1.
        if (forward[i] < d2 * d2 && backward[i] < d1 * d1) {
            flags[i] = 1;
            ++count;
        }
    }
    return count;
}

int ComputeNOverlapS(const CMatrix<float>& p1, const CMatrix<float>& p2, int m,
                     const CMatrix<float>& model, const CZMRArray<int>& size1,
                     const CZMRArray<int>& size2)
{
    // The inverse is checked too, so an inversion that leaves the similarity form stops here.
    AssertSimilarityForm(model);
    const CMatrix<float> inverse = InvertSimilarity(model);
    AssertSimilarityForm(inverse);
    return CountOverlap(p1, p2, m, model, inverse, size1, size2);
}

int ComputeNOverlapH(const CMatrix<float>& p1, const CMatrix<float>& p2, int m,
                     const CMatrix<float>& model, const CZMRArray<int>& size1,
                     const CZMRArray<int>& size2)
{
    // Inverse3x3 gives a general inverse, so the projective division in CountOverlap applies.
    return CountOverlap(p1, p2, m, model, Inverse3x3(model), size1, size2);
}
