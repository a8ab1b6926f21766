/*
 * Checks the array class itself: creation, zero filling, emptying, reshaping, stride layout, size
 * limits, assignment, moves and the Dump text. The local helpers read the public buffer fields
 * directly, so tests can see whether a call kept or replaced a buffer. A typed suite repeats the
 * creation test for float, int, unsigned char and bool.
 */
#include "Array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Values(const CZMRArray<int>& a)
{
    return std::vector<int>(a.m_pData, a.m_pData + a.m_nData);
}

std::vector<int> Dims(const CZMRArray<float>& a)
{
    return std::vector<int>(a.m_pDims, a.m_pDims + a.m_nDims);
}

std::vector<int> Strides(const CZMRArray<float>& a)
{
    return std::vector<int>(a.m_pStrides, a.m_pStrides + a.m_nDims);
}

// An empty array has null buffers and zero counts, not merely zero elements.
void ExpectEmpty(const CZMRArray<float>& a)
{
    EXPECT_EQ(a.m_pData, nullptr);
    EXPECT_EQ(a.m_pDims, nullptr);
    EXPECT_EQ(a.m_pStrides, nullptr);
    EXPECT_EQ(a.m_nDims, 0);
    EXPECT_EQ(a.m_nData, 0);
    EXPECT_TRUE(a.isEmpty());
}

template <class T>
class ArrayAllTypes : public ::testing::Test {};
using ElementTypes = ::testing::Types<float, int, unsigned char, bool>;
TYPED_TEST_SUITE(ArrayAllTypes, ElementTypes);

TYPED_TEST(ArrayAllTypes, CreateZeroFillsEveryTimeAndCopiesAreDeep)
{
    CZMRArray<TypeParam> a;
    const int dims[2] = {2, 3};
    a.Create(dims, 2);
    ASSERT_EQ(a.m_nData, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], TypeParam(0));
        a[i] = TypeParam(1);
    }
    // The copy must own a separate buffer. Re-creating a with the same shape zeroes a, but the
    // copy keeps its ones.
    CZMRArray<TypeParam> copy(a);
    a.Create(dims, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], TypeParam(0)) << "re-create keeps old values at " << i;
        EXPECT_EQ(copy[i], TypeParam(1)) << "copy shares the buffer at " << i;
    }
    // The buffer's element type has the size of T itself, bool included.
    EXPECT_EQ(sizeof(a.m_pData[0]), sizeof(TypeParam));
}

TEST(Array, EmptyingForms)
{
    CZMRArray<float> a(4);
    const int dims[1] = {3};
    // Zero dimensions, a count of zero, assigning an empty array and Clear each release every
    // buffer.
    a.Create(dims, 0);
    ExpectEmpty(a);

    CZMRArray<float> b(4);
    b.Create(0);
    ExpectEmpty(b);

    CZMRArray<float> c(4);
    c = CZMRArray<float>();
    ExpectEmpty(c);

    CZMRArray<float> d(4);
    d.Clear();
    ExpectEmpty(d);
}

TEST(Array, ReshapeWithSameCountReusesBufferAndZeroFills)
{
    CZMRArray<float> a;
    const int d23[2] = {2, 3};
    a.Create(d23, 2);
    for (int i = 0; i < 6; ++i)
        a[i] = float(i + 1);
    const float* buffer = a.m_pData;
    const int* dimsBuffer = a.m_pDims;
    const int d32[2] = {3, 2};
    // Going from 2 x 3 to 3 x 2 keeps the element count, so both the data and dims buffers are
    // reused, yet the values are still set to zero.
    a.Create(d32, 2);
    EXPECT_EQ(a.m_pData, buffer);
    EXPECT_EQ(a.m_pDims, dimsBuffer);
    EXPECT_EQ(Dims(a), (std::vector<int>{3, 2}));
    EXPECT_EQ(Strides(a), (std::vector<int>{2, 1}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], 0.0f);
}

TEST(Array, StridesAreRowMajor)
{
    CZMRArray<float> a;
    const int dims[4] = {2, 3, 4, 5};
    a.Create(dims, 4);
    EXPECT_EQ(a.m_nData, 120);
    // Each stride is the product of the later extents: 3*4*5 = 60, 4*5 = 20, then 5 and 1.
    EXPECT_EQ(Strides(a), (std::vector<int>{60, 20, 5, 1}));
}

TEST(Array, AllocationReportAboveTenMillionElements)
{
    struct Case {
        int count;
        bool viaDims;
        std::string expected;
    };
    // Only the dims form of Create reports, and only past 10000000 elements. The count form stays
    // quiet at the same size. With unsigned char elements, the element count equals the byte
    // count.
    const Case cases[] = {
        {10000000, true, ""},
        {10000001, true, "********* Allocating >10MB: 10000kB\n"},
        {10000001, false, ""},
    };
    for (const Case& c : cases) {
        CZMRArray<unsigned char> a;
        testing::internal::CaptureStderr();
        if (c.viaDims)
            a.Create(&c.count, 1);
        else
            a.Create(c.count);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.count << " " << c.viaDims;
        EXPECT_EQ(a.m_nData, c.count);
        // An unchanged count reuses the buffer and reports nothing.
        testing::internal::CaptureStderr();
        a.Create(&c.count, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(Array, SizesThatDoNotFitAreErrors)
{
    CZMRArray<float> a;
    const int huge[2] = {100000, 100000};
    EXPECT_THROW(a.Create(huge, 2), CEngineError);
    // There are no elements, yet the first stride would be 65536 * 65536, beyond the int range, so
    // this throws too.
    const int emptyWithHugeStrides[3] = {0, 65536, 65536};
    EXPECT_THROW(a.Create(emptyWithHugeStrides, 3), CEngineError);
    const int negative[2] = {3, -1};
    EXPECT_THROW(a.Create(negative, 2), CEngineError);
    EXPECT_THROW(a.Create(-5), CEngineError);
}

TEST(Array, ZeroExtentCountsAsEmpty)
{
    CZMRArray<float> a;
    const int dims[2] = {0, 5};
    // A zero extent keeps both dimensions but holds no elements, and size() then reports just {0},
    // as it does for a default array.
    a.Create(dims, 2);
    EXPECT_EQ(a.m_nData, 0);
    EXPECT_EQ(a.m_nDims, 2);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(Values(a.size()), (std::vector<int>{0}));
}

TEST(Array, SizeAndStride)
{
    CZMRArray<float> empty;
    EXPECT_EQ(Values(empty.size()), (std::vector<int>{0}));
    EXPECT_TRUE(empty.stride().isEmpty());

    CZMRArray<float> a;
    const int dims[3] = {2, 3, 4};
    a.Create(dims, 3);
    EXPECT_EQ(Values(a.size()), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Values(a.stride()), (std::vector<int>{12, 4, 1}));
}

TEST(Array, ReshapeTables)
{
    struct Case {
        std::vector<int> before;
        bool to3D;
        std::vector<int> dims;
        std::vector<int> strides;
    };
    // Make2D keeps the first extent and folds the rest into columns, turning a single dimension n
    // into 1 x n. Make3D keeps the first two extents and folds the rest into the third, padding
    // with 1s. In both, the buffer and the values stay.
    const Case cases[] = {
        {{5}, false, {1, 5}, {5, 1}},
        {{4, 5}, false, {4, 5}, {5, 1}},
        {{2, 3, 4, 5}, false, {2, 60}, {60, 1}},
        {{5}, true, {1, 5, 1}, {5, 1, 1}},
        {{4, 5}, true, {4, 5, 1}, {5, 1, 1}},
        {{2, 3, 4}, true, {2, 3, 4}, {12, 4, 1}},
        {{2, 3, 4, 5}, true, {2, 3, 20}, {60, 20, 1}},
    };
    for (const Case& c : cases) {
        CZMRArray<float> a;
        a.Create(c.before.data(), int(c.before.size()));
        for (int i = 0; i < a.m_nData; ++i)
            a[i] = float(i);
        const float* buffer = a.m_pData;
        const int count = a.m_nData;
        if (c.to3D)
            a.Make3D();
        else
            a.Make2D();
        EXPECT_EQ(Dims(a), c.dims);
        EXPECT_EQ(Strides(a), c.strides);
        EXPECT_EQ(a.m_pData, buffer);
        ASSERT_EQ(a.m_nData, count);
        for (int i = 0; i < a.m_nData; ++i)
            EXPECT_EQ(a[i], float(i));
    }
    CZMRArray<float> empty;
    // Reshaping an empty array leaves it fully empty.
    empty.Make2D();
    empty.Make3D();
    ExpectEmpty(empty);
}

TEST(Array, AssignValueKeepsShape)
{
    CZMRArray<int> a;
    const int dims[2] = {2, 2};
    a.Create(dims, 2);
    a = 7;
    EXPECT_EQ(Values(a), (std::vector<int>{7, 7, 7, 7}));
    CZMRArray<int> empty;
    // Assigning a value to an empty array changes nothing and allocates nothing.
    empty = 7;
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Array, SelfAssignmentKeepsValues)
{
    CZMRArray<int> a(3);
    a[0] = 1, a[1] = 2, a[2] = 3;
    CZMRArray<int>& alias = a;
    // Copy assignment and move assignment to itself must both keep the data.
    a = alias;
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    a = std::move(alias);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
}

TEST(Array, MoveLeavesSourceEmpty)
{
    CZMRArray<int> a(3);
    a[1] = 5;
    CZMRArray<int> b(std::move(a));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(Values(b), (std::vector<int>{0, 5, 0}));
}

TEST(Array, DumpTexts)
{
    CZMRArray<int> m;
    const int d22[2] = {2, 2};
    m.Create(d22, 2);
    m[0] = 1, m[1] = 2, m[2] = 3, m[3] = 4;
    // Two dimensions print one row per line.
    EXPECT_EQ(m.Dump(), "1 2 \n3 4 \n");

    CZMRArray<int> im;
    const int d122[3] = {1, 2, 2};
    im.Create(d122, 3);
    im[0] = 1, im[1] = 2, im[2] = 3, im[3] = 4;
    // Three dimensions print each pixel's last-dimension values in brackets, one line per row.
    EXPECT_EQ(im.Dump(), "[1 2] [3 4] \n");

    CZMRArray<int> v(3);
    v[0] = -1, v[2] = 9;
    EXPECT_EQ(v.Dump(), "-1 0 9 \n");

    CZMRArray<float> f(2);
    f[0] = 3.14159f, f[1] = 0.5f;
    // Floats use three significant digits by default; Dump(5) asks for five, giving 3.1416.
    EXPECT_EQ(f.Dump(), "3.14 0.5 \n");
    EXPECT_EQ(f.Dump(5), "3.1416 0.5 \n");

    CZMRArray<int> fourD;
    const int d4[4] = {1, 1, 1, 1};
    fourD.Create(d4, 4);
    // More than three dimensions are not printed, and only a notice is returned.
    EXPECT_EQ(fourD.Dump(), "CZMRArray<T>::Dump() -- m_nDims = 4 not implemented\n");

    EXPECT_EQ(CZMRArray<int>().Dump(), "");
}

}  // namespace
