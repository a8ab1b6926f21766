#pragma once
// Zero-order hold at the ends of a line of pixels, shared by the filters.

#include <cstddef>
#include <cstring>

// dst = w copies of the first pixel, the n pixels, w copies of the last pixel;
// b interleaved values a pixel. dst holds (n + 2w) * b values and n > 0.
template <class T>
void PadLine(T* dst, const T* src, int n, int b, int w)
{
    const std::size_t pixelBytes = sizeof(T) * static_cast<std::size_t>(b);
    for (int i = 0; i < w; ++i, dst += b)
        std::memcpy(dst, src, pixelBytes);
    std::memcpy(dst, src, pixelBytes * static_cast<std::size_t>(n));
    dst += static_cast<std::size_t>(n) * b;
    const T* last = src + static_cast<std::size_t>(n - 1) * b;
    for (int i = 0; i < w; ++i, dst += b)
        std::memcpy(dst, last, pixelBytes);
}
