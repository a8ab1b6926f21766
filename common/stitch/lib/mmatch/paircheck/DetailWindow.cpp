#include "DetailWindow.h"

#include <algorithm>

namespace {

// Level pixels a window takes in beyond what was asked, each way: a fit that moves on
// by less does not make it again.
constexpr int kMargin = 32;

}  // namespace

void DetailWindow::Attach(const GrayScan& level, WindowSignal signal)
{
    m_level = &level;
    m_signal = signal;
    m_top = m_left = m_height = m_width = 0;
    m_value.clear();
}

bool DetailWindow::Holds(int r0, int r1, int c0, int c1) const
{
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
    r0 -= kMargin, c0 -= kMargin, r1 += kMargin, c1 += kMargin;
    if (m_height > 0 && m_width > 0) {
        r0 = std::min(r0, m_top), c0 = std::min(c0, m_left);
        r1 = std::max(r1, m_top + m_height - 1), c1 = std::max(c1, m_left + m_width - 1);
    }
    Build(std::max(r0, 0), std::min(r1, m_level->rows - 1), std::max(c0, 0), std::min(c1, m_level->cols - 1));
}

void DetailWindow::Hold(int r0, int r1, int c0, int c1)
{
    r0 = std::max(r0, 0), c0 = std::max(c0, 0);
    r1 = std::min(r1, m_level->rows - 1), c1 = std::min(c1, m_level->cols - 1);
    if (r0 > r1 || c0 > c1) {
        Attach(*m_level);
        return;
    }
    Build(r0, r1, c0, c1);
}

void DetailWindow::Build(int top, int bottom, int left, int right)
{
    const int rows = m_level->rows, cols = m_level->cols;
    const unsigned char* p = m_level->pixels.data();
    m_top = top, m_left = left;
    m_height = bottom - top + 1, m_width = right - left + 1;
    m_value.assign(static_cast<std::size_t>(m_height) * m_width, 0.0f);
    m_across.assign(3 * static_cast<std::size_t>(m_width), 0.0f);
    m_lap.assign(static_cast<std::size_t>(m_width) + 2, 0.0f);
    // The level's outer rows and columns have no second differences, and those smoothed
    // across none on the outer columns: those places stay 0 throughout (for the gray
    // values too, which keeps one reach for both: a fit samples 3 pixels in).
    const int lapFirst = std::max(left - 1, 1), lapLast = std::min(right + 1, cols - 2);
    const int acrossFirst = std::max(left, 1), acrossLast = std::min(right, cols - 2);
    // The second differences of row r across the window's columns, one more each way
    // (m_lap[x] is column left - 1 + x); smoothed across into slot r mod 3.
    const auto acrossRow = [&](int r) {
        float* out = m_across.data() + static_cast<std::size_t>((r + 3) % 3) * m_width;
        if (r < 1 || r + 1 >= rows) {
            for (int c = acrossFirst; c <= acrossLast; ++c)
                out[c - left] = 0.0f;
            return;
        }
        float* lap = m_lap.data();
        const unsigned char* line = p + static_cast<std::size_t>(r) * cols;
        if (m_signal == WindowSignal::Gray)
            for (int c = lapFirst; c <= lapLast; ++c)
                lap[c - left + 1] = line[c];
        else
            for (int c = lapFirst; c <= lapLast; ++c)
                lap[c - left + 1] = 4.0f * line[c] - line[c - 1] - line[c + 1] - line[c - cols] - line[c + cols];
        for (int c = acrossFirst; c <= acrossLast; ++c) {
            const float* at = lap + (c - left + 1);
            out[c - left] = 0.25f * (at[-1] + 2.0f * at[0] + at[1]);
        }
    };
    acrossRow(top - 1);
    acrossRow(top);
    for (int r = top; r <= bottom; ++r) {
        acrossRow(r + 1);
        // Smoothed down; none on the outer rows.
        if (r < 1 || r + 1 >= rows)
            continue;
        const float* above = m_across.data() + static_cast<std::size_t>((r + 2) % 3) * m_width;
        const float* here = m_across.data() + static_cast<std::size_t>(r % 3) * m_width;
        const float* below = m_across.data() + static_cast<std::size_t>((r + 1) % 3) * m_width;
        float* out = m_value.data() + static_cast<std::size_t>(r - top) * m_width;
        for (int x = 0; x < m_width; ++x)
            out[x] = 0.25f * (above[x] + 2.0f * here[x] + below[x]);
    }
}
