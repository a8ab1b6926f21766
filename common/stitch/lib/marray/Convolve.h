#pragma once
// Gaussian kernel, one-dimensional convolution of pixel lines, and the separable
// convolution and Gaussian smoothing of images and matrices built on it.
//
// Convolution is true convolution (the kernel reversed), the edge pixels are
// repeated beyond the line, and an even kernel is used with a zero tap appended.
// Columns are filtered by transposing, so every line runs over contiguous memory.

#include <memory>

#include "Array.h"
#include "Image.h"
#include "Matrix.h"

// 2h + 1 taps of the Gaussian of sigma, summing to 1.
CZMRArray<float> GaussKernel(float sigma, int h);

// Smoothing by the Gaussian of sigma; with a half-width below 1 the out-of-place
// forms copy and the in-place form leaves the image alone.
template <class T>
void ConvolveGaussian(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, float sigma);
template <class T>
void ConvolveGaussian(ZMR::CImage<T>& im, float sigma);
void ConvolveGaussian(CMatrix<float>& out, const CMatrix<float>& in, float sigma);

// Rows first, then columns.
template <class T, class K>
void ConvolveSeparable(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, const CZMRArray<K>& kernel);
template <class T, class K>
void ConvolveSeparable(ZMR::CImage<T>& im, const CZMRArray<K>& kernel);
template <class T, class K>
void ConvolveRows(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, const CZMRArray<K>& kernel);
template <class T, class K>
void ConvolveRows(ZMR::CImage<T>& im, const CZMRArray<K>& kernel);
template <class T, class K>
void ConvolveCols(ZMR::CImage<T>& im, const CZMRArray<K>& kernel);

template <class T>
void ConvolveSeparable(CMatrix<T>& out, const CMatrix<T>& in, const CZMRArray<T>& kernel);
template <class T>
void ConvolveRows(CMatrix<T>& out, const CMatrix<T>& in, const CZMRArray<T>& kernel);
template <class T>
void ConvolveRows(CMatrix<T>& im, const CZMRArray<T>& kernel);
template <class T>
void ConvolveCols(CMatrix<T>& im, const CZMRArray<T>& kernel);

// One line of n pixels of b interleaved bands; out may be the same line as in.
template <class T, class K>
void Convolve(T* out, const T* in, int n, int b, const CZMRArray<K>& kernel);
// One line of n single values.
template <class T>
void Convolve(T* out, const T* in, int n, const CZMRArray<T>& kernel);
// Fixed point: taps scaled by kConvolveFixedPointScale and truncated, 32-bit sums,
// each result divided by the scale with truncation.
void Convolve(int* out, const int* in, int n, int b, const CZMRArray<float>& kernel);
// Through the fixed-point form; each result stored as its low 8 bits.
void Convolve(unsigned char* out, const unsigned char* in, int n, int b, const CZMRArray<float>& kernel);

// The Gaussian of sigma as ConvolveGaussian applies it to an image, for a caller
// that has the image a row at a time: FilterRow is its row pass, FilterDown its
// column pass for one output row. A half-width of 0 means no smoothing.
class CGaussianLines {
public:
    explicit CGaussianLines(float sigma);
    ~CGaussianLines();
    CGaussianLines(const CGaussianLines&) = delete;
    CGaussianLines& operator=(const CGaussianLines&) = delete;

    int HalfWidth() const;
    // A row of cols pixels of bands values; out may be in.
    void FilterRow(float* out, const float* in, int cols, int bands);
    // rows[m], m = 0 .. 2h, are the row-filtered rows r - h .. r + h of output row r,
    // the rows beyond the image's first and last repeated.
    void FilterDown(float* out, const float* const* rows, int values) const;

private:
    struct Filter;
    std::unique_ptr<Filter> m_filter;
};

// 255 times the scale still fits a signed 32-bit integer.
constexpr int kConvolveFixedPointScale = 2147483647 / 256;
