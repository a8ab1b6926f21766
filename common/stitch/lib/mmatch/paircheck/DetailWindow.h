#pragma once
// A scan level's detail: its second differences, smoothed by [1 2 1] both ways so that
// a fit starting a few pixels off still sees its edges. Or, for a picture blurred so
// heavily that its second differences are grain, its gray values smoothed alike. A pair's fit reads only the
// part of each scan that its overlap takes, so the detail is held over a window of the
// level that grows as the fit asks; every value is the one the whole level gives there,
// at its borders too.

#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "MatchRefine.h"

// What a window holds of its level.
enum class WindowSignal {
    SecondDifferences,  // gain, offset and shading cancel: edges, lines and texture
    Gray,               // the shading itself
};

class DetailWindow {
public:
    // Of this level, with an empty window.
    void Attach(const GrayScan& level, WindowSignal signal = WindowSignal::SecondDifferences);
    const GrayScan& Level() const { return *m_level; }
    // Whether a fit reading this window passes over the level's pixel (row, col): of the
    // gray values, where the scan's own gain may have cut them off (second differences
    // of a cut-off patch are as flat in both scans).
    bool CutOff(int row, int col) const { return m_signal == WindowSignal::Gray && m_level->Clipped(row, col); }
    int Rows() const { return m_level->rows; }
    int Cols() const { return m_level->cols; }

    // Grows the window to take in rows r0..r1 and columns c0..c1 (clipped to the level),
    // with a margin so that a fit moving on a little does not make it again.
    void Cover(int r0, int r1, int c0, int c1);
    bool Holds(int r0, int r1, int c0, int c1) const;
    // Holds just rows r0..r1 and columns c0..c1 (clipped to the level), whatever it held
    // before: for a reader that knows at once all it will read.
    void Hold(int r0, int r1, int c0, int c1);

    // A pixel the window holds.
    float Value(int r, int c) const
    {
        return m_value[static_cast<std::size_t>(r - m_top) * m_width + (c - m_left)];
    }
    // A row the window holds, indexed by the level's own columns.
    const float* Row(int r) const
    {
        return m_value.data() + static_cast<std::ptrdiff_t>(r - m_top) * m_width - m_left;
    }

    // Bilinear at a level position at least 3 pixels inside, with the derivatives
    // along rows and columns; false elsewhere. The window holds the rows and columns
    // from one before the position's to two after. Inlined: a fit takes millions.
    [[gnu::always_inline]] bool Sample(float row, float col, float& v, float& dr, float& dc) const
    {
        if (!Inside(row, col))
            return false;
        const int r = static_cast<int>(row), c = static_cast<int>(col);
        const float fr = row - static_cast<float>(r), fc = col - static_cast<float>(c);
        const float* p = At(r, c);
        const std::ptrdiff_t w = m_width;
        v = Bilinear(p[0], p[1], p[w], p[w + 1], fr, fc);
        // The derivatives at the four pixels, as central differences of the detail.
        dr = Bilinear(0.5f * (p[w] - p[-w]), 0.5f * (p[w + 1] - p[1 - w]), 0.5f * (p[2 * w] - p[0]),
                      0.5f * (p[2 * w + 1] - p[1]), fr, fc);
        dc = Bilinear(0.5f * (p[1] - p[-1]), 0.5f * (p[2] - p[0]), 0.5f * (p[w + 1] - p[w - 1]),
                      0.5f * (p[w + 2] - p[w]), fr, fc);
        return true;
    }
#if defined(__SSE2__)
    // Sample at four positions at once, each lane working as Sample does; a bit each
    // for the positions inside (the others' lanes hold nothing of use).
    int SampleFour(const float* rows, const float* cols, __m128& v, __m128& dr, __m128& dc) const
    {
        // The tests and the fractions lane by lane in registers, as Inside and Sample
        // work them out: fractions gathered through memory a float at a time would
        // wait on every sample.
        __m128 row = _mm_loadu_ps(rows), col = _mm_loadu_ps(cols);
        const __m128 least = _mm_set1_ps(3.0f);
        const __m128 in = _mm_and_ps(
            _mm_and_ps(_mm_cmpge_ps(row, least), _mm_cmpge_ps(col, least)),
            _mm_and_ps(_mm_cmple_ps(row, _mm_set1_ps(static_cast<float>(m_level->rows - 4))),
                       _mm_cmple_ps(col, _mm_set1_ps(static_cast<float>(m_level->cols - 4)))));
        const int inside = _mm_movemask_ps(in);
        if (inside == 0)
            return 0;
        // A lane outside reads where the first lane inside does.
        const int first = __builtin_ctz(static_cast<unsigned>(inside));
        row = _mm_or_ps(_mm_and_ps(in, row), _mm_andnot_ps(in, _mm_set1_ps(rows[first])));
        col = _mm_or_ps(_mm_and_ps(in, col), _mm_andnot_ps(in, _mm_set1_ps(cols[first])));
        const __m128i rowPixels = _mm_cvttps_epi32(row), colPixels = _mm_cvttps_epi32(col);
        const __m128 r = _mm_sub_ps(row, _mm_cvtepi32_ps(rowPixels));
        const __m128 c = _mm_sub_ps(col, _mm_cvtepi32_ps(colPixels));
        alignas(16) int pixelRows[4], pixelCols[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixelRows), rowPixels);
        _mm_store_si128(reinterpret_cast<__m128i*>(pixelCols), colPixels);
        const float* p[4];
        for (int lane = 0; lane < 4; ++lane)
            p[lane] = At(pixelRows[lane], pixelCols[lane]);
        const std::ptrdiff_t w = m_width;
        // Positions a pixel apart along a row read four neighbouring values at once.
        const bool along = p[1] == p[0] + 1 && p[2] == p[0] + 2 && p[3] == p[0] + 3;
        const auto gather = [&](std::ptrdiff_t offset) {
            return along ? _mm_loadu_ps(p[0] + offset) : _mm_setr_ps(p[0][offset], p[1][offset], p[2][offset], p[3][offset]);
        };
        const __m128 half = _mm_set1_ps(0.5f);
        const auto difference = [&](std::ptrdiff_t plus, std::ptrdiff_t minus) {
            return _mm_mul_ps(half, _mm_sub_ps(gather(plus), gather(minus)));
        };
        v = BilinearFour(gather(0), gather(1), gather(w), gather(w + 1), r, c);
        dr = BilinearFour(difference(w, -w), difference(w + 1, 1 - w), difference(2 * w, 0),
                          difference(2 * w + 1, 1), r, c);
        dc = BilinearFour(difference(1, -1), difference(2, 0), difference(w + 1, w - 1), difference(w + 2, w), r, c);
        return inside;
    }
#endif
    // A position along rows or along columns as Sample takes it: the pixel at or before
    // it, the fraction past that pixel, and whether it lies at least 3 pixels inside.
    // A search reads many positions off a few rows and columns.
    struct Step {
        int pixel;
        float fraction;
        bool inside;
    };
    Step RowStep(float row) const { return Along(row, m_level->rows); }
    Step ColumnStep(float col) const { return Along(col, m_level->cols); }
    // The value Sample gives at a row and a column both inside.
    [[gnu::always_inline]] float ValueAt(const Step& row, const Step& col) const
    {
        const float* p = At(row.pixel, col.pixel);
        return Bilinear(p[0], p[1], p[m_width], p[m_width + 1], row.fraction, col.fraction);
    }

    std::size_t HeldPixels() const { return m_value.size(); }

private:
    static Step Along(float x, int size)
    {
        if (!(x >= 3.0f && x <= static_cast<float>(size - 4)))
            return {0, 0.0f, false};
        const int pixel = static_cast<int>(x);
        return {pixel, x - static_cast<float>(pixel), true};
    }
    bool Inside(float row, float col) const
    {
        return row >= 3.0f && col >= 3.0f && row <= static_cast<float>(m_level->rows - 4) &&
               col <= static_cast<float>(m_level->cols - 4);
    }
    const float* At(int r, int c) const
    {
        return m_value.data() + static_cast<std::size_t>(r - m_top) * m_width + (c - m_left);
    }
    static float Bilinear(float v00, float v01, float v10, float v11, float fr, float fc)
    {
        const float top = v00 + fc * (v01 - v00);
        const float bottom = v10 + fc * (v11 - v10);
        return top + fr * (bottom - top);
    }
#if defined(__SSE2__)
    static __m128 BilinearFour(__m128 v00, __m128 v01, __m128 v10, __m128 v11, __m128 fr, __m128 fc)
    {
        const __m128 top = _mm_add_ps(v00, _mm_mul_ps(fc, _mm_sub_ps(v01, v00)));
        const __m128 bottom = _mm_add_ps(v10, _mm_mul_ps(fc, _mm_sub_ps(v11, v10)));
        return _mm_add_ps(top, _mm_mul_ps(fr, _mm_sub_ps(bottom, top)));
    }
#endif
    void Build(int top, int bottom, int left, int right);

    const GrayScan* m_level = nullptr;
    WindowSignal m_signal = WindowSignal::SecondDifferences;
    int m_top = 0, m_left = 0, m_height = 0, m_width = 0;
    std::vector<float> m_value;
    // Rows of the building: three of the smoothed-across signal, one of the signal.
    std::vector<float> m_across, m_lap;
};
