/*
 * Turns scan rows, with bands interleaved, into the detector's float gray image. It can also fill
 * a byte image of block means with a clipping mark per block. Begin must come before AddRow, which
 * takes rows from top to bottom. A kept block row is written when its last source row arrives, and
 * its sums are then reset.
 */
#include "ScanGray.h"

#include <algorithm>

void ShapeGrayScan(GrayScan& kept, int rows, int cols, float fullSizeFactor, int block)
{
    // Integer division drops partial blocks: 1001 x 750 pixels in blocks of 4 keep 250 x 187.
    kept.rows = rows / block;
    kept.cols = cols / block;
    // With block 4 and fullSizeFactor 2, a kept pixel spans 8 full-size pixels, and by the next
    // line its centre lies 3 further on.
    kept.toFull = fullSizeFactor * static_cast<float>(block);
    // A block's centre lies (block - 1) / 2 pixels on from its first pixel's.
    kept.offset = 0.5f * static_cast<float>(block - 1) * fullSizeFactor;
    kept.pixels.resize(static_cast<std::size_t>(kept.rows) * kept.cols);
    kept.clipped.assign(static_cast<std::size_t>(kept.rows) * kept.ClipRowBytes(), 0);
}

void GrayRow(const float* source, int cols, int bands, float* out)
{
    for (int c = 0; c < cols; ++c) {
        float sum = 0.0f;
        for (int b = 0; b < bands; ++b)
            sum += source[c * bands + b];
        out[c] = sum / bands;
    }
}

void AddBlockRow(const float* source, int keptCols, int blockValues, float* sums)
{
    // Only the first keptCols * blockValues values are read, so a partial block at the row's end
    // is never added.
    for (int c = 0; c < keptCols; ++c)
        for (int i = 0; i < blockValues; ++i)
            sums[c] += *source++;
}

void MarkClippedRow(const float* source, int keptCols, int blockValues, int keptRow, GrayScan& kept)
{
    // A band this near either end may have been cut off by the scan's own gain.
    constexpr float kDarkEnd = 5.0f, kLightEnd = 250.0f;
    for (int c = 0; c < keptCols; ++c, source += blockValues) {
        // A block that an earlier row already marked needs no second look.
        if (kept.Clipped(keptRow, c))
            continue;
        for (int i = 0; i < blockValues; ++i)
            if (source[i] <= kDarkEnd || source[i] >= kLightEnd) {
                kept.MarkClipped(keptRow, c);
                break;
            }
    }
}

void BlockRowBytes(const float* sums, int keptCols, float scale, unsigned char* out)
{
    for (int c = 0; c < keptCols; ++c) {
        const float v = sums[c] * scale + 0.5f;
        out[c] = static_cast<unsigned char>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    }
}

void CScanGray::Begin(int rows, int cols, int bands, GrayScan* kept, int block)
{
    m_rows = rows;
    m_cols = cols;
    m_bands = bands;
    m_block = block;
    m_row = 0;
    m_kept = kept;
    // One over the number of values in a block, so BlockRowBytes turns a sum into a mean: block 2
    // with 3 bands divides by 12.
    m_scale = 1.0f / static_cast<float>(block * block * bands);
    m_pixels.resize(static_cast<std::size_t>(rows) * cols);
    m_sums.assign(kept != nullptr ? static_cast<std::size_t>(kept->cols) : 0, 0.0f);
}

void CScanGray::AddRow(const float* source)
{
    // Rows beyond the count given to Begin are ignored, which keeps writes inside m_pixels.
    if (m_row >= m_rows)
        return;
    GrayRow(source, m_cols, m_bands, m_pixels.data() + static_cast<std::size_t>(m_row) * m_cols);
    const int blockRow = m_row / m_block;
    if (m_kept != nullptr && blockRow < m_kept->rows) {
        AddBlockRow(source, m_kept->cols, m_block * m_bands, m_sums.data());
        MarkClippedRow(source, m_kept->cols, m_block * m_bands, blockRow, *m_kept);
        if (m_row % m_block == m_block - 1) {
            BlockRowBytes(m_sums.data(), m_kept->cols, m_scale,
                          m_kept->pixels.data() + static_cast<std::size_t>(blockRow) * m_kept->cols);
            std::fill(m_sums.begin(), m_sums.end(), 0.0f);
        }
    }
    ++m_row;
}

void CScanGray::Release()
{
    std::vector<float>().swap(m_pixels);
    m_rows = m_cols = m_row = 0;
}
