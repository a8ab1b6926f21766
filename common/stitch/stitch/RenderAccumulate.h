#pragma once
// Samplers that add straight into a running weighted sum, for renders that work
// through a block a strip of rows at a time: the same sums as sampling the whole
// block into images of its own and adding those, without the block-sized images.

#include <algorithm>

#include "Array.h"
#include "BilinearSample.h"
#include "EngineThreads.h"
#include "Image.h"

// Calls strip(part) for the rows of block [row0, col0, row1, col1], a few at a time.
template <class Strip>
void ForEachStrip(const CZMRArray<int>& block, int stripRows, Strip strip)
{
    CZMRArray<int> part(4);
    part[1] = block[1];
    part[3] = block[3];
    for (int row = block[0]; row <= block[2]; row += stripRows) {
        part[0] = row;
        part[2] = std::min(block[2], row + stripRows - 1);
        strip(part);
    }
}

// The same strips on every thread of the run: strip(part, coords) with a coordinate
// buffer of the calling thread's own. Strips share no output row, so a strip that
// writes only its own rows gives the same sums whatever the thread count.
template <class Strip>
void ForEachStripInParallel(const CZMRArray<int>& block, int stripRows, Strip strip)
{
    const int strips = (block[2] - block[0] + stripRows) / stripRows;
    if (strips < 1)
        return;
    // A few tasks a thread, each with one buffer for all its strips.
    const int tasks = std::min(strips, 4 * EngineThreads());
    ParallelFor(tasks, [&](int task) {
        ZMR::CImage<float> coords;
        CZMRArray<int> part(4);
        part[1] = block[1];
        part[3] = block[3];
        const int first = static_cast<int>(static_cast<long long>(strips) * task / tasks);
        const int end = static_cast<int>(static_cast<long long>(strips) * (task + 1) / tasks);
        for (int s = first; s < end; ++s) {
            part[0] = block[0] + s * stripRows;
            part[2] = std::min(block[2], part[0] + stripRows - 1);
            strip(part, coords);
        }
    });
}

// Rows of a strip: a few hundred kilobytes of coordinates stay in the cache.
constexpr int kRenderStripRows = 32;

class CCamera;
// Rows of the strips in which to compute the coordinates of a block for the pair.
int RenderStripRows(const CCamera& target, const CCamera& source, const CZMRArray<int>& block);

// sum += sample times the source's tent weight, weightSum += that weight, with the
// coordinate pixel (0, 0) at (row0, col0).
void AddTentWeightedSamples(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, const ZMR::CImage<float>& coords,
                            const ZMR::CImage<float>& source, int row0, int col0);

// sum += band sample times weight sample, weightSum += weight sample; band and
// weight are sampled alike (same grid).
void AddBandWeightedSamples(ZMR::CImage<float>& sum, ZMR::CImage<float>& weightSum, const ZMR::CImage<float>& coords,
                            const render_detail::SourceRows& band, const render_detail::SourceRows& weight, int row0,
                            int col0);

// First and last source row that bilinear samples at coords read in a source of
// rows x cols; false when no coordinate falls inside.
bool BilinearRowRange(const ZMR::CImage<float>& coords, int rows, int cols, int& first, int& last);
