// The small fixed-size paths that RANSAC and the camera updates call millions of
// times must not touch the heap once their outputs exist. This program counts
// every allocation made through operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "../marray/MatrixTestSupport.h"
#include "AllocationCounter.h"
#include "ArrayFun.h"
#include "Geometry.h"
#include "Linalg.h"
#include "Matrixf.h"

namespace {

// Calls once so the call can size its outputs, then counts the allocations over three more calls;
// one allocation per steady-state call would return 3.
long AllocationsOf(const std::function<void()>& call)
{
    call();  // the first call may size the outputs
    // The counter is the atomic that AllocationCounter.h bumps on every operator new.
    const long before = g_allocations.load();
    for (int i = 0; i < 3; ++i)
        call();
    return g_allocations.load() - before;
}

TEST(HeapFreePaths, CounterSeesAllocations)
{
    // The control case: a CMatrix built inside the call must show up, or the zero counts below
    // would prove nothing.
    EXPECT_GT(AllocationsOf([] { CMatrix<float> fresh(3, 3); }), 0);
}

TEST(HeapFreePaths, SmallSolvesAndInverses)
{
    std::mt19937 rng(83);
    for (int n : {2, 3, 4, 6, 9}) {
        SCOPED_TRACE(n);
        const CMatrix<float> A = RandomMatrix(n, n, rng) + Identity(n) * 4.0f;
        const CMatrix<float> b = RandomMatrix(n, 1, rng);
        // S = A Aᵀ is symmetric by construction, which is the input the eigenvector call is given.
        const CMatrix<float> S = A * Transpose(A);
        // The outputs live outside the lambdas, so only the first call of each AllocationsOf can
        // size them and the later calls reuse them.
        CMatrix<float> x, V, U, W;
        CZMRArray<float> values, singular;
        EXPECT_EQ(AllocationsOf([&] { SolveLinearSystem(x, A, b); }), 0);
        EXPECT_EQ(AllocationsOf([&] { ComputeEigenvectors(V, values, S); }), 0);
        EXPECT_EQ(AllocationsOf([&] { ComputeSVD(U, singular, W, A, true); }), 0);
    }
    const CMatrix<float> M2 = Mat<float>(2, 2, {4, 7, 2, 6});
    const CMatrix<float> M3 = Rz(0.4f) * 2.0f;
    CMatrix<float> inverse, product;
    EXPECT_EQ(AllocationsOf([&] { Inverse2x2(inverse, M2); }), 0);
    EXPECT_EQ(AllocationsOf([&] { Inverse3x3(inverse, M3); }), 0);
    EXPECT_EQ(AllocationsOf([&] { Det3x3(M3); }), 0);
    EXPECT_EQ(AllocationsOf([&] { Multiply(product, M3, M3); }), 0);
}

TEST(HeapFreePaths, RotationsAndHomogeneousNormalisation)
{
    const CMatrix<float> theta = Column({0.1f, -0.2f, 0.3f});
    CMatrix<float> R;
    EXPECT_EQ(AllocationsOf([&] { VectorRotation(R, theta); }), 0);
    // The normalisation works in place, so later calls see what earlier ones left; only
    // allocations are checked here, not values.
    CMatrix<float> points = Mat<float>(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 2, 2, 2, 2});
    EXPECT_EQ(AllocationsOf([&] { NormaliseHomInPlace(points); }), 0);
}

TEST(HeapFreePaths, RansacModelFits)
{
    const CMatrix<float> u0 = Mat<float>(2, 4, {10, 900, 40, 870, 20, 60, 800, 760});
    const CMatrix<float> H0 = Mat<float>(3, 3, {1.05f, 0.1f, 12, -0.08f, 0.97f, -7, 2e-4f, -1e-4f, 1});
    // u1 is exactly H0 applied to u0, so every fit below gets consistent matches.
    const CMatrix<float> u1 = UnHom(H0 * Hom(u0));
    CMatrix<float> two0, two1, three0, three1;
    // Select cuts out the smaller match sets that the similarity, affine and translation-scale
    // fits take, all from the same four matches.
    Select(two0, u0, 0, 0, 1, 1);
    Select(two1, u1, 0, 0, 1, 1);
    Select(three0, u0, 0, 0, 1, 2);
    Select(three1, u1, 0, 0, 1, 2);
    CMatrix<float> H;
    EXPECT_EQ(AllocationsOf([&] { ComputeSimilarity(H, two0, two1); }), 0);
    EXPECT_EQ(AllocationsOf([&] { ComputeAffine(H, three0, three1); }), 0);
    EXPECT_EQ(AllocationsOf([&] { ComputeHomography(H, u0, u1); }), 0);
    EXPECT_EQ(AllocationsOf([&] { ComputeTranslationScale(H, two0, two1); }), 0);
}

}  // namespace
