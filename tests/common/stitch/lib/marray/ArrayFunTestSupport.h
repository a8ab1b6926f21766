/*
 * Arr and Mat fill new containers in the given order, with Mat filling row-major. Values and Dims
 * copy an array's samples and dimensions into vectors, so tests can compare them with EXPECT_EQ.
 */
#pragma once
// Small builders and readers for the array function tests.

#include <initializer_list>
#include <vector>

#include "Array.h"
#include "Matrix.h"

template <class T>
CZMRArray<T> Arr(std::initializer_list<T> values)
{
    // A one-dimensional array as long as the list.
    CZMRArray<T> a(static_cast<int>(values.size()));
    int i = 0;
    for (T v : values)
        a[i++] = v;
    return a;
}

template <class T>
CMatrix<T> Mat(int rows, int cols, std::initializer_list<T> values)
{
    CMatrix<T> m(rows, cols);
    int i = 0;
    for (T v : values)
        m[i++] = v;
    return m;
}

template <class T>
std::vector<T> Values(const CZMRArray<T>& a)
{
    // Copies m_nData samples, so an empty array gives an empty vector.
    return std::vector<T>(a.m_pData, a.m_pData + a.m_nData);
}

template <class T>
std::vector<int> Dims(const CZMRArray<T>& a)
{
    return std::vector<int>(a.m_pDims, a.m_pDims + a.m_nDims);
}
