/*
 * Compiles the float and int Sort that the header declares extern.
 */
#include "Sort.h"

template void Sort(CZMRArray<int>&, CZMRArray<float>&, const CZMRArray<float>&, bool);
template void Sort(CZMRArray<int>&, CZMRArray<int>&, const CZMRArray<int>&, bool);
