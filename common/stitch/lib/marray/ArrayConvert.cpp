/*
 * Explicit instantiations of Convert: every pair among float, int and unsigned char, bool to each
 * of those three, and the vector-to-array copies for float, int and bool. They match the header's
 * extern declarations.
 */
#include "ArrayConvert.h"

template void Convert(CZMRArray<int>&, const CZMRArray<float>&);
template void Convert(CZMRArray<unsigned char>&, const CZMRArray<float>&);
template void Convert(CZMRArray<float>&, const CZMRArray<int>&);
template void Convert(CZMRArray<unsigned char>&, const CZMRArray<int>&);
template void Convert(CZMRArray<float>&, const CZMRArray<unsigned char>&);
template void Convert(CZMRArray<int>&, const CZMRArray<unsigned char>&);
template void Convert(CZMRArray<float>&, const CZMRArray<bool>&);
template void Convert(CZMRArray<int>&, const CZMRArray<bool>&);
template void Convert(CZMRArray<unsigned char>&, const CZMRArray<bool>&);
template void Convert(CZMRArray<float>&, const std::vector<float>&);
template void Convert(CZMRArray<int>&, const std::vector<int>&);
template void Convert(CZMRArray<bool>&, const std::vector<bool>&);
