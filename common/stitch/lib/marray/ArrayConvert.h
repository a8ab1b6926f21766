#pragma once
// Element type conversion between float, int, unsigned char and bool arrays, and
// from std::vector lists.

#include <vector>

#include "ArrayShape.h"

namespace marray_detail {

// Truncation toward zero; values outside the int range (and NaN) give INT_MIN,
// the integer-indefinite value the x86 conversion yields, without undefined behaviour.
inline int TruncateToInt(float x)
{
    if (x > -2147483904.0f && x < 2147483648.0f)
        return static_cast<int>(x);
    return INT_MIN;
}

// Narrowing to bytes keeps the low eight bits: no clamping, so 256.0 gives 0 and
// -1.5 gives 255.
template <class To, class From>
To ConvertElement(From x)
{
    return static_cast<To>(x);
}
template <>
inline int ConvertElement<int, float>(float x)
{
    return TruncateToInt(x);
}
template <>
inline unsigned char ConvertElement<unsigned char, float>(float x)
{
    return static_cast<unsigned char>(static_cast<unsigned>(TruncateToInt(x)) & 0xffu);
}
template <>
inline unsigned char ConvertElement<unsigned char, int>(int x)
{
    return static_cast<unsigned char>(static_cast<unsigned>(x) & 0xffu);
}

}  // namespace marray_detail

template <class To, class From>
void Convert(CZMRArray<To>& out, const CZMRArray<From>& a)
{
    marray_detail::UnaryElementWise(out, a, [](From x) { return marray_detail::ConvertElement<To, From>(x); });
}

// out becomes 1-D with the list's elements; an empty list gives an empty array.
template <class T>
void Convert(CZMRArray<T>& out, const std::vector<T>& list)
{
    const int n = static_cast<int>(list.size());
    out.Create(n);
    for (int i = 0; i < n; ++i)
        out.m_pData[i] = list[i];
}

extern template void Convert(CZMRArray<int>&, const CZMRArray<float>&);
extern template void Convert(CZMRArray<unsigned char>&, const CZMRArray<float>&);
extern template void Convert(CZMRArray<float>&, const CZMRArray<int>&);
extern template void Convert(CZMRArray<unsigned char>&, const CZMRArray<int>&);
extern template void Convert(CZMRArray<float>&, const CZMRArray<unsigned char>&);
extern template void Convert(CZMRArray<int>&, const CZMRArray<unsigned char>&);
extern template void Convert(CZMRArray<float>&, const CZMRArray<bool>&);
extern template void Convert(CZMRArray<int>&, const CZMRArray<bool>&);
extern template void Convert(CZMRArray<unsigned char>&, const CZMRArray<bool>&);
extern template void Convert(CZMRArray<float>&, const std::vector<float>&);
extern template void Convert(CZMRArray<int>&, const std::vector<int>&);
extern template void Convert(CZMRArray<bool>&, const std::vector<bool>&);
