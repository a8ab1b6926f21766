/*
 * Resamples images by factors of two. The 3 x 3 halving filters padded copies of three input rows
 * per output row, taken from a whole image or from rows a caller supplies. The 2 x 2 halving
 * averages blocks of bytes, and the bilinear doubling writes two output rows per input row. The
 * one-image forms build into a separate image and swap it in. Only the instantiations listed at
 * the end exist.
 */
#include "Resample.h"

#include <algorithm>
#include <vector>

#include "ImageFun.h"
#include "PadLine.h"

namespace {

// Sums of byte pixels are formed in an int.
template <class T>
struct WindowSum {
    using type = T;
};
// Byte pixels would wrap when weighted: the largest window sum is 16 x 255 = 4080, so they are
// summed in an int and cast back after the division.
template <>
struct WindowSum<unsigned char> {
    using type = int;
};

inline float Sixteenth(float sum) { return sum / 16; }
// Truncates; byte sums are never negative, so this is also their shift by 4.
inline int Sixteenth(int sum) { return sum / 16; }

// Output row of DownSample2_3x3 from three padded input rows; outCols pixels.
template <class T>
void HalveRow(T* o, const T* t, const T* m, const T* u, int outCols, int b)
{
    using S = typename WindowSum<T>::type;
    const int b2 = 2 * b;
    // Output pixel j takes the window whose left column is padded column 2j.
    for (int j = 0; j < outCols; ++j, t += b2, m += b2, u += b2, o += b) {
        for (int k = 0; k < b; ++k) {
            // The weights 1 2 1 / 2 4 2 / 1 2 1 sum to 16, so a flat region keeps its value: nine
            // pixels of 9 sum to 144, and 144 / 16 = 9.
            const S sum = S(t[k]) + 2 * S(t[k + b]) + S(t[k + b2]) + 2 * S(m[k]) + 4 * S(m[k + b]) +
                          2 * S(m[k + b2]) + S(u[k]) + 2 * S(u[k + b]) + S(u[k + b2]);
            o[k] = static_cast<T>(Sixteenth(sum));
        }
    }
}

}  // namespace

void DownSample2_3x3Row(float* out, const float* top, const float* middle, const float* bottom, int cols, int bands,
                        std::vector<float>& padded)
{
    // The scratch only grows, so a caller reusing it across rows of one width allocates at most
    // once.
    const std::size_t paddedValues = static_cast<std::size_t>(cols + 2) * bands;
    if (padded.size() < 3 * paddedValues)
        padded.resize(3 * paddedValues);
    float* const t = padded.data();
    float* const m = t + paddedValues;
    float* const u = m + paddedValues;
    PadLine(t, top, cols, bands, 1);
    PadLine(m, middle, cols, bands, 1);
    PadLine(u, bottom, cols, bands, 1);
    HalveRow(out, t, m, u, (cols + 1) / 2, bands);
}

template <class T>
void DownSample2_3x3(ZMR::CImage<T>& out, const ZMR::CImage<T>& in)
{
    const int bands = in.nBands();
    out.CreateForOverwrite((in.nRows() + 1) / 2, (in.nCols() + 1) / 2, bands);
    if (in.isEmpty())
        return;
    const int rows = in.nRows(), cols = in.nCols();
    // Rows 2i - 1, 2i and 2i + 1 of in, each padded by its edge pixel: the rows of
    // the border-repeated image that the window of output row i covers.
    const std::size_t paddedValues = static_cast<std::size_t>(cols + 2) * bands;
    std::vector<T> window(3 * paddedValues);
    T* const top = window.data();
    T* const mid = top + paddedValues;
    T* const bot = mid + paddedValues;
    for (int i = 0; i < out.nRows(); ++i) {
        PadLine(top, in.pixelReference(std::max(2 * i - 1, 0), 0, 0), cols, bands, 1);
        PadLine(mid, in.pixelReference(2 * i, 0, 0), cols, bands, 1);
        // Example with 5 rows: output row 2 reads rows 3, 4 and min(5, 4) = 4, while output row 0
        // reads row max(-1, 0) = 0 as its top.
        PadLine(bot, in.pixelReference(std::min(2 * i + 1, rows - 1), 0, 0), cols, bands, 1);
        HalveRow(out.pixelReference(i, 0, 0), top, mid, bot, out.nCols(), bands);
    }
}

template <class T>
void DownSample2_3x3(ZMR::CImage<T>& im)
{
    ZMR::CImage<T> halved;
    DownSample2_3x3(halved, im);
    // The result goes into halved first because the two-image form sizes out before reading in,
    // which would destroy in if both were the same image.
    Swap(im, halved);
}

void DownSample2_2x2(ZMR::CImage<unsigned char>& out, const ZMR::CImage<unsigned char>& in)
{
    const int bands = in.nBands();
    // An odd last row or column has no partner and is dropped: 5 x 7 gives 2 x 3.
    out.CreateForOverwrite(in.nRows() / 2, in.nCols() / 2, bands);
    if (out.isEmpty())
        return;
    const int b = bands;
    for (int i = 0; i < out.nRows(); ++i) {
        const unsigned char* top = in.pixelReference(2 * i, 0, 0);
        const unsigned char* bot = top + in.rowStride();
        unsigned char* o = out.pixelReference(i, 0, 0);
        for (int j = 0; j < out.nCols(); ++j, top += 2 * b, bot += 2 * b, o += b) {
            // The shift floors the non-negative sum of four: 1 + 2 + 3 + 4 = 10 gives 2.
            for (int k = 0; k < b; ++k)
                o[k] = static_cast<unsigned char>((top[k] + top[k + b] + bot[k] + bot[k + b]) >> 2);
        }
    }
}

template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& out, const ZMR::CImage<T>& in)
{
    const int rows = in.nRows(), cols = in.nCols(), b = in.nBands();
    out.CreateForOverwrite(2 * rows, 2 * cols, b);
    if (in.isEmpty())
        return;
    const int lastCol = cols - 1;
    for (int i = 0; i < rows; ++i) {
        const T* here = in.pixelReference(i, 0, 0);
        // The last input row has no row below: both output rows repeat it.
        const bool lastRow = i == rows - 1;
        const T* below = lastRow ? here : here + in.rowStride();
        T* even = out.pixelReference(2 * i, 0, 0);
        T* odd = even + out.rowStride();
        // Example for one band: a = 2, right = 4, down = 6 and diagonal = 8 give 2, 3 on the even
        // row and 4, 5 on the odd row.
        for (int j = 0; j < lastCol; ++j) {
            for (int k = 0; k < b; ++k) {
                const int x = j * b + k, y = 2 * j * b + k;
                const T a = here[x], right = here[x + b];
                even[y] = a;
                even[y + b] = (a + right) * T(0.5);
                if (lastRow) {
                    odd[y] = a;
                    odd[y + b] = (a + right) * T(0.5);
                } else {
                    const T down = below[x], diagonal = below[x + b];
                    odd[y] = (a + down) * T(0.5);
                    odd[y + b] = T(0.25) * (a + down + right + diagonal);
                }
            }
        }
        // The last column has no right neighbour, so both output columns repeat it, and the odd
        // row takes only the vertical mean.
        for (int k = 0; k < b; ++k) {
            const int x = lastCol * b + k, y = 2 * lastCol * b + k;
            const T a = here[x];
            const T down = lastRow ? a : (a + below[x]) * T(0.5);
            even[y] = even[y + b] = a;
            odd[y] = odd[y + b] = down;
        }
    }
}

template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& im)
{
    ZMR::CImage<T> doubled;
    UpSample2_Bilinear(doubled, im);
    Swap(im, doubled);
}

template <class T>
void UpSample2_Bilinear(ZMR::CImage<T>& out, const ZMR::CImage<T>& in, int k)
{
    if (k <= 0) {
        out = in;
        return;
    }
    ZMR::CImage<T> doubled;
    UpSample2_Bilinear(doubled, in);
    // The first doubling already came from in, so k - 1 more follow in place: k = 3 yields 8 times
    // each side.
    for (int i = 1; i < k; ++i)
        UpSample2_Bilinear(doubled);
    Swap(out, doubled);
}

// Only these types are compiled here; any other use of these templates has no definition to link
// against.
template void DownSample2_3x3(ZMR::CImage<float>&, const ZMR::CImage<float>&);
template void DownSample2_3x3(ZMR::CImage<int>&, const ZMR::CImage<int>&);
template void DownSample2_3x3(ZMR::CImage<unsigned char>&, const ZMR::CImage<unsigned char>&);
template void DownSample2_3x3(ZMR::CImage<float>&);
template void UpSample2_Bilinear(ZMR::CImage<float>&, const ZMR::CImage<float>&);
template void UpSample2_Bilinear(ZMR::CImage<float>&);
template void UpSample2_Bilinear(ZMR::CImage<float>&, const ZMR::CImage<float>&, int);
