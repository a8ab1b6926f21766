#pragma once
// The gray image the detector takes from a scan (each pixel's bands averaged) and,
// for aligning matches later, the bands averaged over blocks of block x block pixels
// into bytes; made a scan row at a time, so a scan read row by row is never held whole.

#include "MatchRefine.h"

#include <vector>

// The pixel-check level of a rows x cols scan in blocks of `block` pixels, its
// positions times fullSizeFactor at the scan's full size; its pixels not yet made.
void ShapeGrayScan(GrayScan& kept, int rows, int cols, float fullSizeFactor, int block);

// One row's gray values: out[c], the mean of pixel c's bands.
void GrayRow(const float* source, int cols, int bands, float* out);
// One row's bands added into the sums of the blocks it crosses, keptCols of them.
void AddBlockRow(const float* source, int keptCols, int blockValues, float* sums);
// Marks the kept pixels of row keptRow whose block takes in a value of this source row
// at a light or dark end of a band (the kept scan shaped by ShapeGrayScan).
void MarkClippedRow(const float* source, int keptCols, int blockValues, int keptRow, GrayScan& kept);
// A finished row of block sums as bytes, each sum times scale, rounded and clamped.
void BlockRowBytes(const float* sums, int keptCols, float scale, unsigned char* out);

class CScanGray {
public:
    // Starts a rows x cols scan of `bands` bands; with `kept` (shaped already), fills it too.
    void Begin(int rows, int cols, int bands, GrayScan* kept, int block);
    // The scan's next row, bands interleaved.
    void AddRow(const float* source);
    // Gives back the gray image's memory.
    void Release();

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    float* Pixels() { return m_pixels.data(); }

private:
    int m_rows = 0, m_cols = 0, m_bands = 0, m_block = 1, m_row = 0;
    float m_scale = 1.0f;
    GrayScan* m_kept = nullptr;
    std::vector<float> m_pixels;
    std::vector<float> m_sums;
};
