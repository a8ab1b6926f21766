/*
 * Allocates pool-backed images whose rows sit back to back in one block, resamples them up, down
 * to two thirds or by half, and samples them bilinearly. Nothing is freed here: each image lives
 * until its pool is freed or recycled.
 */
#include "SiftImage.h"

#include "EngineAssert.h"
#include "EngineError.h"
#include "EngineThreads.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
const char* const kModule = "common/stitch/lib/SIFT/SiftImage";
}

float** AllocMatrix(int rows, int cols, int pool, CStoragePools& pools)
{
    if (rows < 0 || cols < 0)
        throw CEngineError("SIFT - impossible image size");
    const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    // A zero-sized request still takes one row pointer and one float, and with no rows pixels[0]
    // points at that float, so pixels[0] is always a valid address for CopyImage's single memcpy.
    float** rowPointers = pools.New<float*>(pool, rows > 0 ? rows : 1);
    float* data = pools.New<float>(pool, count > 0 ? count : 1);
    for (int r = 0; r < rows; ++r)
        rowPointers[r] = data + static_cast<std::size_t>(r) * cols;
    if (rows == 0)
        rowPointers[0] = data;
    return rowPointers;
}

ImageSt* CreateImage(int rows, int cols, int pool, CStoragePools& pools)
{
    ImageSt* image = pools.New<ImageSt>(pool);
    image->rows = rows;
    image->cols = cols;
    image->pixels = AllocMatrix(rows, cols, pool, pools);
    return image;
}

ImageSt* WrapImage(float* data, int rows, int cols, int pool, CStoragePools& pools)
{
    if (rows < 0 || cols < 0)
        throw CEngineError("SIFT - impossible image size");
    ImageSt* image = pools.New<ImageSt>(pool);
    image->rows = rows;
    image->cols = cols;
    image->pixels = pools.New<float*>(pool, rows > 0 ? rows : 1);
    for (int r = 0; r < rows; ++r)
        image->pixels[r] = data + static_cast<std::size_t>(r) * cols;
    if (rows == 0)
        image->pixels[0] = data;
    return image;
}

ImageSt* CopyImage(const ImageSt* image, int pool, CStoragePools& pools)
{
    ImageSt* copy = CreateImage(image->rows, image->cols, pool, pools);
    // One copy of rows * cols floats works because both images hold their rows contiguously from
    // pixels[0].
    std::memcpy(copy->pixels[0], image->pixels[0],
                sizeof(float) * static_cast<std::size_t>(image->rows) * image->cols);
    return copy;
}

ImageSt* DoubleSize(const ImageSt* image, int pool, CStoragePools& pools)
{
    const int rows = image->rows, cols = image->cols;
    ENGINE_ASSERT(kModule, rows >= 1 && cols >= 1);
    // Each 2 x 2 cell of the input fills a 2 x 2 output block: the corner is copied, and the two
    // edge midpoints and the cell centre are averaged. For example, 3 x 3 gives 4 x 4, and the
    // last input row and column are read only as neighbours.
    ImageSt* out = CreateImage(2 * rows - 2, 2 * cols - 2, pool, pools);
    float** in = image->pixels;
    float** o = out->pixels;
    for (int r = 0; r < rows - 1; ++r) {
        for (int c = 0; c < cols - 1; ++c) {
            const float p00 = in[r][c], p10 = in[r + 1][c], p01 = in[r][c + 1], p11 = in[r + 1][c + 1];
            o[2 * r][2 * c] = p00;
            o[2 * r + 1][2 * c] = 0.5f * (p00 + p10);
            o[2 * r][2 * c + 1] = 0.5f * (p00 + p01);
            o[2 * r + 1][2 * c + 1] = 0.25f * (p00 + p01 + p10 + p11);
        }
    }
    return out;
}

ImageSt* ReduceSize(const ImageSt* image, int pool, CStoragePools& pools)
{
    const int rows = 2 * image->rows / 3, cols = 2 * image->cols / 3;
    ImageSt* out = CreateImage(rows, cols, pool, pools);
    float** in = image->pixels;
    ParallelRanges(rows, kRowGrain, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
        const int r1 = 3 * (r / 2) + 1;
        // Even output rows take input rows 3m and 3m + 1, and odd ones take 3m + 2 and 3m + 1. So
        // r = 2 reads rows 3 and 4, and r = 3 reads rows 5 and 4.
        const int r0 = (r % 2 == 0) ? r1 - 1 : r1 + 1;
        const float* near = in[r0];
        const float* middle = in[r1];
        float* o = out->pixels[r];
        // Output columns 2m and 2m + 1 share the middle column 3m + 1; their near
        // columns are 3m and 3m + 2.
        auto mix = [near, middle](int c0, int c1) {
            // The weights are products of 3/4 for the near row or column and 1/4 for the middle
            // one (9/16, 3/16, 1/16), summing to 1. For output 0 this puts the sample at 0.75 * 0
            // + 0.25 * 1 = 0.25.
            return 0.5625f * near[c0] + 0.1875f * (middle[c0] + near[c1]) + 0.0625f * middle[c1];
        };
        int c = 0;
        for (int c1 = 1; c + 1 < cols; c += 2, c1 += 3) {
            o[c] = mix(c1 - 1, c1);
            o[c + 1] = mix(c1 + 1, c1);
        }
        // An odd output width leaves one column over: with 8 input columns, output column 4 uses
        // near column 6 and middle column 7.
        if (c < cols)
            o[c] = mix(3 * (c / 2), 3 * (c / 2) + 1);
    }
    });
    return out;
}

ImageSt* HalfImageSize(const ImageSt* image, int pool, CStoragePools& pools)
{
    const int rows = image->rows / 2, cols = image->cols / 2;
    ImageSt* out = CreateImage(rows, cols, pool, pools);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out->pixels[r][c] = image->pixels[2 * r][2 * c];
    return out;
}

float SampleBilinear(const ImageSt* image, float row, float col)
{
    // Casting truncates toward zero, which equals the floor for the non-negative positions the
    // second overload accepts.
    const int ir = static_cast<int>(row), ic = static_cast<int>(col);
    return SampleBilinear(image, ir, row - ir, ic, col - ic);
}

float SampleBilinear(const ImageSt* image, int ir, float fr, int ic, float fc)
{
    ENGINE_ASSERT(kModule, ir >= 0 && ic >= 0 && ir + 1 < image->rows && ic + 1 < image->cols);
    float** p = image->pixels;
    return (1.0f - fr) * ((1.0f - fc) * p[ir][ic] + fc * p[ir][ic + 1]) +
           fr * ((1.0f - fc) * p[ir + 1][ic] + fc * p[ir + 1][ic + 1]);
}
