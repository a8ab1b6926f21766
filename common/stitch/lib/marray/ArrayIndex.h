#pragma once
// Index operations: positions of non-zero elements, indicator arrays and the
// sorted set operations built on them.

#include <vector>

#include "ArrayLogic.h"
#include "ArrayReduce.h"

// indices and values, 1-D, one entry per non-zero element of a in increasing
// flat order; both empty when a has none.
template <class T>
void Find(CZMRArray<int>& indices, CZMRArray<T>& values, const CZMRArray<T>& a)
{
    if (marray_detail::SameObject(indices, a) || marray_detail::SameObject(values, a)) {
        CZMRArray<int> foundIndices;
        CZMRArray<T> foundValues;
        Find(foundIndices, foundValues, a);
        indices = std::move(foundIndices);
        values = std::move(foundValues);
        return;
    }
    int count = 0;
    for (int i = 0; i < a.m_nData; ++i)
        count += a.m_pData[i] != T(0);
    indices.Create(count);
    values.Create(count);
    for (int i = 0, k = 0; i < a.m_nData; ++i) {
        if (a.m_pData[i] != T(0)) {
            indices.m_pData[k] = i;
            values.m_pData[k] = a.m_pData[i];
            ++k;
        }
    }
}

template <class T>
void Findi(CZMRArray<int>& indices, const CZMRArray<T>& a)
{
    CZMRArray<T> values;
    Find(indices, values, a);
}

template <class T>
CZMRArray<int> Findi(const CZMRArray<T>& a)
{
    CZMRArray<int> indices;
    Findi(indices, a);
    return indices;
}

// Appends the flat index of every non-zero element; the list is not cleared.
template <class T>
void Findi(std::vector<int>& list, const CZMRArray<T>& a)
{
    for (int i = 0; i < a.m_nData; ++i)
        if (a.m_pData[i] != T(0))
            list.push_back(i);
}

// Flat index of the first non-zero element, -1 when there is none.
template <class T>
int FirstNonZero(const CZMRArray<T>& a)
{
    for (int i = 0; i < a.m_nData; ++i)
        if (a.m_pData[i] != T(0))
            return i;
    return -1;
}

// Indicator array: n zeros with a 1 at every value listed in a (values in 0 ... n-1).
template <class T>
void Index(CZMRArray<T>& out, const CZMRArray<T>& a, int n)
{
    if (marray_detail::SameObject(out, a))
        return marray_detail::ViaTemporary(out, [&](CZMRArray<T>& result) { Index(result, a, n); });
    out.Create(n);
    for (int i = 0; i < a.m_nData; ++i)
        out.m_pData[a.m_pData[i]] = 1;
}

template <class T>
CZMRArray<T> Index(const CZMRArray<T>& a, int n)
{
    CZMRArray<T> out;
    Index(out, a, n);
    return out;
}

namespace marray_detail {
// The values of non-negative lists a and b, each once and in increasing order,
// kept where combine(in a, in b) is non-zero.
template <class T, class Combine>
void CombineIndexLists(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b, Combine combine)
{
    const T maxA = Max(a), maxB = Max(b);
    const int n = (maxA > maxB ? maxA : maxB) + 1;
    CZMRArray<T> inA, inB, inBoth;
    Index(inA, a, n);
    Index(inB, b, n);
    combine(inBoth, inA, inB);
    Findi(out, inBoth);
}
}  // namespace marray_detail

template <class T>
void Union(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::CombineIndexLists(out, a, b, [](auto& o, auto& x, auto& y) { Or(o, x, y); });
}

template <class T>
CZMRArray<T> Union(const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    CZMRArray<T> out;
    Union(out, a, b);
    return out;
}

template <class T>
void Intersect(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::CombineIndexLists(out, a, b, [](auto& o, auto& x, auto& y) { And(o, x, y); });
}

template <class T>
CZMRArray<T> Intersect(const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    CZMRArray<T> out;
    Intersect(out, a, b);
    return out;
}

// Element-wise absolute value; each call first names itself on standard error.
void Abs(CZMRArray<int>& A, const CZMRArray<int>& A1);
void Abs(CZMRArray<unsigned char>& A, const CZMRArray<unsigned char>& A1);

extern template void Find(CZMRArray<int>&, CZMRArray<int>&, const CZMRArray<int>&);
extern template void Find(CZMRArray<int>&, CZMRArray<bool>&, const CZMRArray<bool>&);
extern template void Findi(std::vector<int>&, const CZMRArray<bool>&);
extern template int FirstNonZero(const CZMRArray<int>&);
extern template int FirstNonZero(const CZMRArray<bool>&);
extern template void Index(CZMRArray<int>&, const CZMRArray<int>&, int);
extern template void Union(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
extern template void Intersect(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
