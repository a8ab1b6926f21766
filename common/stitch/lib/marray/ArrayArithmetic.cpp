/*
 * Explicit instantiations of the arithmetic templates. Float gets add, subtract, scale, divide,
 * element products, powers and roots; int gets add, subtract and minimum. Each matches an extern
 * declaration in the header, so units that include it link against these instances.
 */
#include "ArrayArithmetic.h"

template void Add(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
template void Add(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
// The scalar form for int: the scalar parameter's type comes from the array, so a plain int
// matches.
template void Add(CZMRArray<int>&, const CZMRArray<int>&, int);
template void Subtract(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
template void Subtract(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
template void Subtract(CZMRArray<int>&, const CZMRArray<int>&, int);
template void Multiply(CZMRArray<float>&, const CZMRArray<float>&, float);
template void Divide(CZMRArray<float>&, const CZMRArray<float>&, float);
template void ScalarMult(CZMRArray<float>&, const CZMRArray<float>&, const CZMRArray<float>&);
template void Pow(CZMRArray<float>&, const CZMRArray<float>&, float);
template void Pow2(CZMRArray<float>&, const CZMRArray<float>&);
template void Sqrt(CZMRArray<float>&, const CZMRArray<float>&);
template void Min(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
