/*
 * Block operations on images whose pixels store their bands side by side: copy, add and maximum of
 * a source block placed at (row, col) in a destination, plus selection, tiled transposition,
 * grey-to-colour expansion, edge-repeating border extension, pixel reading and rectangle filling.
 * Each block operation first trims the block with Cut so it stops at the destination's far edges.
 * Add and Max then share ForEachBlockElement. Copy uses one memcpy per block row when strides
 * match, and copying an image onto itself first selects the block into a temporary. The templates
 * are instantiated at the end: most for float, int and unsigned char, Add and Max only for float,
 * ConvertToColour for float and int.
 */
#include "ImageFun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ArraySelect.h"
#include "EngineAssert.h"
#include "EngineLog.h"
#include "PadLine.h"

namespace {

// The part of a source block that fits below and right of (row, col) in dst.
struct CutBlock {
    int rows;
    int cols;
    bool empty() const { return rows <= 0 || cols <= 0; }
};

template <class T>
CutBlock Cut(const ZMR::CImage<T>& dst, int row, int col, int r0, int c0, int r1, int c1)
{
    // Only the far edges are cut; the start offsets are used as given. A 20-column block placed at
    // col 90 of a 100-column dst gets cols = min(10, 20) = 10, and a placement past the edge gives
    // zero or less, which empty() catches.
    return {std::min(dst.nRows() - row, r1 - r0 + 1), std::min(dst.nCols() - col, c1 - c0 + 1)};
}

// Runs op(dstElement, srcElement) over the cut block; both images have src's band count.
template <class T, class Op>
void ForEachBlockElement(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0,
                         int r1, int c1, Op op)
{
    const CutBlock block = Cut(dst, row, col, r0, c0, r1, c1);
    if (block.empty())
        return;
    // A block row is one run of cols x bands elements, and op sees each band value on its own; dst
    // is walked with src's band count.
    const int runLength = block.cols * src.nBands();
    for (int i = 0; i < block.rows; ++i) {
        T* d = dst.pixelReference(row + i, col, 0);
        const T* s = src.pixelReference(r0 + i, c0, 0);
        for (int j = 0; j < runLength; ++j)
            op(d[j], s[j]);
    }
}

template <class T>
void CopyPixel(T* dst, const T* src, int bands)
{
    for (int k = 0; k < bands; ++k)
        dst[k] = src[k];
}

// Square tiles keep both the reads and the writes of a transposition in cache.
constexpr int kTransposeTile = 32;

template <class T, int Bands>
void TransposeTiles(T* out, const T* in, int rows, int cols, int bands)
{
    // Bands is fixed at compile time for 1 and 3 bands, so CopyPixel has a constant bound; 0 falls
    // back to the runtime count.
    const int b = Bands > 0 ? Bands : bands;
    const std::size_t inRowStride = static_cast<std::size_t>(cols) * b;
    const std::size_t outRowStride = static_cast<std::size_t>(rows) * b;
    for (int r0 = 0; r0 < rows; r0 += kTransposeTile) {
        const int r1 = std::min(rows, r0 + kTransposeTile);
        for (int c0 = 0; c0 < cols; c0 += kTransposeTile) {
            const int c1 = std::min(cols, c0 + kTransposeTile);
            for (int r = r0; r < r1; ++r) {
                const T* s = in + r * inRowStride + static_cast<std::size_t>(c0) * b;
                // s walks along input row r while d walks down output column r: in a 2 x 3
                // one-band image, in(1, 2) at offset 5 lands at out(2, 1), offset 2 x 2 + 1 = 5.
                T* d = out + c0 * outRowStride + static_cast<std::size_t>(r) * b;
                for (int c = c0; c < c1; ++c, s += b, d += outRowStride)
                    CopyPixel(d, s, b);
            }
        }
    }
}

}  // namespace

template <class T>
void Copy(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1)
{
    const CutBlock block = Cut(dst, row, col, r0, c0, r1, c1);
    if (block.empty())
        return;
    // After the cut the temporary has exactly the block's size, so the whole-image Copy places it
    // under the same cut.
    if (&dst == &src) {
        // The block may overlap where it goes: read it out first.
        ZMR::CImage<T> copy;
        Select(copy, src, r0, c0, r0 + block.rows - 1, c0 + block.cols - 1);
        Copy(dst, row, col, copy);
        return;
    }
    if (dst.colStride() != src.colStride()) {
        // Band counts differ: the n-dimensional copy takes the bands both images have.
        CZMRArray<int> startA(3), startB(3), endB(3);
        startA[0] = row, startA[1] = col, startA[2] = 0;
        startB[0] = r0, startB[1] = c0, startB[2] = 0;
        endB[0] = r1, endB[1] = c1, endB[2] = src.nBands() - 1;
        // The three-element corners are row, column and band; the band range spans all of src's
        // bands.
        Copy(dst, startA, src, startB, endB);
        return;
    }
    // Equal strides let each block row go in one memcpy, for example 10 columns of 3-band float is
    // 120 bytes; dst and src are distinct objects here.
    const std::size_t runBytes = sizeof(T) * static_cast<std::size_t>(block.cols) * src.nBands();
    for (int i = 0; i < block.rows; ++i)
        std::memcpy(dst.pixelReference(row + i, col, 0), src.pixelReference(r0 + i, c0, 0), runBytes);
}

template <class T>
void Copy(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src)
{
    Copy(dst, row, col, src, 0, 0, src.nRows() - 1, src.nCols() - 1);
}

template <class T>
void Copy(ZMR::CImage<T>& dst, const ZMR::CImage<T>& src)
{
    Copy(dst, 0, 0, src);
}

template <class T>
void Add(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1)
{
    ForEachBlockElement(dst, row, col, src, r0, c0, r1, c1, [](T& d, T s) { d += s; });
}

template <class T>
void Add(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src)
{
    Add(dst, row, col, src, 0, 0, src.nRows() - 1, src.nCols() - 1);
}

template <class T>
void Max(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src, int r0, int c0, int r1, int c1)
{
    ForEachBlockElement(dst, row, col, src, r0, c0, r1, c1, [](T& d, T s) {
        if (d < s)
            d = s;
    });
}

template <class T>
void Max(ZMR::CImage<T>& dst, int row, int col, const ZMR::CImage<T>& src)
{
    Max(dst, row, col, src, 0, 0, src.nRows() - 1, src.nCols() - 1);
}

template <class T>
void Select(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int r0, int c0, int r1, int c1)
{
    const int bands = in.nBands();
    out.Create(r1 - r0 + 1, c1 - c0 + 1, bands);
    if (out.isEmpty())
        return;
    const std::size_t runBytes = sizeof(T) * static_cast<std::size_t>(out.nCols()) * bands;
    for (int i = 0; i < out.nRows(); ++i)
        std::memcpy(out.pixelReference(i, 0, 0), in.pixelReference(r0 + i, c0, 0), runBytes);
}

template <class T>
void Transpose(ZMR::CImage<T>& out, const ZMR::CImage<T>& in)
{
    const int rows = in.nRows(), cols = in.nCols(), bands = in.nBands();
    out.Create(cols, rows, bands);
    if (out.isEmpty())
        return;
    // Only 1 and 3 bands get a fixed band count; any other count, such as 2 or 4, takes the
    // runtime path.
    switch (bands) {
    case 1:
        TransposeTiles<T, 1>(out.m_pData, in.m_pData, rows, cols, bands);
        break;
    case 3:
        TransposeTiles<T, 3>(out.m_pData, in.m_pData, rows, cols, bands);
        break;
    default:
        TransposeTiles<T, 0>(out.m_pData, in.m_pData, rows, cols, bands);
        break;
    }
}

template <class T>
void ConvertToColour(ZMR::CImage<T>& out, const ZMR::CImage<T>& in)
{
    const int rows = in.nRows(), cols = in.nCols();
    out.Create(rows, cols, 3);
    if (out.isEmpty())
        return;
    // Pixel by pixel from the first band, so an input with extra bands cannot
    // overrun the three-band output.
    const int bands = in.nBands();
    // m_pData is walked as rows stored back to back: a 2 x 2 input with 4 bands reads offsets 0,
    // 4, 8 and 12 and writes 0, 3, 6 and 9.
    const int pixels = rows * cols;
    const T* s = in.m_pData;
    T* d = out.m_pData;
    for (int p = 0; p < pixels; ++p, s += bands, d += 3)
        d[0] = d[1] = d[2] = *s;
}

void TrivialImage(ZMR::CImage<float>& im1, const ZMR::CImage<float>& im2)
{
    EngineLogText("void TrivialImage(CImagef &im1, const CImagef &im2)\n");
}

template <class T>
void ExtendZeroOrder(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int w)
{
    const int rows = in.nRows(), cols = in.nCols(), bands = in.nBands();
    out.Create(rows + 2 * w, cols + 2 * w, bands);
    // out is created before this check, so an empty in still leaves out sized 2w by 2w with in's
    // band count.
    if (in.isEmpty())
        return;
    // The input rows padded at both ends, then the first and last padded rows
    // repeated, which makes each corner the nearest corner pixel of in.
    const std::size_t outRowBytes = sizeof(T) * static_cast<std::size_t>(out.rowStride());
    for (int r = 0; r < rows; ++r)
        PadLine(out.pixelReference(r + w, 0, 0), in.pixelReference(r, 0, 0), cols, bands, w);
    for (int i = 0; i < w; ++i) {
        std::memcpy(out.pixelReference(i, 0, 0), out.pixelReference(w, 0, 0), outRowBytes);
        std::memcpy(out.pixelReference(w + rows + i, 0, 0), out.pixelReference(w + rows - 1, 0, 0), outRowBytes);
    }
}

template <class T>
CZMRArray<T> PixelColour(const ZMR::CImage<T>& im, int r, int c)
{
    CZMRArray<T> colour(im.nBands());
    CopyPixel(colour.m_pData, im.pixelReference(r, c, 0), im.nBands());
    return colour;
}

template <class T>
void DrawRect(ZMR::CImage<T>& im, int r0, int c0, int r1, int c1, const CZMRArray<T>& colour)
{
    // colour must give one value per band; the check runs before any pixel is written.
    ENGINE_ASSERT("common/stitch/lib/marray/ImageFun", im.nBands() == colour.m_nData);
    // Cut to the image, so that a rectangle wholly outside it draws nothing.
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    // Rows -5 to -1 give r0 = 0 and r1 = -1 after the cut, so the loop runs zero times.
    r1 = std::min(r1, im.nRows() - 1);
    c1 = std::min(c1, im.nCols() - 1);
    const int bands = im.nBands();
    for (int r = r0; r <= r1; ++r) {
        T* d = im.pixelReference(r, c0, 0);
        for (int c = c0; c <= c1; ++c, d += bands)
            CopyPixel(d, colour.m_pData, bands);
    }
}

#define MORVEL_IMAGEFUN_ALL_TYPES(T)                                                                        \
    template void Copy(ZMR::CImage<T>&, int, int, const ZMR::CImage<T>&, int, int, int, int);               \
    template void Copy(ZMR::CImage<T>&, int, int, const ZMR::CImage<T>&);                                   \
    template void Copy(ZMR::CImage<T>&, const ZMR::CImage<T>&);                                             \
    template void Select(ZMR::CImage<T>&, const ZMR::CImage<T>&, int, int, int, int);                       \
    template void Transpose(ZMR::CImage<T>&, const ZMR::CImage<T>&);                                        \
    template void ExtendZeroOrder(ZMR::CImage<T>&, const ZMR::CImage<T>&, int);                             \
    template CZMRArray<T> PixelColour(const ZMR::CImage<T>&, int, int);                                     \
    template void DrawRect(ZMR::CImage<T>&, int, int, int, int, const CZMRArray<T>&);

// Each line instantiates the eight shared functions for one element type.
MORVEL_IMAGEFUN_ALL_TYPES(float)
MORVEL_IMAGEFUN_ALL_TYPES(int)
MORVEL_IMAGEFUN_ALL_TYPES(unsigned char)
#undef MORVEL_IMAGEFUN_ALL_TYPES

template void Add(ZMR::CImage<float>&, int, int, const ZMR::CImage<float>&, int, int, int, int);
template void Add(ZMR::CImage<float>&, int, int, const ZMR::CImage<float>&);
template void Max(ZMR::CImage<float>&, int, int, const ZMR::CImage<float>&, int, int, int, int);
template void Max(ZMR::CImage<float>&, int, int, const ZMR::CImage<float>&);
template void ConvertToColour(ZMR::CImage<float>&, const ZMR::CImage<float>&);
template void ConvertToColour(ZMR::CImage<int>&, const ZMR::CImage<int>&);
