#include "Array.h"
#include "Image.h"
#include "Matrix.h"

// Every member exists for the element types the engine uses.
template class CZMRArray<float>;
template class CZMRArray<int>;
template class CZMRArray<unsigned char>;
template class CZMRArray<bool>;
template class CMatrix<float>;
template class CMatrix<int>;
template class ZMR::CImage<float>;
template class ZMR::CImage<int>;
template class ZMR::CImage<unsigned char>;
