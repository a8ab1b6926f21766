/*
 * Fits a plane similarity exactly through two point correspondences and inverts one. Both
 * ComputeSimilarity forms go through FitTwoPoints, which returns the identity when either pair of
 * points is too close. The forms that take a destination refill the caller's matrix.
 */
#include "Similarity.h"

#include "EngineAssert.h"

namespace {

void SetSimilarity(CMatrix<float>& S, float a, float b, float tx, float ty)
{
    S.Create(3, 3);
    S(0, 0) = a;
    S(0, 1) = b;
    S(0, 2) = tx;
    S(1, 0) = -b;
    S(1, 1) = a;
    S(1, 2) = ty;
    S(2, 2) = 1.0f;
}

void FitTwoPoints(CMatrix<float>& S, float p1r, float p1c, float q1r, float q1c,
                  float p2r, float p2c, float q2r, float q2c, float minDist)
{
    const float dr = p2r - p1r, dc = p2c - p1c;
    const float er = q2r - q1r, ec = q2c - q1c;
    const float d = dr * dr + dc * dc;
    const float minSq = minDist * minDist;
    // Two coincident points fix no rotation or scale.
    if (d < minSq || er * er + ec * ec < minSq || d == 0.0f) {
        S.Create(3, 3);
        S.eye();
        return;
    }
    // Solves er = a·dr + b·dc and ec = −b·dr + a·dc. For example, p offset (1, 0) and q offset (0,
    // 2) give d = 1, a = 0 and b = −2, a quarter turn with scale 2.
    const float a = (dr * er + dc * ec) / d;
    const float b = (dc * er - dr * ec) / d;
    // The translation carries p1 exactly onto q1. p2 then lands on q2 through the offsets solved
    // above.
    SetSimilarity(S, a, b, q1r - a * p1r - b * p1c, q1c + b * p1r - a * p1c);
}

}  // namespace

void InvertSimilarity(CMatrix<float>& inverse, const CMatrix<float>& S)
{
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", S.nRows() == 3 && S.nCols() == 3);
    ENGINE_ASSERT("common/stitch/lib/mmatch/RANSAC", S(2, 0) == 0 && S(2, 1) == 0 && S(2, 2) == 1);
    const float a = S(0, 0), b = S(0, 1), tx = S(0, 2), ty = S(1, 2);
    // d is the squared scale. The inverse's linear part is the transpose divided by d, and its
    // translation undoes tx and ty through that part.
    const float d = a * a + b * b;
    inverse.Create(3, 3);
    inverse(0, 0) = a / d;
    inverse(0, 1) = -b / d;
    inverse(0, 2) = (b * ty - a * tx) / d;
    inverse(1, 0) = b / d;
    inverse(1, 1) = a / d;
    inverse(1, 2) = (-b * tx - a * ty) / d;
    inverse(2, 2) = d / d;
}

CMatrix<float> InvertSimilarity(const CMatrix<float>& S)
{
    CMatrix<float> inverse;
    InvertSimilarity(inverse, S);
    return inverse;
}

CMatrix<float> ComputeSimilarity(float p1r, float p1c, float q1r, float q1c,
                                 float p2r, float p2c, float q2r, float q2c, float minDist)
{
    CMatrix<float> S;
    FitTwoPoints(S, p1r, p1c, q1r, q1c, p2r, p2c, q2r, q2c, minDist);
    return S;
}

void ComputeSimilarity(CMatrix<float>& S, const CMatrix<float>& from, const CMatrix<float>& to,
                       float minDist)
{
    // Row 0 holds the row coordinates and row 1 the columns, so column 0 is p1 or q1 and column 1
    // is p2 or q2.
    FitTwoPoints(S, from(0, 0), from(1, 0), to(0, 0), to(1, 0),
                 from(0, 1), from(1, 1), to(0, 1), to(1, 1), minDist);
}

CMatrix<float> ComputeSimilarity(const CMatrix<float>& from, const CMatrix<float>& to, float minDist)
{
    CMatrix<float> S;
    ComputeSimilarity(S, from, to, minDist);
    return S;
}
