/*
 * Keeps a rectangular window of one gray level's detail values: a five-point Laplacian (four times
 * the pixel less its four neighbours), smoothed by a 1-2-1 quarter filter across and then down.
 * Attach points the window at a level and empties it. Cover grows the window, when Holds says a
 * requested row and column range is not inside it, and then Build recomputes every value of the
 * new rectangle. Build streams rows through a three-row ring, so only three smoothed rows are held
 * at a time. Only the level's address is kept, so the level must outlive the window.
 */
#include "DetailWindow.h"

#include <algorithm>

namespace {

// Level pixels a window takes in beyond what was asked, each way.
constexpr int kMargin = 8;

}  // namespace

void DetailWindow::Attach(const GrayScan& level)
{
    m_level = &level;
    // Zero height and width make Holds false for any range that reaches the level, and make the
    // next Cover build afresh rather than merge.
    m_top = m_left = m_height = m_width = 0;
    m_value.clear();
}

bool DetailWindow::Holds(int r0, int r1, int c0, int c1) const
{
    // Clamping first judges a request by its part inside the level; a range wholly outside (rows
    // -5 to -1 become 0 to -1) counts as held, since there is nothing to build.
    r0 = std::max(r0, 0), c0 = std::max(c0, 0);
    r1 = std::min(r1, m_level->rows - 1), c1 = std::min(c1, m_level->cols - 1);
    if (r0 > r1 || c0 > c1)
        return true;
    return r0 >= m_top && r1 < m_top + m_height && c0 >= m_left && c1 < m_left + m_width;
}

void DetailWindow::Cover(int r0, int r1, int c0, int c1)
{
    if (Holds(r0, r1, c0, c1))
        return;
    // The margin lets nearby requests land inside without a rebuild: asking for rows 100 to 110
    // builds rows 92 to 118.
    r0 -= kMargin, c0 -= kMargin, r1 += kMargin, c1 += kMargin;
    if (m_height > 0 && m_width > 0) {
        // An existing window is merged in, so windows only grow and earlier covered ranges stay
        // held.
        r0 = std::min(r0, m_top), c0 = std::min(c0, m_left);
        r1 = std::max(r1, m_top + m_height - 1), c1 = std::max(c1, m_left + m_width - 1);
    }
    Build(std::max(r0, 0), std::min(r1, m_level->rows - 1), std::max(c0, 0), std::min(c1, m_level->cols - 1));
}

void DetailWindow::Build(int top, int bottom, int left, int right)
{
    const int rows = m_level->rows, cols = m_level->cols;
    const unsigned char* p = m_level->pixels.data();
    m_top = top, m_left = left;
    m_height = bottom - top + 1, m_width = right - left + 1;
    // Zero-filled because the loop below skips the level's outer rows, which must stay 0.
    m_value.assign(static_cast<std::size_t>(m_height) * m_width, 0.0f);
    m_across.assign(3 * static_cast<std::size_t>(m_width), 0.0f);
    m_lap.assign(static_cast<std::size_t>(m_width) + 2, 0.0f);
    // The second differences of row r across the window's columns, one more each way;
    // none on the level's outer rows and columns.
    const auto lapRow = [&](int r) {
        for (int x = 0; x < m_width + 2; ++x) {
            const int c = left - 1 + x;
            float v = 0.0f;
            if (r >= 1 && r + 1 < rows && c >= 1 && c + 1 < cols) {
                const std::size_t i = static_cast<std::size_t>(r) * cols + c;
                v = 4.0f * p[i] - p[i - 1] - p[i + 1] - p[i - cols] - p[i + cols];
            }
            m_lap[x] = v;
        }
    };
    // Those smoothed across, into slot r mod 3; none on the outer columns.
    const auto acrossRow = [&](int r) {
        float* out = m_across.data() + static_cast<std::size_t>((r + 3) % 3) * m_width;
        if (r < 0 || r >= rows) {
            std::fill(out, out + m_width, 0.0f);
            return;
        }
        lapRow(r);
        for (int x = 0; x < m_width; ++x) {
            const int c = left + x;
            out[x] = c >= 1 && c + 1 < cols ? 0.25f * (m_lap[x] + 2.0f * m_lap[x + 1] + m_lap[x + 2]) : 0.0f;
        }
    };
    // Primes the ring with rows top-1 and top, so each loop pass only adds row r+1; rows outside
    // the level fill their slot with zeros.
    acrossRow(top - 1);
    acrossRow(top);
    for (int r = top; r <= bottom; ++r) {
        acrossRow(r + 1);
        // Smoothed down; none on the outer rows.
        if (r < 1 || r + 1 >= rows)
            continue;
        // Row r-1 sits in slot (r+2) mod 3 and row r+1 in slot (r+1) mod 3: for r = 5, above is
        // slot 1, here slot 2 and below slot 0.
        const float* above = m_across.data() + static_cast<std::size_t>((r + 2) % 3) * m_width;
        const float* here = m_across.data() + static_cast<std::size_t>(r % 3) * m_width;
        const float* below = m_across.data() + static_cast<std::size_t>((r + 1) % 3) * m_width;
        float* out = m_value.data() + static_cast<std::size_t>(r - top) * m_width;
        for (int x = 0; x < m_width; ++x)
            out[x] = 0.25f * (above[x] + 2.0f * here[x] + below[x]);
    }
}
