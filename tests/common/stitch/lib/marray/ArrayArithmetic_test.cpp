/*
 * Tests the element-wise arithmetic on CZMRArray and its subclasses. The results take their length
 * and shape from the first operand. A longer second operand only has its leading elements used. A
 * destination may also be one of the operands. Value forms return the class of the first operand,
 * so a matrix stays a matrix and an image keeps its bands. Square root and power are computed in
 * double and then stored as float. Empty operands give an empty destination with no buffer.
 */
#include "ArrayArithmetic.h"
#include "Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ArrayFunTestSupport.h"

namespace {

struct FloatCase {
    std::string name;
    // Takes both operands so that binary, unary and scalar forms share one table; unary cases
    // ignore the second.
    std::function<CZMRArray<float>(const CZMRArray<float>&, const CZMRArray<float>&)> op;
    std::vector<float> expected;
};

TEST(ElementWise, FloatOperationsOverFlatBuffers)
{
    const CZMRArray<float> a = Arr<float>({1, -2, 4});
    // Only the first three elements of b are used: the results have a's length.
    const CZMRArray<float> b = Arr<float>({3, 5, -4, 99});  // longer second operand is allowed
    const std::vector<FloatCase> cases = {
        {"a + b", [](auto& x, auto& y) { return x + y; }, {4, 3, 0}},
        {"a - b", [](auto& x, auto& y) { return x - y; }, {-2, -7, 8}},
        {"a * 2", [](auto& x, auto&) { return x * 2.0f; }, {2, -4, 8}},
        {"a * 2 (int literal)", [](auto& x, auto&) { return x * 2; }, {2, -4, 8}},
        {"a / 4", [](auto& x, auto&) { return x / 4.0f; }, {0.25f, -0.5f, 1}},
        {"-a", [](auto& x, auto&) { return -x; }, {-1, 2, -4}},
        {"ScalarMult", [](auto& x, auto& y) { return ScalarMult(x, y); }, {3, -10, -16}},
        {"Pow2", [](auto& x, auto&) { return Pow2(x); }, {1, 4, 16}},
    };
    for (const auto& c : cases) {
        const CZMRArray<float> out = c.op(a, b);
        EXPECT_EQ(Values(out), c.expected) << c.name;
        EXPECT_EQ(Dims(out), std::vector<int>{3}) << c.name;
    }
}

TEST(ElementWise, IntOperationsAndScalarForms)
{
    const CZMRArray<int> a = Arr<int>({1, 7, -3});
    const CZMRArray<int> b = Arr<int>({2, 7, -5});
    EXPECT_EQ(Values(a + b), (std::vector<int>{3, 14, -8}));
    EXPECT_EQ(Values(a - b), (std::vector<int>{-1, 0, 2}));
    EXPECT_EQ(Values(a + 10), (std::vector<int>{11, 17, 7}));
    EXPECT_EQ(Values(a - 10), (std::vector<int>{-9, -3, -13}));
    EXPECT_EQ(Values(Min(a, b)), (std::vector<int>{1, 7, -5}));
}

TEST(ElementWise, PowAndSqrtGoThroughDouble)
{
    const CZMRArray<float> a = Arr<float>({2, 9, -4, 0});
    const CZMRArray<float> roots = Sqrt(a);
    EXPECT_EQ(roots[0], float(std::sqrt(2.0)));
    EXPECT_EQ(roots[1], 3.0f);
    // The square root of a negative sample is NaN rather than an error.
    EXPECT_TRUE(std::isnan(roots[2]));
    EXPECT_EQ(roots[3], 0.0f);

    CZMRArray<float> cubes;
    Pow(cubes, Arr<float>({1.1f}), 3.0f);
    // The expected value is the cube taken in double and then cast to float, so a power taken only
    // in float would fail the equality.
    EXPECT_EQ(cubes[0], float(std::pow(double(1.1f), 3.0)));
}

TEST(ElementWise, ValueFormsKeepTheClassOfTheFirstOperand)
{
    CMatrix<float> m = Mat<float>(2, 2, {1, 2, 3, 4});
    CMatrix<float> sum = m + m;
    EXPECT_EQ(sum.nRows(), 2);
    EXPECT_EQ(sum(1, 1), 8.0f);

    ZMR::CImage<float> image(1, 2, 3);
    image = 2.0f;
    ZMR::CImage<float> scaled = image * 0.5f;
    EXPECT_EQ(scaled.nBands(), 3);
    EXPECT_EQ(scaled(0, 1, 2), 1.0f);
}

TEST(ElementWise, DestinationTakesTheShapeOfTheFirstOperand)
{
    CMatrix<float> out(5, 5);
    const CMatrix<float> a = Mat<float>(1, 2, {1, 2});
    const CZMRArray<float> b = Arr<float>({10, 20, 30});
    // out starts as 5 x 5 and ends as 1 x 2, and b's third element 30 is not used.
    Add(out, a, b);
    EXPECT_EQ(Dims(out), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(out), (std::vector<float>{11, 22}));
}

TEST(ElementWise, DestinationMayBeAnOperand)
{
    CZMRArray<float> a = Arr<float>({1, 2});
    const CZMRArray<float> b = Arr<float>({10, 20});
    Add(a, a, b);
    EXPECT_EQ(Values(a), (std::vector<float>{11, 22}));

    CZMRArray<float> c = Arr<float>({1, 2});
    Subtract(c, b, c);
    EXPECT_EQ(Values(c), (std::vector<float>{9, 18}));

    // The second operand as destination with a different shape than the first.
    CZMRArray<float> longer = Arr<float>({5, 6, 7});
    // The destination is also the second operand yet longer than the first; the result has two
    // elements, 2 x 5 and 3 x 6.
    ScalarMult(longer, Arr<float>({2, 3}), longer);
    EXPECT_EQ(Values(longer), (std::vector<float>{10, 18}));

    CZMRArray<float> squares = Arr<float>({3, -4});
    Pow2(squares, squares);
    EXPECT_EQ(Values(squares), (std::vector<float>{9, 16}));
}

TEST(ElementWise, InPlaceOperatorsKeepShape)
{
    CMatrix<float> m = Mat<float>(1, 3, {2, 4, 6});
    // The fourth element, 100, is not used; (2+1) x 2 / 4 gives 1.5 in the first place.
    m += Arr<float>({1, 1, 1, 100});
    m *= 2.0f;
    m /= 4.0f;
    EXPECT_EQ(Dims(m), (std::vector<int>{1, 3}));
    EXPECT_EQ(Values(m), (std::vector<float>{1.5f, 2.5f, 3.5f}));

    CZMRArray<int> n = Arr<int>({1, -2});
    n += 3;
    // (1+3) x -2 gives -8 and (-2+3) x -2 gives -2.
    n *= -2;
    EXPECT_EQ(Values(n), (std::vector<int>{-8, -2}));
}

TEST(ElementWise, EmptyOperandsGiveEmptyResults)
{
    CZMRArray<float> out = Arr<float>({1, 2});
    Add(out, CZMRArray<float>(), CZMRArray<float>());
    EXPECT_TRUE(out.isEmpty());
    // Emptying frees the old two-element buffer rather than keeping it.
    EXPECT_EQ(out.m_pData, nullptr);
}

TEST(Sgn, ZeroCountsAsPositive)
{
    // Zero gives +1, never 0.
    EXPECT_EQ(Sgn(0.0f), 1.0f);
    EXPECT_EQ(Sgn(-0.5f), -1.0f);
    EXPECT_EQ(Sgn(3.0f), 1.0f);
}

}  // namespace
