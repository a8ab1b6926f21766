/*
 * Compiles And and Or for int and XOr and isEqual for bool once.
 */
#include "ArrayLogic.h"

template void And(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
template void Or(CZMRArray<int>&, const CZMRArray<int>&, const CZMRArray<int>&);
template void XOr(CZMRArray<bool>&, const CZMRArray<bool>&, const CZMRArray<bool>&);
template bool isEqual(const CZMRArray<bool>&, const CZMRArray<bool>&);
