// The model fits and small solves that run inside RANSAC and bundle-adjustment
// loops, in the destination forms those loops use.

#include <benchmark/benchmark.h>

#include "ArrayFun.h"
#include "Geometry.h"
#include "Linalg.h"
#include "Matrixf.h"

namespace {

// Copies rows * cols values in the order of the matrix's flat index, so values must hold at least
// that many.
CMatrix<float> FromValues(int rows, int cols, const float* values)
{
    CMatrix<float> M(rows, cols);
    for (int i = 0; i < rows * cols; ++i)
        M[i] = values[i];
    return M;
}

const float kHomography[9] = {1.05f, 0.1f, 12, -0.08f, 0.97f, -7, 2e-4f, -1e-4f, 1};
// Read as a 2 x 4 matrix for four points, and as a 2 x 2 matrix for two points, which uses only
// the first four values.
const float kFourPoints[8] = {10, 900, 40, 870, 20, 60, 800, 760};

void BM_ComputeHomographyFourPoints(benchmark::State& state)
{
    const CMatrix<float> u0 = FromValues(2, 4, kFourPoints);
    // The targets are the points mapped through kHomography in homogeneous form, so the fit is
    // timed on correspondences that have an exact answer.
    const CMatrix<float> u1 = UnHom(FromValues(3, 3, kHomography) * Hom(u0));
    CMatrix<float> H;
    for (auto _ : state) {
        ComputeHomography(H, u0, u1);
        // Marking H's data as used keeps the fit from being optimised away. The same holds for
        // each loop below.
        benchmark::DoNotOptimize(H.m_pData);
    }
}
BENCHMARK(BM_ComputeHomographyFourPoints);

void BM_ComputeSimilarityTwoPoints(benchmark::State& state)
{
    const CMatrix<float> u0 = FromValues(2, 2, kFourPoints);
    // Built the same way with the matrix from MakeS, so that the two-point fit also has an exact
    // solution.
    const CMatrix<float> u1 = UnHom(MakeS(30, -20, 0.2f, 1.1f) * Hom(u0));
    CMatrix<float> H;
    for (auto _ : state) {
        ComputeSimilarity(H, u0, u1);
        benchmark::DoNotOptimize(H.m_pData);
    }
}
BENCHMARK(BM_ComputeSimilarityTwoPoints);

void BM_SolveLinearSystem(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMatrix<float> A(n, n), b(n, 1), x;
    for (int r = 0; r < n; ++r) {
        b[r] = static_cast<float>(r + 1);
        for (int c = 0; c < n; ++c)
            A(r, c) = r == c ? static_cast<float>(n) : 1.0f / static_cast<float>(r + c + 1);
    }
    for (auto _ : state) {
        SolveLinearSystem(x, A, b);
        benchmark::DoNotOptimize(x.m_pData);
    }
}
// Several small sizes, plus one size of 60 to show how the cost grows.
BENCHMARK(BM_SolveLinearSystem)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(60);

void BM_Inverse3x3(benchmark::State& state)
{
    const CMatrix<float> M = Rz(0.4f) * Rx(0.2f) * 2.0f;
    CMatrix<float> Minv;
    for (auto _ : state) {
        Inverse3x3(Minv, M);
        benchmark::DoNotOptimize(Minv.m_pData);
    }
}
BENCHMARK(BM_Inverse3x3);

void BM_VectorRotation(benchmark::State& state)
{
    CMatrix<float> theta(3, 1), R;
    theta[0] = 0.1f, theta[1] = -0.2f, theta[2] = 0.3f;
    for (auto _ : state) {
        VectorRotation(R, theta);
        benchmark::DoNotOptimize(R.m_pData);
    }
}
BENCHMARK(BM_VectorRotation);

}  // namespace
