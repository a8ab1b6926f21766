/*
 * Checks element-wise logic, shape comparison, searches for non-zero elements, indicator arrays,
 * sorted set operations and Abs on small arrays. Inputs are built with Arr or Convert, and results
 * are compared as flat value lists through Values. Several cases pass the same array as both input
 * and output to show that aliasing is allowed.
 */
#include "ArrayConvert.h"
#include "ArrayIndex.h"

#include <gtest/gtest.h>

#include <climits>

#include "ArrayFunTestSupport.h"

namespace {

TEST(Logic, AndOrXOrAreZeroOrOne)
{
    const CZMRArray<int> a = Arr<int>({0, 3, 0, -2});
    const CZMRArray<int> b = Arr<int>({0, 0, 5, 7});
    CZMRArray<int> both;
    // And and Or treat any non-zero value as true and give 0 or 1, so 3 and -2 both count as true.
    And(both, a, b);
    EXPECT_EQ(Values(both), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Values(Or(a, b)), (std::vector<int>{0, 1, 1, 1}));

    const CZMRArray<bool> p = Arr<bool>({false, true, false, true});
    const CZMRArray<bool> q = Arr<bool>({false, false, true, true});
    EXPECT_EQ(Values(XOr(p, q)), (std::vector<bool>{false, true, true, false}));
}

TEST(Logic, SizeEqualAndIsEqual)
{
    CZMRArray<bool> flat = Arr<bool>({true, false, true, false});
    CMatrix<bool> square(2, 2);
    square[0] = square[2] = true;
    EXPECT_FALSE(sizeEqual(flat, square));  // same count, other shape
    EXPECT_FALSE(isEqual(flat, square));
    EXPECT_TRUE(sizeEqual(square, CMatrix<bool>(2, 2)));
    // Same shape is not enough for isEqual: square is true at flat 0 and 2, while the fresh 2 x 2
    // is all false.
    EXPECT_FALSE(isEqual(square, CMatrix<bool>(2, 2)));
    EXPECT_TRUE(isEqual(flat, Arr<bool>({true, false, true, false})));
    EXPECT_TRUE(isEqual(CZMRArray<bool>(), CZMRArray<bool>()));
}

TEST(Index, FindListsNonZeroElements)
{
    CZMRArray<int> indices;
    CZMRArray<int> values;
    // Indices are flat positions in row-major order, and the values are the matching elements.
    Find(indices, values, Arr<int>({0, 7, 0, -2}));
    EXPECT_EQ(Values(indices), (std::vector<int>{1, 3}));
    EXPECT_EQ(Values(values), (std::vector<int>{7, -2}));

    Find(indices, values, Arr<int>({0, 0}));
    EXPECT_TRUE(indices.isEmpty());
    EXPECT_TRUE(values.isEmpty());

    CMatrix<bool> mask(2, 2);
    mask(1, 0) = true;
    // In a 2 x 2 matrix, (1, 0) is flat index 1 * 2 + 0 = 2.
    EXPECT_EQ(Values(Findi(mask)), std::vector<int>{2});
    EXPECT_EQ(FirstNonZero(mask), 2);
    // -1 means there is no non-zero element, for all zeros and for an empty array alike.
    EXPECT_EQ(FirstNonZero(Arr<int>({0, 0, 0})), -1);
    EXPECT_EQ(FirstNonZero(CZMRArray<int>()), -1);

    // The searched array may receive the values.
    CZMRArray<int> a = Arr<int>({0, 4, 5});
    Find(indices, a, a);
    EXPECT_EQ(Values(indices), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(a), (std::vector<int>{4, 5}));
}

TEST(Index, FindiIntoAVectorAppends)
{
    std::vector<int> list = {42};
    // Unlike the array forms, the vector form keeps the existing 42 and adds 0 and 2 after it.
    Findi(list, Arr<bool>({true, false, true}));
    EXPECT_EQ(list, (std::vector<int>{42, 0, 2}));
}

TEST(Index, IndicatorArray)
{
    // Index builds an array of the given length with 1 at each listed position and 0 elsewhere. A
    // repeated position simply sets its 1 again.
    EXPECT_EQ(Values(Index(Arr<int>({1, 3}), 5)), (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(Values(Index(Arr<int>({2, 2}), 3)), (std::vector<int>{0, 0, 1}));
    CZMRArray<int> listed = Arr<int>({0, 2});
    // The list may also be the destination: {0, 2} over length 4 becomes 1 0 1 0.
    Index(listed, listed, 4);
    EXPECT_EQ(Values(listed), (std::vector<int>{1, 0, 1, 0}));
}

TEST(Index, UnionAndIntersect)
{
    // Results are sorted and free of repeats whatever the input order. An empty input gives the
    // other set for the union and nothing for the intersection.
    const struct {
        std::vector<int> a, b, unionAB, intersectAB;
    } cases[] = {
        {{3, 1}, {1, 5}, {1, 3, 5}, {1}},
        {{3, 1, 1}, {1, 5}, {1, 3, 5}, {1}},
        {{0, 9}, {4}, {0, 4, 9}, {}},
        {{2, 2}, {2}, {2}, {2}},
        {{}, {6, 1}, {1, 6}, {}},
    };
    for (const auto& c : cases) {
        CZMRArray<int> a, b;
        Convert(a, c.a);
        Convert(b, c.b);
        const std::string label = ::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b);
        EXPECT_EQ(Values(Union(a, b)), c.unionAB) << label;
        EXPECT_EQ(Values(Intersect(a, b)), c.intersectAB) << label;
    }
    CZMRArray<int> a = Arr<int>({4, 2});
    // The union may be written back into its first input.
    Union(a, a, Arr<int>({3}));
    EXPECT_EQ(Values(a), (std::vector<int>{2, 3, 4}));
}

TEST(Index, AbsNamesItselfOnEveryCall)
{
    CZMRArray<int> ints;
    ::testing::internal::CaptureStderr();
    Abs(ints, Arr<int>({-3, 0, 4, INT_MIN}));
    // Every call writes its own signature to stderr, including calls on empty input. In the int
    // case INT_MIN stays INT_MIN.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "void Abs(CArrayi &A, const CArrayi &A1)\n");
    EXPECT_EQ(Values(ints), (std::vector<int>{3, 0, 4, INT_MIN}));

    CZMRArray<unsigned char> bytes;
    ::testing::internal::CaptureStderr();
    Abs(bytes, CZMRArray<unsigned char>());
    Abs(bytes, Arr<unsigned char>({200}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "void Abs(CArrayu &A, const CArrayu &A1)\nvoid Abs(CArrayu &A, const CArrayu &A1)\n");
    EXPECT_EQ(Values(bytes), std::vector<unsigned char>{200});
}

}  // namespace
