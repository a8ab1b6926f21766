#include "Matrixf.h"

#include <cmath>

#include "ArrayFun.h"
#include "EngineAssert.h"

namespace {

constexpr const char* kModule = "common/stitch/lib/marray/Matrixf";
constexpr double kPi = 3.141592653589793;

float Root(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

// Norm of column c, summed in float like Norm of a whole array, without copying
// the column out: these run once per point.
float ColumnNorm(const CMatrix<float>& M, int c)
{
    float sumsq = 0;
    for (int r = 0; r < M.nRows(); ++r)
        sumsq += M(r, c) * M(r, c);
    return Root(sumsq);
}

void FillCrossMatrix(float (&X)[9], float x, float y, float z)
{
    const float v[9] = {0, -z, y, z, 0, -x, -y, x, 0};
    for (int i = 0; i < 9; ++i)
        X[i] = v[i];
}

// Below this norm of the antisymmetric part (twice the sine of the angle) a
// rotation of more than a quarter turn takes its axis from the symmetric part:
// there the antisymmetric part is mostly rounding, and at a half turn it is zero.
constexpr float kHalfTurnAntisymmetry = 0.01f;

// Unit axis of a rotation by more than a quarter turn, from R + R^T = 2 cos I +
// 2 (1 - cos) k k^T; its sign follows the antisymmetric part w.
CMatrix<float> HalfTurnAxis(const CMatrix<float>& R, float cosAngle, const CMatrix<float>& w)
{
    int i = 0;
    for (int j = 1; j < 3; ++j)
        if (R(j, j) > R(i, i))
            i = j;
    const float oneMinusCos = 1 - cosAngle;
    CMatrix<float> k(3, 1);
    k[i] = Root((R(i, i) - cosAngle) / oneMinusCos);
    for (int j = 0; j < 3; ++j)
        if (j != i)
            k[j] = (R(i, j) + R(j, i)) / (2 * oneMinusCos * k[i]);
    k /= Norm(k);
    if (Dot(k, w) < 0)
        k *= -1.0f;
    return k;
}

// A unit vector normal to a, crossed with the coordinate axis a leans on least.
CMatrix<float> AxisNormalTo(const CMatrix<float>& a)
{
    int least = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(a[j]) < std::fabs(a[least]))
            least = j;
    CMatrix<float> e(3, 1);
    e[least] = 1;
    const CMatrix<float> normal = Cross(a, e);
    return normal / Norm(normal);
}

}  // namespace

float CosOf(float angle)
{
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}

float SinOf(float angle)
{
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}

CMatrix<float> Matrix3x3(const float (&values)[9])
{
    CMatrix<float> M(3, 3);
    for (int i = 0; i < 9; ++i)
        M[i] = values[i];
    return M;
}

void Hom(CMatrix<float>& out, const CMatrix<float>& M)
{
    if (&out == &M) {
        const CMatrix<float> source(M);
        Hom(out, source);
        return;
    }
    const int d = M.nRows();
    const int n = M.nCols();
    out.Create(d + 1, n);
    for (int r = 0; r < d; ++r)
        for (int c = 0; c < n; ++c)
            out(r, c) = M(r, c);
    for (int c = 0; c < n; ++c)
        out(d, c) = 1;
}

CMatrix<float> Hom(const CMatrix<float>& M)
{
    CMatrix<float> out;
    Hom(out, M);
    return out;
}

void UnHom(CMatrix<float>& out, const CMatrix<float>& M)
{
    if (&out == &M) {
        const CMatrix<float> source(M);
        UnHom(out, source);
        return;
    }
    const int d = M.nRows();
    const int n = M.nCols();
    out.Create(d - 1, n);
    for (int r = 0; r < d - 1; ++r)
        for (int c = 0; c < n; ++c)
            out(r, c) = M(r, c) / M(d - 1, c);
}

CMatrix<float> UnHom(const CMatrix<float>& M)
{
    CMatrix<float> out;
    UnHom(out, M);
    return out;
}

void NormaliseHomInPlace(CMatrix<float>& M)
{
    const int last = M.nRows() - 1;
    for (int c = 0; c < M.nCols(); ++c) {
        // Read before the column changes: the last element is the divisor.
        const float w = M(last, c);
        for (int r = 0; r < last; ++r)
            M(r, c) /= w;
        M(last, c) = 1;
    }
}

void NormaliseHom(CMatrix<float>& out, const CMatrix<float>& M)
{
    out = M;
    NormaliseHomInPlace(out);
}

CMatrix<float> NormaliseHom(const CMatrix<float>& M)
{
    CMatrix<float> out;
    NormaliseHom(out, M);
    return out;
}

void NormaliseUnit(CMatrix<float>& out, const CMatrix<float>& M)
{
    out = M;
    for (int c = 0; c < out.nCols(); ++c) {
        const float norm = ColumnNorm(out, c);
        for (int r = 0; r < out.nRows(); ++r)
            out(r, c) /= norm;
    }
}

CMatrix<float> NormaliseUnit(const CMatrix<float>& M)
{
    CMatrix<float> out;
    NormaliseUnit(out, M);
    return out;
}

void NormaliseLine(CMatrix<float>& out, const CMatrix<float>& M1)
{
    ENGINE_ASSERT(kModule, M1.nRows() == 3);
    out = M1;
    for (int c = 0; c < out.nCols(); ++c) {
        const float a = out(0, c), b = out(1, c);
        const float normal = Root(a * a + b * b);
        for (int r = 0; r < 3; ++r)
            out(r, c) /= normal;
    }
}

CMatrix<float> NormaliseLine(const CMatrix<float>& M1)
{
    CMatrix<float> out;
    NormaliseLine(out, M1);
    return out;
}

CMatrix<float> K(float f)
{
    return Matrix3x3({f, 0, 0, 0, f, 0, 0, 0, 1});
}

CMatrix<float> Rx(float theta)
{
    const float c = CosOf(theta), s = SinOf(theta);
    return Matrix3x3({1, 0, 0, 0, c, -s, 0, s, c});
}

CMatrix<float> Ry(float theta)
{
    const float c = CosOf(theta), s = SinOf(theta);
    return Matrix3x3({c, 0, s, 0, 1, 0, -s, 0, c});
}

CMatrix<float> Rz(float theta)
{
    const float c = CosOf(theta), s = SinOf(theta);
    return Matrix3x3({c, -s, 0, s, c, 0, 0, 0, 1});
}

CMatrix<float> CrossMatrix(const CMatrix<float>& thetaHat)
{
    ENGINE_ASSERT(kModule, thetaHat.nRows() == 3);
    ENGINE_ASSERT(kModule, thetaHat.nCols() == 1);
    float X[9];
    FillCrossMatrix(X, thetaHat[0], thetaHat[1], thetaHat[2]);
    return Matrix3x3(X);
}

void VectorRotation(CMatrix<float>& R, const CMatrix<float>& theta)
{
    ENGINE_ASSERT(kModule, theta.nRows() == 3);
    ENGINE_ASSERT(kModule, theta.nCols() == 1);
    // Read theta before R is re-created: they may be the same matrix.
    const float t = Norm(theta);
    const float v[3] = {theta[0], theta[1], theta[2]};
    R.Create(3, 3);
    R.eye();
    if (t == 0)
        return;
    const float k[3] = {v[0] / t, v[1] / t, v[2] / t};
    float X[9];
    FillCrossMatrix(X, k[0], k[1], k[2]);
    const float s = SinOf(t);
    const float oneMinusCos = 1 - CosOf(t);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float XX = 0;
            for (int l = 0; l < 3; ++l)
                XX += X[i * 3 + l] * X[l * 3 + j];
            R(i, j) = R(i, j) + s * X[i * 3 + j] + oneMinusCos * XX;
        }
    }
}

CMatrix<float> VectorRotation(const CMatrix<float>& theta)
{
    CMatrix<float> R;
    VectorRotation(R, theta);
    return R;
}

CMatrix<float> RotationVector(const CMatrix<float>& R)
{
    CMatrix<float> w(3, 1);
    w[0] = R(2, 1) - R(1, 2);
    w[1] = R(0, 2) - R(2, 0);
    w[2] = R(1, 0) - R(0, 1);
    const float norm = Norm(w);
    float cosAngle = (R(0, 0) + R(1, 1) + R(2, 2) - 1) / 2;
    // A trace a hair above 3 (or below -1) from rounding must not give NaN.
    cosAngle = std::fmax(-1.0f, std::fmin(1.0f, cosAngle));
    if (cosAngle < 0 && norm < kHalfTurnAntisymmetry) {
        // acos is blunt next to -1 (a rounding of the trace moves the angle by
        // 1e-3); the sine, half the norm of w, pins it down.
        const double angle = std::atan2(static_cast<double>(norm) / 2, static_cast<double>(cosAngle));
        return HalfTurnAxis(R, cosAngle, w) * static_cast<float>(angle);
    }
    if (static_cast<double>(norm) < static_cast<double>(1e-10f))
        w.zeros();
    else
        w /= norm;
    w *= static_cast<float>(std::acos(static_cast<double>(cosAngle)));
    return w;
}

CMatrix<float> RotationBetweenVectors(const CMatrix<float>& a, const CMatrix<float>& b)
{
    const CMatrix<float> c = Cross(a, b);
    const float s = Norm(c);
    const float d = Dot(a, b);
    const double asinS = std::asin(static_cast<double>(s));
    const float alpha = static_cast<float>(d > 0 ? asinS : kPi - asinS);
    CMatrix<float> theta(3, 1);
    if (std::fabs(s) > 1e-10f)
        theta = c / Norm(c) * alpha;
    else if (d < 0)
        theta = AxisNormalTo(a) * alpha;  // opposite: a half turn about any normal
    return VectorRotation(theta);
}
