/*
 * Estimates plane transforms from point correspondences held as 2 x N matrices, with point i in
 * column i: translation with scale, similarity, affine and homography. Each point pair adds two
 * rows to a linear system, an even row for the first coordinate and an odd row for the second. The
 * first three estimators solve that system exactly or by least squares. The homography instead
 * takes a singular vector of a normalised system and maps it back. Helpers also build
 * scale-rotation and camera matrices with their inverses, and invert an affine matrix.
 */
#include "Geometry.h"

#include <cmath>
#include <cstring>

#include "DenseKernels.h"
#include "EngineAssert.h"
#include "Linalg.h"
#include "MatrixFun.h"
#include "Matrixf.h"
#include "ScratchBuffer.h"

namespace {

constexpr const char* kModule = "common/stitch/lib/geometry/Geometry";
constexpr int kHomographyUnknowns = 9;

struct CPointPair {
    float x, y;    // in u0
    float xp, yp;  // in u1
};

// x -> scale (x - cx), y -> scale (y - cy): centroid at the origin, mean distance
// from it sqrt(2).
struct CPointNormalisation {
    float cx, cy, scale;

    float X(float x) const { return scale * (x - cx); }
    float Y(float y) const { return scale * (y - cy); }
    // Fill gives the row-major matrix that takes a point to its normalised position, and
    // FillInverse the one that takes it back; ComputeHomography uses both to undo the
    // normalisation.
    void Fill(float (&T)[9]) const
    {
        const float v[9] = {scale, 0, -scale * cx, 0, scale, -scale * cy, 0, 0, 1};
        std::memcpy(T, v, sizeof v);
    }
    void FillInverse(float (&T)[9]) const
    {
        const float v[9] = {1 / scale, 0, cx, 0, 1 / scale, cy, 0, 0, 1};
        std::memcpy(T, v, sizeof v);
    }
};

CPointNormalisation NormalisationOf(const CMatrix<float>& points)
{
    const int n = points.nCols();
    CPointNormalisation t{0, 0, 1};
    if (n == 0)
        return t;
    // Example: points (0, 0) and (2, 0) give centroid (1, 0), mean distance 1 and scale sqrt(2),
    // so they map to (-1.41, 0) and (1.41, 0).
    for (int i = 0; i < n; ++i)
        t.cx += points(0, i), t.cy += points(1, i);
    t.cx /= static_cast<float>(n);
    t.cy /= static_cast<float>(n);
    float spread = 0;
    for (int i = 0; i < n; ++i) {
        const float dx = points(0, i) - t.cx, dy = points(1, i) - t.cy;
        spread += static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    }
    spread /= static_cast<float>(n);
    // Coincident points keep the unit scale; the estimate is degenerate anyway.
    if (spread > 0)
        t.scale = static_cast<float>(std::sqrt(2.0)) / spread;
    return t;
}

// Solves the 2N x p system whose rows 2i and 2i + 1 fillRows writes for point i:
// exactly when it is square, else by least squares. The rows start zero-filled.
template <class FillRows>
void SolvePointSystem(float* unknowns, const CMatrix<float>& u0, const CMatrix<float>& u1, int p, bool square,
                      FillRows fillRows)
{
    const int nPoints = u0.nCols();
    const int m = 2 * nPoints;
    // Scratch holds A as m x p row-major, then b of length m, then the least-squares workspace,
    // which starts at b + m.
    CFloatScratch<> scratch(static_cast<std::size_t>(m) * p + m + dense::LeastSquaresWork(p));
    float* A = scratch.data();
    float* b = A + m * p;
    std::memset(A, 0, sizeof(float) * static_cast<std::size_t>(m) * p);
    for (int i = 0; i < nPoints; ++i) {
        const CPointPair pt{u0(0, i), u0(1, i), u1(0, i), u1(1, i)};
        fillRows(A + 2 * i * p, A + (2 * i + 1) * p, b[2 * i], b[2 * i + 1], pt);
    }
    if (square)
        dense::GaussianSolve(unknowns, A, b, p);
    else
        dense::LeastSquaresSolve(unknowns, A, b, m, p, b + m);
}

}  // namespace

CMatrix<float> MakeS(float tx, float ty, float theta, float s)
{
    // Builds [s cos, s sin, tx; -s sin, s cos, ty; 0, 0, 1]. MakeSinv below is its exact inverse,
    // with the translation -R^-1 t worked out term by term.
    const float c = s * CosOf(theta), n = s * SinOf(theta);
    return Matrix3x3({c, n, tx, -n, c, ty, 0, 0, 1});
}

CMatrix<float> MakeSinv(float tx, float ty, float theta, float s)
{
    const float c = CosOf(theta) / s, n = SinOf(theta) / s;
    return Matrix3x3({c, -n, ty * n - tx * c, n, c, -tx * n - ty * c, 0, 0, 1});
}

CMatrix<float> MakeK(float f, float cx, float cy)
{
    return Matrix3x3({f, 0, cx, 0, f, cy, 0, 0, 1});
}

CMatrix<float> MakeKinv(float f, float cx, float cy)
{
    return Matrix3x3({1 / f, 0, -cx / f, 0, 1 / f, -cy / f, 0, 0, 1});
}

void ComputeTranslationScale(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    const int nPoints = u0.nCols();
    ENGINE_ASSERT(kModule, u1.nCols() == nPoints);
    ENGINE_ASSERT(kModule, nPoints >= 2);
    float v[3];  // s, tx, ty
    // The model is xp = s x + tx, yp = s y + ty: three unknowns against 2N rows, so even two
    // points are solved by least squares.
    SolvePointSystem(v, u0, u1, 3, false, [](float* even, float* odd, float& bEven, float& bOdd, CPointPair pt) {
        even[0] = pt.x, even[1] = 1, bEven = pt.xp;
        odd[0] = pt.y, odd[2] = 1, bOdd = pt.yp;
    });
    H.Create(3, 3);
    H.eye();
    H(0, 0) = v[0], H(0, 2) = v[1];
    H(1, 1) = v[0], H(1, 2) = v[2];
}

CMatrix<float> ComputeTranslationScale(const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    CMatrix<float> H;
    ComputeTranslationScale(H, u0, u1);
    return H;
}

void ComputeSimilarity(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    const int nPoints = u0.nCols();
    ENGINE_ASSERT(kModule, u1.nCols() == nPoints);
    ENGINE_ASSERT(kModule, nPoints >= 2);
    float v[4];  // a, b, tx, ty
    // The model is xp = a x + b y + tx, yp = -b x + a y + ty. Two points give four rows for four
    // unknowns and are solved exactly; more points are solved by least squares.
    SolvePointSystem(v, u0, u1, 4, nPoints == 2, [](float* even, float* odd, float& bEven, float& bOdd, CPointPair pt) {
        even[0] = pt.x, even[1] = pt.y, even[2] = 1, bEven = pt.xp;
        odd[0] = pt.y, odd[1] = -pt.x, odd[3] = 1, bOdd = pt.yp;
    });
    H.Create(3, 3);
    H.eye();
    H(0, 0) = v[0], H(0, 1) = v[1], H(0, 2) = v[2];
    H(1, 0) = -v[1], H(1, 1) = v[0], H(1, 2) = v[3];
}

CMatrix<float> ComputeSimilarity(const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    CMatrix<float> H;
    ComputeSimilarity(H, u0, u1);
    return H;
}

void ComputeSimilarityAboutCentroids(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    const CMatrix<float> m0 = ColMean(u0), m1 = ColMean(u1);
    const float r0 = m0[0], c0 = m0[1], r1 = m1[0], c1 = m1[1];
    CMatrix<float> a = u0, b = u1;
    for (int i = 0; i < a.nCols(); ++i) {
        a(0, i) -= r0, a(1, i) -= c0;
        b(0, i) -= r1, b(1, i) -= c1;
    }
    ComputeSimilarity(H, a, b);
    // With centred points b = R a + t', so in the original coordinates the translation is t' plus
    // the second mean minus R times the first mean.
    H(0, 2) += r1 - (H(0, 0) * r0 + H(0, 1) * c0);
    H(1, 2) += c1 - (H(1, 0) * r0 + H(1, 1) * c0);
}

void ComputeAffine(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    const int nPoints = u0.nCols();
    ENGINE_ASSERT(kModule, u1.nCols() == nPoints);
    ENGINE_ASSERT(kModule, nPoints >= 3);
    float v[6];
    // Six unknowns: the first three predict xp and the last three predict yp, each from x, y and
    // 1. Exactly three points make the system square.
    SolvePointSystem(v, u0, u1, 6, nPoints == 3, [](float* even, float* odd, float& bEven, float& bOdd, CPointPair pt) {
        even[0] = pt.x, even[1] = pt.y, even[2] = 1, bEven = pt.xp;
        odd[3] = pt.x, odd[4] = pt.y, odd[5] = 1, bOdd = pt.yp;
    });
    H.Create(3, 3);
    H.eye();
    for (int i = 0; i < 6; ++i)
        H[i] = v[i];
}

CMatrix<float> ComputeAffine(const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    CMatrix<float> H;
    ComputeAffine(H, u0, u1);
    return H;
}

void ComputeHomography(CMatrix<float>& H, const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    const int nPoints = u0.nCols();
    ENGINE_ASSERT(kModule, u1.nCols() == nPoints);
    const int m = 2 * nPoints;
    const int p = kHomographyUnknowns;
    // Always through the 9 x 9 product A^T A: the 2N x 2N form divides by a
    // singular value that is zero for exact data.
    const bool flag = m <= p;
    const dense::CSvdLayout layout = dense::SvdLayout(m, p, flag);
    const int uSize = m * layout.uCols;
    const int vSize = p * layout.vCols;
    CFloatScratch<> scratch(static_cast<std::size_t>(m) * p + uSize + layout.k + vSize + dense::SvdWork(m, p, flag));
    float* A = scratch.data();
    float* U = A + m * p;
    float* S = U + uSize;
    float* V = S + layout.k;
    // Pixel coordinates squared twice swamp single precision: the system is
    // built on points moved to their centroid and scaled to unit spread.
    const CPointNormalisation from = NormalisationOf(u0);
    const CPointNormalisation to = NormalisationOf(u1);
    std::memset(A, 0, sizeof(float) * static_cast<std::size_t>(m) * p);
    // Each pair gives two rows of the direct linear form: h0 x + h1 y + h2 - xp (h6 x + h7 y + h8)
    // = 0, and its counterpart for yp with h3 to h5. The nine h values form the null vector
    // sought.
    for (int i = 0; i < nPoints; ++i) {
        const float x = from.X(u0(0, i)), y = from.Y(u0(1, i));
        const float xp = to.X(u1(0, i)), yp = to.Y(u1(1, i));
        float* even = A + 2 * i * p;
        float* odd = even + p;
        even[0] = x, even[1] = y, even[2] = 1;
        even[6] = -x * xp, even[7] = -y * xp, even[8] = -xp;
        odd[3] = x, odd[4] = y, odd[5] = 1;
        odd[6] = -x * yp, odd[7] = -y * yp, odd[8] = -yp;
    }
    dense::Svd(U, S, V, A, m, p, flag, V + vSize);
    float normalised[9];
    // The last column of V is read as the nine entries of the normalised homography.
    for (int i = 0; i < p; ++i)
        normalised[i] = V[i * layout.vCols + layout.vCols - 1];
    float toInverse[9], fromMatrix[9], left[9];
    to.FillInverse(toInverse);
    from.Fill(fromMatrix);
    // Undoes the normalisation with H = inverse(to) * normalised * from: a point is normalised,
    // mapped, then moved back into u1's coordinates.
    dense::Product(left, dense::Plain(toInverse, 3), dense::Plain(normalised, 3), 3, 3, 3);
    H.Create(3, 3);
    dense::Product(H.m_pData, dense::Plain(left, 3), dense::Plain(fromMatrix, 3), 3, 3, 3);
}

CMatrix<float> ComputeHomography(const CMatrix<float>& u0, const CMatrix<float>& u1)
{
    CMatrix<float> H;
    ComputeHomography(H, u0, u1);
    return H;
}

CMatrix<float> InverseAffine(const CMatrix<float>& H)
{
    CMatrix<float> A(2, 2);
    A(0, 0) = H(0, 0), A(0, 1) = H(0, 1);
    A(1, 0) = H(1, 0), A(1, 1) = H(1, 1);
    // Only the upper 2 x 2 part is inverted. The bottom row of the result is reset to 0 0 1 by
    // eye, so H is treated as affine.
    const CMatrix<float> Ainv = Inverse2x2(A);
    const float tx = H(0, 2), ty = H(1, 2);
    CMatrix<float> out(3, 3);
    out.eye();
    out(0, 0) = Ainv(0, 0), out(0, 1) = Ainv(0, 1);
    out(1, 0) = Ainv(1, 0), out(1, 1) = Ainv(1, 1);
    // The new translation is -Ainv t, so the result sends H's image of a point back to that point.
    out(0, 2) = -Ainv(0, 0) * tx + -Ainv(0, 1) * ty;
    out(1, 2) = -Ainv(1, 0) * tx + -Ainv(1, 1) * ty;
    return out;
}
