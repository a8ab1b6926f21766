#pragma once
// Single-band float images of the detector, taken from a storage pool. Rows lie back
// to back in one block, so pixels[0] addresses the whole image.

#include "StoragePool.h"

// Rows of a level worked on one thread at least: enough to outweigh starting it.
constexpr int kRowGrain = 32;

struct ImageSt {
    int rows;
    int cols;
    float** pixels;
};

// Pixels are not initialised.
ImageSt* CreateImage(int rows, int cols, int pool, CStoragePools& pools);
ImageSt* CopyImage(const ImageSt* image, int pool, CStoragePools& pools);
float** AllocMatrix(int rows, int cols, int pool, CStoragePools& pools);
// An image over rows x cols pixels held elsewhere, row after row from data; only the
// row pointers come from the pool.
ImageSt* WrapImage(float* data, int rows, int cols, int pool, CStoragePools& pools);

// (2r - 2) x (2c - 2), new samples interpolated between the old ones.
ImageSt* DoubleSize(const ImageSt* image, int pool, CStoragePools& pools);
// To two thirds: every 3 x 3 block gives a 2 x 2 block. Output pixel x lies at input
// position 1.5x + 0.25.
ImageSt* ReduceSize(const ImageSt* image, int pool, CStoragePools& pools);
// Every second pixel of every second row.
ImageSt* HalfImageSize(const ImageSt* image, int pool, CStoragePools& pools);

// Bilinear sample; (int)row and (int)col and the next row and column must lie inside.
float SampleBilinear(const ImageSt* image, float row, float col);
// The same at row ir + fr and column ic + fc, for callers that know the fractions exactly.
float SampleBilinear(const ImageSt* image, int ir, float fr, int ic, float fc);
