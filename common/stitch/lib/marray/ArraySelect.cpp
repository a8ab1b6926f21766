/*
 * Compiles selection, block Copy, Add and Swap, mostly for float, with int forms of SelectCols and
 * Copy and an unsigned char n-dimensional Copy, so the header's extern declarations resolve here.
 */
#include "ArraySelect.h"

template void Select(CZMRArray<float>&, const CZMRArray<float>&, int, int);
template void Select(CMatrix<float>&, const CMatrix<float>&, int, int, int, int);
template void SelectRow(CMatrix<float>&, const CMatrix<float>&, int);
template void SelectCols(CMatrix<float>&, const CMatrix<float>&, CZMRArray<int>);
template void SelectCols(CMatrix<int>&, const CMatrix<int>&, CZMRArray<int>);
template void Copy(CMatrix<float>&, int, int, const CMatrix<float>&, int, int, int, int);
template void Copy(CMatrix<int>&, int, int, const CMatrix<int>&, int, int, int, int);
template void Copy(CMatrix<float>&, int, int, const CMatrix<float>&);
template void Add(CMatrix<float>&, int, int, const CMatrix<float>&, int, int, int, int);
template void Add(CMatrix<float>&, int, int, const CMatrix<float>&);
// The n-dimensional Copy moves whole runs along the last dimension with memcpy once a run holds
// more than one element.
template void Copy(CZMRArray<float>&, const CZMRArray<int>&, const CZMRArray<float>&, const CZMRArray<int>&,
                   const CZMRArray<int>&);
template void Copy(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&,
                   const CZMRArray<int>&);
template void Copy(CZMRArray<unsigned char>&, const CZMRArray<int>&, const CZMRArray<unsigned char>&,
                   const CZMRArray<int>&, const CZMRArray<int>&);
// Exchanges buffers and shapes only, so no element is copied.
template void Swap(CZMRArray<float>&, CZMRArray<float>&);
