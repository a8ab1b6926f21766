#pragma once
// Shape helpers shared by the array function families: which classes count as
// arrays, shape comparison, and shaping a destination like an operand.

#include <type_traits>

#include "Array.h"

namespace marray_detail {

template <class A>
using ElementOf = std::remove_pointer_t<decltype(std::declval<A&>().m_pData)>;

template <class A, class = void>
struct IsArrayKind : std::false_type {};
template <class A>
struct IsArrayKind<A, std::void_t<ElementOf<A>>> : std::is_base_of<CZMRArray<ElementOf<A>>, A> {};

// Lets value forms return the class of their first operand (a matrix stays a
// matrix, an image an image) while only array classes take part in overloading.
template <class A>
using EnableIfArray = std::enable_if_t<IsArrayKind<A>::value>;

}  // namespace marray_detail

// Same number of dims and the same extents.
template <class T, class U>
bool sizeEqual(const CZMRArray<T>& a, const CZMRArray<U>& b)
{
    if (a.m_nDims != b.m_nDims)
        return false;
    for (int i = 0; i < a.m_nDims; ++i)
        if (a.m_pDims[i] != b.m_pDims[i])
            return false;
    return true;
}

namespace marray_detail {

// Re-creates out with a's shape, not zero-filled: the caller overwrites every
// element. An out that has the shape already (a itself, say) is left alone.
template <class T, class U>
void ShapeLike(CZMRArray<T>& out, const CZMRArray<U>& a)
{
    if (!sizeEqual(out, a))
        out.CreateForOverwrite(a.m_pDims, a.m_nDims);
}

template <class T, class U>
bool SameObject(const CZMRArray<T>& a, const CZMRArray<U>& b)
{
    return static_cast<const void*>(&a) == static_cast<const void*>(&b);
}

// Computes into a fresh array and moves the result into out: for a destination
// that is also an operand, which re-creating it first would destroy.
template <class Out, class Compute>
void ViaTemporary(Out& out, Compute compute)
{
    Out result;
    compute(result);
    out = std::move(result);
}

// out[i] = f(a[i]) over a's elements.
template <class Out, class In, class F>
void UnaryElementWise(CZMRArray<Out>& out, const CZMRArray<In>& a, F f)
{
    ShapeLike(out, a);
    Out* o = out.m_pData;
    const In* pa = a.m_pData;
    for (int i = 0, n = out.m_nData; i < n; ++i)
        o[i] = f(pa[i]);
}

// out[i] = f(a[i], b[i]) over a's elements; b must hold at least as many.
template <class Out, class A, class B, class F>
void BinaryElementWise(CZMRArray<Out>& out, const CZMRArray<A>& a, const CZMRArray<B>& b, F f)
{
    if (SameObject(out, b) && !sizeEqual(out, a))
        return ViaTemporary(out, [&](CZMRArray<Out>& result) { BinaryElementWise(result, a, b, f); });
    ShapeLike(out, a);
    Out* o = out.m_pData;
    const A* pa = a.m_pData;
    const B* pb = b.m_pData;
    for (int i = 0, n = out.m_nData; i < n; ++i)
        o[i] = f(pa[i], pb[i]);
}

}  // namespace marray_detail
