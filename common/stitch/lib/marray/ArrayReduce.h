#pragma once
// Reductions over the flat buffer of an array. Float sums accumulate in float in
// index order, so results do not depend on the compiler's choices.

#include <cmath>

#include "Array.h"
#include "Sort.h"

namespace marray_detail {
// Int sums wrap instead of overflowing.
inline int AddElement(int sum, int x)
{
    return static_cast<int>(static_cast<unsigned>(sum) + static_cast<unsigned>(x));
}
inline float AddElement(float sum, float x)
{
    return sum + x;
}
}  // namespace marray_detail

template <class T>
T Sum(const CZMRArray<T>& a)
{
    T sum = 0;
    for (int i = 0; i < a.m_nData; ++i)
        sum = marray_detail::AddElement(sum, a.m_pData[i]);
    return sum;
}

template <class T>
T Sumsq(const CZMRArray<T>& a)
{
    T sum = 0;
    for (int i = 0; i < a.m_nData; ++i)
        sum += a.m_pData[i] * a.m_pData[i];
    return sum;
}

template <class T>
T Mean(const CZMRArray<T>& a)
{
    return Sum(a) / T(a.m_nData);
}

template <class T>
T Norm(const CZMRArray<T>& a)
{
    return T(std::sqrt(double(Sumsq(a))));
}

// The middle value, or the mean of the two middle values for an even count.
// Callers pass at least one element.
template <class T>
T Median(const CZMRArray<T>& a)
{
    CZMRArray<T> sorted;
    SortValue(sorted, a, true);
    const int n = sorted.m_nData;
    const int k = (n - 1) / 2;
    if (n % 2 == 1)
        return sorted[k];
    return (sorted[k] + sorted[k + 1]) / T(2);
}

namespace marray_detail {
// Index and value of the first element that no later one beats; index -1 and
// value untouched when a is empty.
template <class T, class Beats>
void FirstExtreme(int& index, T& value, const CZMRArray<T>& a, Beats beats)
{
    index = -1;
    for (int i = 0; i < a.m_nData; ++i) {
        if (index < 0 || beats(a.m_pData[i], value)) {
            index = i;
            value = a.m_pData[i];
        }
    }
}
}  // namespace marray_detail

// Index and value of the first largest element; index -1 and value untouched
// when a is empty.
template <class T>
void Max(int& index, T& value, const CZMRArray<T>& a)
{
    marray_detail::FirstExtreme(index, value, a, [](T x, T best) { return x > best; });
}

// Index and value of the first smallest element; index -1 and value untouched
// when a is empty.
template <class T>
void Min(int& index, T& value, const CZMRArray<T>& a)
{
    marray_detail::FirstExtreme(index, value, a, [](T x, T best) { return x < best; });
}

// Callers pass non-empty arrays; an empty one gives 0.
template <class T>
T Max(const CZMRArray<T>& a)
{
    int index;
    T value = 0;
    Max(index, value, a);
    return value;
}

template <class T>
T Min(const CZMRArray<T>& a)
{
    int index;
    T value = 0;
    Min(index, value, a);
    return value;
}

extern template float Sum(const CZMRArray<float>&);
extern template int Sum(const CZMRArray<int>&);
extern template float Sumsq(const CZMRArray<float>&);
extern template float Mean(const CZMRArray<float>&);
extern template float Norm(const CZMRArray<float>&);
extern template float Median(const CZMRArray<float>&);
extern template void Max(int&, float&, const CZMRArray<float>&);
extern template void Max(int&, int&, const CZMRArray<int>&);
extern template void Min(int&, float&, const CZMRArray<float>&);
extern template float Max(const CZMRArray<float>&);
extern template int Max(const CZMRArray<int>&);
extern template float Min(const CZMRArray<float>&);
