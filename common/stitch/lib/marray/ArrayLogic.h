/*
 * Each element-wise operation runs through BinaryElementWise, which shapes out like a and reads b
 * at the same flat positions. Every result element is 0 or 1 in the element type. The value forms
 * return the class of a, so a matrix stays a matrix.
 */
#pragma once
// Logical operations and comparisons of arrays.

#include "ArrayShape.h"

// 1 where both a[i] and b[i] are non-zero, else 0.
template <class T>
void And(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T(x != T(0) && y != T(0) ? 1 : 0); });
}

// 1 where a[i] or b[i] is non-zero, else 0.
template <class T>
void Or(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T(x != T(0) || y != T(0) ? 1 : 0); });
}

template <class T>
void XOr(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    // Truth values are compared, not bits: 2 and 5 are both non-zero, so they give 0.
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T((x != T(0)) != (y != T(0)) ? 1 : 0); });
}

// Enabled only for array classes, so a non-array first argument never picks this overload.
template <class A, class = marray_detail::EnableIfArray<A>>
A Or(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    A out;
    Or(out, a, b);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A XOr(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    A out;
    XOr(out, a, b);
    return out;
}

// Same shape and the same elements.
template <class T>
bool isEqual(const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    // Shape decides first: a 2x3 and a 3x2 holding the same six values differ.
    if (!sizeEqual(a, b))
        return false;
    for (int i = 0; i < a.m_nData; ++i)
        if (a.m_pData[i] != b.m_pData[i])
            return false;
    return true;
}

extern template void And(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
extern template void Or(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
extern template void XOr(CZMRArray<bool>&, const CZMRArray<bool>&, const CZMRArray<bool>&);
extern template bool isEqual(const CZMRArray<bool>&, const CZMRArray<bool>&);
