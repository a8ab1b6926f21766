/*
 * Smooths an image that arrives row by row with a separable Gaussian, then halves it with the 3 x
 * 3 filter. Each added row is filtered along its length into a ring of 2h + 1 rows. Once the rows
 * h below it are in, a row is filtered down into a ring of three. Each odd smoothed row, or an
 * even last one, then yields one output row.
 */
#include "SmoothHalve.h"

#include <algorithm>
#include <cstring>

#include "Resample.h"

CSmoothHalver::CSmoothHalver(ZMR::CImage<float>& out, int rows, int cols, int bands, float sigma)
    : m_out(out),
      m_rows(rows),
      m_cols(cols),
      m_bands(bands),
      m_values(cols * bands),
      m_gaussian(sigma),
      m_half(m_gaussian.HalfWidth()),
      m_taps(2 * m_half + 1)
{
    out.CreateForOverwrite((rows + 1) / 2, (cols + 1) / 2, bands);
    m_filtered.resize(static_cast<std::size_t>(m_taps) * m_values);
    m_blurred.resize(3 * static_cast<std::size_t>(m_values));
    m_window.resize(m_taps);
    // Sized now: rows may be added from inside a decoder that must not see a throw.
    m_padded.resize(3 * static_cast<std::size_t>(cols + 2) * bands);
}

float* CSmoothHalver::Slot(std::vector<float>& ring, int count, int row) const
{
    return ring.data() + static_cast<std::size_t>(row % count) * m_values;
}

void CSmoothHalver::AddRow(const float* row)
{
    // Rows beyond the declared count, and images with no values per row, are ignored.
    if (m_next >= m_rows || m_values == 0)
        return;
    const int q = m_next++;
    float* filtered = Slot(m_filtered, m_taps, q);
    if (m_half > 0)
        m_gaussian.FilterRow(filtered, row, m_cols, m_bands);
    else
        std::memcpy(filtered, row, sizeof(float) * m_values);
    // Row r of the column pass needs the rows up to r + h; the last rows repeat.
    if (q >= m_half)
        Blur(q - m_half);
    // At the last row, the final h rows still lack their lower neighbours, and the clamp in Blur
    // repeats the last row for them. Example with 10 rows and h = 2: row 7 is blurred above, then
    // rows 8 and 9 here.
    if (q == m_rows - 1)
        for (int r = std::max(0, m_rows - m_half); r < m_rows; ++r)
            Blur(r);
}

void CSmoothHalver::Blur(int row)
{
    float* blurred = Slot(m_blurred, 3, row);
    if (m_half > 0) {
        for (int m = 0; m < m_taps; ++m)
            m_window[m] = Slot(m_filtered, m_taps, std::clamp(row + m - m_half, 0, m_rows - 1));
        m_gaussian.FilterDown(blurred, m_window.data(), m_values);
    } else {
        std::memcpy(blurred, Slot(m_filtered, m_taps, row), sizeof(float) * m_values);
    }
    // Output row i takes the smoothed rows 2i - 1 .. 2i + 1.
    if (row % 2 == 1)
        Halve(row / 2);
    else if (row == m_rows - 1)
        Halve(row / 2);
}

void CSmoothHalver::Halve(int outRow)
{
    const int top = std::max(2 * outRow - 1, 0), bottom = std::min(2 * outRow + 1, m_rows - 1);
    DownSample2_3x3Row(m_out.pixelReference(outRow, 0, 0), Slot(m_blurred, 3, top), Slot(m_blurred, 3, 2 * outRow),
                       Slot(m_blurred, 3, bottom), m_cols, m_bands, m_padded);
}
