/*
 * Element-wise arithmetic, powers and minimum for CZMRArray. Each operation hands a lambda to
 * marray_detail's unary or binary element-wise helper, and the lambda returns its result in T.
 * Every operation has a destination form that writes into out. Value forms default-construct an A,
 * fill it through the destination form and return it. Compound operators instead loop over the
 * left operand's flat buffer in place. Derived operations reuse simpler ones: Pow2 squares through
 * ScalarMult, Sqrt raises to 0.5 through Pow, and unary minus multiplies by -1.
 */
#pragma once
// Element-wise arithmetic over the flat buffers. Destination forms re-create out
// with the shape of the first operand; value forms and operators return an array
// of the first operand's class. Shapes are not compared: a second operand must
// hold at least as many elements as the first.

#include <cmath>

#include "ArrayShape.h"

namespace marray_detail {
// Routing the scalar's type through TypeIdentity makes it a non-deduced context. T is then deduced
// from the array arguments alone, and the scalar argument converts to T instead of causing a
// deduction conflict.
template <class T>
struct TypeIdentity {
    using type = T;
};
// A scalar parameter that takes its type from the array, so `a * 2` works for floats.
template <class T>
using Scalar = typename TypeIdentity<T>::type;
}  // namespace marray_detail

template <class T>
void Add(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    // The T(...) cast brings the sum back to T. A type narrower than int is added after promotion
    // to int, so without the cast the lambda would return int.
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T(x + y); });
}

template <class T>
void Add(CZMRArray<T>& out, const CZMRArray<T>& a, marray_detail::Scalar<T> s)
{
    marray_detail::UnaryElementWise(out, a, [s](T x) { return T(s + x); });
}

template <class T>
void Subtract(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T(x - y); });
}

template <class T>
void Subtract(CZMRArray<T>& out, const CZMRArray<T>& a, marray_detail::Scalar<T> s)
{
    // The order is element minus scalar: {5, 7} minus 2 gives {3, 5}.
    marray_detail::UnaryElementWise(out, a, [s](T x) { return T(x - s); });
}

template <class T>
void Multiply(CZMRArray<T>& out, const CZMRArray<T>& a, marray_detail::Scalar<T> s)
{
    marray_detail::UnaryElementWise(out, a, [s](T x) { return T(x * s); });
}

template <class T>
void Divide(CZMRArray<T>& out, const CZMRArray<T>& a, marray_detail::Scalar<T> s)
{
    // Division follows T's own rules. For int it truncates toward zero, so {7, -7} divided by 2
    // gives {3, -3}.
    marray_detail::UnaryElementWise(out, a, [s](T x) { return T(x / s); });
}

template <class T>
void ScalarMult(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return T(x * y); });
}

template <class T>
void Pow(CZMRArray<T>& out, const CZMRArray<T>& a, marray_detail::Scalar<T> p)
{
    // The exponent is widened to double once, outside the loop. Each element is raised in double
    // and narrowed back to T, so x = 2, p = 0.5 gives about 1.4142135f. A negative x with a
    // fractional exponent gives NaN from std::pow.
    const double exponent = p;
    marray_detail::UnaryElementWise(out, a, [exponent](T x) { return T(std::pow(double(x), exponent)); });
}

template <class T>
void Pow2(CZMRArray<T>& out, const CZMRArray<T>& a)
{
    // Squares by multiplying each element by itself, with a passed as both operands, instead of
    // calling std::pow.
    ScalarMult(out, a, a);
}

template <class T>
void Sqrt(CZMRArray<T>& out, const CZMRArray<T>& a)
{
    // Goes through std::pow with exponent 0.5, so a negative element becomes NaN.
    Pow(out, a, T(0.5));
}

// The smaller of a[i] and b[i]; a[i] when they are equal.
template <class T>
void Min(CZMRArray<T>& out, const CZMRArray<T>& a, const CZMRArray<T>& b)
{
    // With a NaN on either side the comparison is false, so a's element is kept.
    marray_detail::BinaryElementWise(out, a, b, [](T x, T y) { return y < x ? y : x; });
}

// Value forms.

template <class A, class = marray_detail::EnableIfArray<A>>
A operator+(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    // out starts default-constructed, and the destination form gives it a's shape. The result
    // keeps the class A of the left operand.
    A out;
    Add(out, a, b);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator+(const A& a, marray_detail::ElementOf<A> s)
{
    A out;
    Add(out, a, s);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator-(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    A out;
    Subtract(out, a, b);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator-(const A& a, marray_detail::ElementOf<A> s)
{
    A out;
    Subtract(out, a, s);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator*(const A& a, marray_detail::ElementOf<A> s)
{
    A out;
    Multiply(out, a, s);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator/(const A& a, marray_detail::ElementOf<A> s)
{
    A out;
    Divide(out, a, s);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A operator-(const A& a)
{
    // Builds a new array through operator*: each element times -1.
    return a * marray_detail::ElementOf<A>(-1);
}

template <class A, class = marray_detail::EnableIfArray<A>>
A ScalarMult(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    A out;
    ScalarMult(out, a, b);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A Pow2(const A& a)
{
    A out;
    Pow2(out, a);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A Sqrt(const A& a)
{
    A out;
    Sqrt(out, a);
    return out;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A Min(const A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    A out;
    Min(out, a, b);
    return out;
}

// In-place operators keep the shape of their left operand.

template <class A, class = marray_detail::EnableIfArray<A>>
A& operator+=(A& a, const CZMRArray<marray_detail::ElementOf<A>>& b)
{
    // Works on a's own buffer without reshaping it. It reads the first n elements of b, where n is
    // a's element count. a += a doubles every element, because each index is read before it is
    // written.
    auto* pa = a.m_pData;
    const auto* pb = b.m_pData;
    for (int i = 0, n = a.m_nData; i < n; ++i)
        pa[i] += pb[i];
    return a;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A& operator+=(A& a, marray_detail::ElementOf<A> s)
{
    auto* pa = a.m_pData;
    for (int i = 0, n = a.m_nData; i < n; ++i)
        pa[i] += s;
    return a;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A& operator*=(A& a, marray_detail::ElementOf<A> s)
{
    auto* pa = a.m_pData;
    for (int i = 0, n = a.m_nData; i < n; ++i)
        pa[i] *= s;
    return a;
}

template <class A, class = marray_detail::EnableIfArray<A>>
A& operator/=(A& a, marray_detail::ElementOf<A> s)
{
    // Each element is divided in place; for int this truncates toward zero, as in Divide.
    auto* pa = a.m_pData;
    for (int i = 0, n = a.m_nData; i < n; ++i)
        pa[i] /= s;
    return a;
}

// -1 for negative x, else +1 (0 included).
inline float Sgn(float x)
{
    // A NaN fails the comparison and so gives +1.
    return x < 0 ? -1.0f : 1.0f;
}

// These extern declarations stop units that include the header from instantiating these forms.
// They link against the instances in ArrayArithmetic.cpp.
extern template void Add(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
extern template void Add(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
extern template void Add(CZMRArray<int>&, const CZMRArray<int>&, int);
extern template void Subtract(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
extern template void Subtract(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
extern template void Subtract(CZMRArray<int>&, const CZMRArray<int>&, int);
extern template void Multiply(CZMRArray<float>&, const CZMRArray<float>&, float);
extern template void Divide(CZMRArray<float>&, const CZMRArray<float>&, float);
extern template void ScalarMult(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
extern template void Pow(CZMRArray<float>&, const CZMRArray<float>&, float);
extern template void Pow2(CZMRArray<float>&, const CZMRArray<float>&);
extern template void Sqrt(CZMRArray<float>&, const CZMRArray<float>&);
extern template void Min(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
