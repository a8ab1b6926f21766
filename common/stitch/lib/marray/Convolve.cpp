#include "Convolve.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineError.h"
#include "EngineLog.h"
#include "PadLine.h"

namespace {

// Integer lines sum in unsigned 32-bit arithmetic: the same wrap-around as 32-bit
// integers, without the undefined behaviour of signed overflow.
template <class T>
struct LineSum {
    using type = T;
};
template <>
struct LineSum<int> {
    using type = std::uint32_t;
};

// A kernel prepared once for a whole image: reversed and made odd, with work
// buffers that grow to the first line and are then reused.
template <class T>
class CLineFilter {
public:
    template <class K, class TapFromKernel>
    CLineFilter(const CZMRArray<K>& kernel, TapFromKernel tapFromKernel)
    {
        const int n = kernel.m_nData;
        const int taps = n % 2 == 0 ? n + 1 : n;
        // Reversed: tap m multiplies padded[l + m]. An even kernel gets its zero at
        // the end, which reversed comes first.
        m_taps.assign(taps, T(0));
        for (int t = 0; t < n; ++t)
            m_taps[taps - 1 - t] = tapFromKernel(kernel[t]);
        m_half = (taps - 1) / 2;
    }

    // One line of n pixels of b bands; out may be in.
    void Apply(T* out, const T* in, int n, int b)
    {
        if (n <= 0 || b <= 0)
            return;
        const std::size_t padded = static_cast<std::size_t>(n + 2 * m_half) * b;
        if (m_padded.size() < padded)
            m_padded.resize(padded);
        PadLine(m_padded.data(), in, n, b, m_half);
        const int values = n * b;
        const T* line = m_padded.data();
        ConvolveTiles(out, values, [line, b](int m) { return line + static_cast<std::size_t>(m) * b; });
    }

    // Every column of rows x values, in place. Output row r takes the taps over the
    // original rows r - h .. r + h (edge rows repeated), the same sums as a
    // transposed line; a ring of copies of those 2h + 1 rows keeps the originals
    // that have been overwritten, and every tap reads one contiguous row.
    void ApplyDown(T* data, int rows, int values)
    {
        if (rows <= 0 || values <= 0)
            return;
        const int taps = static_cast<int>(m_taps.size());
        const std::size_t rowBytes = sizeof(T) * static_cast<std::size_t>(values);
        m_padded.resize(static_cast<std::size_t>(taps + 1) * values);
        T* ring = m_padded.data();
        T* lastRow = ring + static_cast<std::size_t>(taps) * values;
        auto original = [&](int q) {
            return data + static_cast<std::size_t>(std::clamp(q, 0, rows - 1)) * values;
        };
        std::memcpy(lastRow, original(rows - 1), rowBytes);
        // Slot (r + m) % taps holds original row r + m - h.
        for (int m = 0; m < taps; ++m)
            std::memcpy(ring + static_cast<std::size_t>(m) * values, original(m - m_half), rowBytes);
        for (int r = 0; r < rows; ++r) {
            ConvolveTiles(data + static_cast<std::size_t>(r) * values, values, [ring, r, taps, values](int m) {
                return ring + static_cast<std::size_t>((r + m) % taps) * values;
            });
            // Row r - h leaves the window and row r + h + 1 enters it, still unwritten.
            const int entering = r + m_half + 1;
            std::memcpy(ring + static_cast<std::size_t>(r % taps) * values,
                        entering < rows ? original(entering) : lastRow, rowBytes);
        }
    }

    // One output row of the column filter: rows[m] is the original row r + m - h
    // (edge rows repeated), the same sums as ApplyDown gives row r.
    void ApplyRows(T* out, const T* const* rows, int values) const
    {
        ConvolveTiles(out, values, [rows](int m) { return rows[m]; });
    }

    int HalfWidth() const { return m_half; }

private:
    using Sum = typename LineSum<T>::type;

    // out[j] = sum over taps m of source(m)[j] * tap m, summed in tap order from 0.
    // Tiles keep the partial sums in cache while every tap passes over them.
    template <class Source>
    void ConvolveTiles(T* out, int values, Source source) const
    {
        constexpr int kTile = 1024;
        const int taps = static_cast<int>(m_taps.size());
        for (int j0 = 0; j0 < values; j0 += kTile) {
            const int len = std::min(kTile, values - j0);
            for (int m = 0; m < taps; ++m)
                AccumulateTap(out + j0, source(m) + j0, static_cast<Sum>(m_taps[m]), len, m == 0);
        }
    }

    static T Accumulate(T sum, T value, Sum tap)
    {
        return static_cast<T>(static_cast<Sum>(sum) + static_cast<Sum>(value) * tap);
    }

    // sums[j] += values[j] * tap, the sums starting from 0 on the first tap.
    // Unaliased arguments and four independent sums a step let the compiler use
    // vector instructions.
    static void AccumulateTap(T* __restrict sums, const T* __restrict values, Sum tap, int len, bool first)
    {
        if (first)
            std::fill(sums, sums + len, T(0));
        int j = 0;
        for (; j + 4 <= len; j += 4) {
            sums[j] = Accumulate(sums[j], values[j], tap);
            sums[j + 1] = Accumulate(sums[j + 1], values[j + 1], tap);
            sums[j + 2] = Accumulate(sums[j + 2], values[j + 2], tap);
            sums[j + 3] = Accumulate(sums[j + 3], values[j + 3], tap);
        }
        for (; j < len; ++j)
            sums[j] = Accumulate(sums[j], values[j], tap);
    }

    std::vector<T> m_taps;
    int m_half = 0;
    std::vector<T> m_padded;
};

template <class T, class K>
CLineFilter<T> FloatFilter(const CZMRArray<K>& kernel)
{
    return CLineFilter<T>(kernel, [](K tap) { return static_cast<T>(tap); });
}

CLineFilter<int> FixedPointFilter(const CZMRArray<float>& kernel)
{
    return CLineFilter<int>(kernel, [](float tap) {
        return static_cast<int>(tap * static_cast<double>(kConvolveFixedPointScale));
    });
}

void FixedPointLine(CLineFilter<int>& filter, int* out, const int* in, int n, int b)
{
    filter.Apply(out, in, n, b);
    const int values = n * b;
    for (int j = 0; j < values; ++j)
        out[j] /= kConvolveFixedPointScale;
}

// floor(3 sigma + 0.5); NaN and anything below 1 mean no smoothing.
int GaussHalfWidth(float sigma)
{
    const float threeSigma = 3.0f * sigma;
    const double h = std::floor(threeSigma + 0.5);
    if (!(h >= 1.0))
        return 0;
    if (h > INT_MAX / 2 - 1)
        throw CEngineError("Gaussian of sigma " + std::to_string(sigma) + " is too wide");
    return static_cast<int>(h);
}

template <class Line, class Filter>
void ForEachRow(Line* out, const Line* in, int rows, int rowStride, int cols, int bands, Filter& filter)
{
    for (int r = 0; r < rows; ++r)
        filter.Apply(out + static_cast<std::size_t>(r) * rowStride, in + static_cast<std::size_t>(r) * rowStride,
                     cols, bands);
}

}  // namespace

CZMRArray<float> GaussKernel(float sigma, int h)
{
    CZMRArray<float> kernel(2 * h + 1);
    const float twoPi = 6.2831854820251465f;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(twoPi)));
    const float centre = 1.0f / (sigma * root);
    kernel[h] = centre;
    float sum = centre;
    for (int i = 1; i <= h; ++i) {
        const float exponent = -0.5f * static_cast<float>(i * i) / (sigma * sigma);
        const float e = static_cast<float>(centre * std::exp(static_cast<double>(exponent)));
        kernel[h + i] = e;
        kernel[h - i] = e;
        sum += 2 * e;
    }
    for (int t = 0; t < kernel.m_nData; ++t)
        kernel[t] /= sum;
    return kernel;
}

template <class T>
void ConvolveGaussian(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, float sigma)
{
    const int h = GaussHalfWidth(sigma);
    if (h < 1)
        out = in;
    else
        ConvolveSeparable(out, in, GaussKernel(sigma, h));
}

template <class T>
void ConvolveGaussian(ZMR::CImage<T>& im, float sigma)
{
    const int h = GaussHalfWidth(sigma);
    if (h >= 1)
        ConvolveSeparable(im, GaussKernel(sigma, h));
}

void ConvolveGaussian(CMatrix<float>& out, const CMatrix<float>& in, float sigma)
{
    EngineLogText("void ConvolveGaussian(CMatrixf &CM, const CMatrixf &M, float sigma)\n");
    const int h = GaussHalfWidth(sigma);
    if (h < 1)
        out = in;
    else
        ConvolveSeparable(out, in, GaussKernel(sigma, h));
}

template <class T, class K>
void ConvolveSeparable(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, const CZMRArray<K>& kernel)
{
    ConvolveRows(out, in, kernel);
    ConvolveCols(out, kernel);
}

template <class T, class K>
void ConvolveSeparable(ZMR::CImage<T>& im, const CZMRArray<K>& kernel)
{
    ConvolveRows(im, kernel);
    ConvolveCols(im, kernel);
}

template <class T, class K>
void ConvolveRows(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, const CZMRArray<K>& kernel)
{
    out.CreateForOverwrite(in.nRows(), in.nCols(), in.nBands());
    if (out.isEmpty())
        return;
    CLineFilter<T> filter = FloatFilter<T>(kernel);
    ForEachRow(out.m_pData, in.m_pData, in.nRows(), in.rowStride(), in.nCols(), in.nBands(), filter);
}

template <class T, class K>
void ConvolveRows(ZMR::CImage<T>& im, const CZMRArray<K>& kernel)
{
    if (im.isEmpty())
        return;
    CLineFilter<T> filter = FloatFilter<T>(kernel);
    ForEachRow(im.m_pData, im.m_pData, im.nRows(), im.rowStride(), im.nCols(), im.nBands(), filter);
}

template <class T, class K>
void ConvolveCols(ZMR::CImage<T>& im, const CZMRArray<K>& kernel)
{
    if (im.isEmpty())
        return;
    FloatFilter<T>(kernel).ApplyDown(im.m_pData, im.nRows(), im.rowStride());
}

template <class T>
void ConvolveSeparable(CMatrix<T>& out, const CMatrix<T>& in, const CZMRArray<T>& kernel)
{
    ConvolveRows(out, in, kernel);
    ConvolveCols(out, kernel);
}

template <class T>
void ConvolveRows(CMatrix<T>& out, const CMatrix<T>& in, const CZMRArray<T>& kernel)
{
    out.Create(in.size());
    if (out.isEmpty())
        return;
    CLineFilter<T> filter = FloatFilter<T>(kernel);
    ForEachRow(out.m_pData, in.m_pData, in.nRows(), in.rowStride(), in.nCols(), 1, filter);
}

template <class T>
void ConvolveRows(CMatrix<T>& im, const CZMRArray<T>& kernel)
{
    if (im.isEmpty())
        return;
    CLineFilter<T> filter = FloatFilter<T>(kernel);
    ForEachRow(im.m_pData, im.m_pData, im.nRows(), im.rowStride(), im.nCols(), 1, filter);
}

template <class T>
void ConvolveCols(CMatrix<T>& im, const CZMRArray<T>& kernel)
{
    if (im.isEmpty())
        return;
    FloatFilter<T>(kernel).ApplyDown(im.m_pData, im.nRows(), im.rowStride());
}

template <class T, class K>
void Convolve(T* out, const T* in, int n, int b, const CZMRArray<K>& kernel)
{
    FloatFilter<T>(kernel).Apply(out, in, n, b);
}

template <class T>
void Convolve(T* out, const T* in, int n, const CZMRArray<T>& kernel)
{
    FloatFilter<T>(kernel).Apply(out, in, n, 1);
}

void Convolve(int* out, const int* in, int n, int b, const CZMRArray<float>& kernel)
{
    CLineFilter<int> filter = FixedPointFilter(kernel);
    FixedPointLine(filter, out, in, n, b);
}

void Convolve(unsigned char* out, const unsigned char* in, int n, int b, const CZMRArray<float>& kernel)
{
    if (n <= 0 || b <= 0)
        return;
    const int values = n * b;
    std::vector<int> wide(in, in + values);
    std::vector<int> filtered(values, 0);
    CLineFilter<int> filter = FixedPointFilter(kernel);
    FixedPointLine(filter, filtered.data(), wide.data(), n, b);
    for (int j = 0; j < values; ++j)
        out[j] = static_cast<unsigned char>(filtered[j]);
}

struct CGaussianLines::Filter {
    CLineFilter<float> line;
};

CGaussianLines::CGaussianLines(float sigma)
{
    const int h = GaussHalfWidth(sigma);
    if (h >= 1)
        m_filter = std::make_unique<Filter>(Filter{FloatFilter<float>(GaussKernel(sigma, h))});
}

CGaussianLines::~CGaussianLines() = default;

int CGaussianLines::HalfWidth() const { return m_filter ? m_filter->line.HalfWidth() : 0; }

void CGaussianLines::FilterRow(float* out, const float* in, int cols, int bands)
{
    m_filter->line.Apply(out, in, cols, bands);
}

void CGaussianLines::FilterDown(float* out, const float* const* rows, int values) const
{
    m_filter->line.ApplyRows(out, rows, values);
}

template void ConvolveGaussian(ZMR::CImage<float>&, const ZMR::CImage<float>&, float);
template void ConvolveGaussian(ZMR::CImage<float>&, float);
template void ConvolveSeparable(ZMR::CImage<float>&, const ZMR::CImage<float>&, const CZMRArray<float>&);
template void ConvolveSeparable(ZMR::CImage<float>&, const CZMRArray<float>&);
template void ConvolveRows(ZMR::CImage<float>&, const ZMR::CImage<float>&, const CZMRArray<float>&);
template void ConvolveRows(ZMR::CImage<float>&, const CZMRArray<float>&);
template void ConvolveCols(ZMR::CImage<float>&, const CZMRArray<float>&);
template void ConvolveSeparable(CMatrix<float>&, const CMatrix<float>&, const CZMRArray<float>&);
template void ConvolveRows(CMatrix<float>&, const CMatrix<float>&, const CZMRArray<float>&);
template void ConvolveRows(CMatrix<float>&, const CZMRArray<float>&);
template void ConvolveCols(CMatrix<float>&, const CZMRArray<float>&);
template void Convolve(float*, const float*, int, int, const CZMRArray<float>&);
template void Convolve(float*, const float*, int, const CZMRArray<float>&);
