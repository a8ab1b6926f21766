/*
 * Compiles the float reductions and the int forms of Sum and both Max kinds once for the header's
 * extern declarations.
 */
#include "ArrayReduce.h"

template float Sum(const CZMRArray<float>&);
template int Sum(const CZMRArray<int>&);
template float Sumsq(const CZMRArray<float>&);
template float Mean(const CZMRArray<float>&);
template float Norm(const CZMRArray<float>&);
template float Median(const CZMRArray<float>&);
template void Max(int&, float&, const CZMRArray<float>&);
template void Max(int&, int&, const CZMRArray<int>&);
template void Min(int&, float&, const CZMRArray<float>&);
template float Max(const CZMRArray<float>&);
// Union and Intersect use this to size their indicator arrays.
template int Max(const CZMRArray<int>&);
template float Min(const CZMRArray<float>&);
