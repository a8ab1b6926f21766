/*
 * Defines the two Abs overloads and compiles the int and bool forms of the index templates once,
 * so files that see them as extern link to these copies.
 */
#include "ArrayIndex.h"

#include "EngineLog.h"

#include <cstdio>

// A is shaped like A1 only when it differs in shape, so A may be A1 itself and is then overwritten
// in place.
void Abs(CZMRArray<int>& A, const CZMRArray<int>& A1)
{
    EngineLogf("void Abs(CArrayi &A, const CArrayi &A1)\n");
    // Through unsigned, so the most negative int maps to itself instead of overflowing.
    marray_detail::UnaryElementWise(A, A1, [](int x) { return x < 0 ? static_cast<int>(0u - static_cast<unsigned>(x)) : x; });
}

void Abs(CZMRArray<unsigned char>& A, const CZMRArray<unsigned char>& A1)
{
    EngineLogf("void Abs(CArrayu &A, const CArrayu &A1)\n");
    // An unsigned char is never negative, so each element is copied unchanged.
    marray_detail::UnaryElementWise(A, A1, [](unsigned char x) { return x; });
}

// These instantiations match the extern declarations in the header.
template void Find(CZMRArray<int>&, CZMRArray<int>&, const CZMRArray<int>&);
template void Find(CZMRArray<int>&, CZMRArray<bool>&, const CZMRArray<bool>&);
template void Findi(std::vector<int>&, const CZMRArray<bool>&);
template int FirstNonZero(const CZMRArray<int>&);
template int FirstNonZero(const CZMRArray<bool>&);
template void Index(CZMRArray<int>&, const CZMRArray<int>&, int);
template void Union(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
template void Intersect(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
