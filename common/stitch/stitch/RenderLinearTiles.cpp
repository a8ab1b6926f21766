/*
 * Gives the tent-weighted linear blend of the whole-picture form, but holds float sums and weights
 * only for the squares of the picture that some scan still has to reach. CTileSchedule works out,
 * per scan, which squares open and which close. RenderLinearInTiles opens squares before a scan is
 * warped and adds the scan's strips into every square they cross. It then writes the closed
 * squares into the byte picture and recycles their buffers. On more than one thread, the next
 * rendered scan is read on the side while the current one is warped.
 */
#include <algorithm>
#include <cstdio>
#include <deque>
#include <future>
#include <vector>

#include "ArrayConvert.h"
#include "Camera.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "ImageFile.h"
#include "LogTime.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "RenderLevel.h"

namespace {

// Scans read ahead of the one warped, at most. Each holds its pixels as floats
// meanwhile: with more ahead, a row of large strips peaks well above what the rest of
// the stitch needs, for little time saved.
constexpr int kMostReadAhead = 1;

// Sums and weights of one square of the picture, from the first scan that reaches it
// until the last one has been added.
struct LinearTile {
    // Top-left pixel of the square in the picture, and its size, clipped at the picture's bottom
    // and right edges.
    int row0 = 0, col0 = 0, rows = 0, cols = 0;
    ZMR::CImage<float> sum, weight;
};

// The squares of the picture and, for each scan, those it opens (first to reach them)
// and those it closes (last to reach them). A block marks every square it overlaps.
class CTileSchedule {
public:
    // Tile counts round up: a height of 1000 with squares of 256 gives 4 tile rows, the last one
    // 232 rows tall.
    CTileSchedule(int height, int width, int tileSize, const std::vector<std::vector<CZMRArray<int>>>& blocks,
                  const std::vector<bool>& rendered)
        : m_size(tileSize),
          m_tileRows((height + tileSize - 1) / tileSize),
          m_tileCols((width + tileSize - 1) / tileSize),
          m_tiles(static_cast<std::size_t>(m_tileRows) * m_tileCols),
          m_opens(blocks.size()),
          m_closes(blocks.size())
    {
        const int n = static_cast<int>(blocks.size());
        // first starts past the last index and last at -1. A square that no rendered scan reaches
        // keeps last at -1 and is never opened or closed, so its pixels of out and mask stay as
        // Create left them.
        std::vector<int> first(m_tiles.size(), n), last(m_tiles.size(), -1);
        for (int i = 0; i < n; ++i) {
            if (!rendered[i])
                continue;
            for (const CZMRArray<int>& block : blocks[i])
                ForTiles(block, [&](int t) {
                    first[t] = std::min(first[t], i);
                    last[t] = std::max(last[t], i);
                });
        }
        for (int t = 0; t < static_cast<int>(m_tiles.size()); ++t) {
            LinearTile& tile = m_tiles[t];
            tile.row0 = t / m_tileCols * m_size;
            tile.col0 = t % m_tileCols * m_size;
            tile.rows = std::min(m_size, height - tile.row0);
            tile.cols = std::min(m_size, width - tile.col0);
            if (last[t] >= 0) {
                m_opens[first[t]].push_back(t);
                m_closes[last[t]].push_back(t);
            }
        }
    }

    // Calls visit(tile index) for the tiles the block [row0, col0, row1, col1] overlaps.
    template <class Visit>
    void ForTiles(const CZMRArray<int>& block, Visit visit) const
    {
        // Block corners are inclusive and clamped to the tile grid. With squares of 256, a block
        // [100, 300, 600, 700] visits tile rows 0 to 2 and tile columns 1 to 2.
        const int r0 = std::max(0, block[0]) / m_size, c0 = std::max(0, block[1]) / m_size;
        const int r1 = std::min(m_tileRows * m_size - 1, block[2]) / m_size;
        const int c1 = std::min(m_tileCols * m_size - 1, block[3]) / m_size;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                visit(r * m_tileCols + c);
    }

    LinearTile& Tile(int t) { return m_tiles[t]; }
    const std::vector<int>& Opens(int image) const { return m_opens[image]; }
    const std::vector<int>& Closes(int image) const { return m_closes[image]; }

private:
    int m_size, m_tileRows, m_tileCols;
    std::vector<LinearTile> m_tiles;
    std::vector<std::vector<int>> m_opens, m_closes;
};

// Sums divided by the weights into the picture, as the whole-picture blend divides
// and converts them; covered where a weight is positive.
void FinishTile(const LinearTile& tile, ZMR::CImage<unsigned char>& out, ZMR::CImage<unsigned char>& mask)
{
    const int bands = out.nBands(), width = out.nCols();
    for (int r = 0; r < tile.rows; ++r) {
        // Tile buffers are packed at the tile's own width, while out and mask are indexed at the
        // picture's width from the tile's corner.
        const float* sum = tile.sum.m_pData + static_cast<std::size_t>(r) * tile.cols * bands;
        const float* weight = tile.weight.m_pData + static_cast<std::size_t>(r) * tile.cols;
        const std::size_t first = static_cast<std::size_t>(tile.row0 + r) * width + tile.col0;
        unsigned char* o = out.m_pData + first * bands;
        unsigned char* m = mask.m_pData + first;
        for (int c = 0; c < tile.cols; ++c) {
            const float w = weight[c];
            const double divisor = static_cast<double>(w) + 0.000001;
            for (int k = 0; k < bands; ++k, ++sum, ++o)
                *o = marray_detail::ConvertElement<unsigned char, float>(static_cast<float>(*sum / divisor));
            // Every pixel of the square has its mask written, 0 where no weight arrived.
            m[c] = w > 0 ? 1 : 0;
        }
    }
}

}  // namespace

void CRender::RenderLinearInTiles(ZMR::CImage<unsigned char>& out, ZMR::CImage<unsigned char>& mask,
                                  const std::vector<std::vector<CZMRArray<int>>>& blocks,
                                  const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                                  std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                                  CPanoramaStatus& status, int tileSize)
{
    logTime(false);
    EngineLogf("RenderLinearInTiles\n");
    std::vector<CCamera> levelCameras = cameras;
    const int height = m_params.Geti("height"), width = m_params.Geti("width");
    const int bands = RenderBandCount(images, m_usedImages);
    out.Create(height, width, bands);
    mask.Create(height, width, 1);
    const int n = static_cast<int>(images.size());
    std::vector<bool> rendered(n);
    for (int i = 0; i < n; ++i)
        rendered[i] = IsUsed(i) && !blocks[i].empty();
    // A tile size below 1 is taken as 1, so the grid divisions never divide by zero.
    CTileSchedule schedule(height, width, std::max(1, tileSize), blocks, rendered);
    // Closed tiles hand their buffers to the next ones opened: no fresh pages to fault in.
    std::vector<LinearTile> spare;

    // On more than one thread the next scan is read while one is warped.
    const int ahead = std::min(EngineThreads() - 1, kMostReadAhead);
    // Pending side reads in index order, each with the scan index it loads. lastRead is the
    // highest index a read has been started for.
    std::deque<std::pair<int, std::future<void>>> reading;
    int lastRead = -1;
    const auto readAfter = [&](int i) {
        // Starts reads for the rendered scans after i until ahead of them are pending. On one
        // thread ahead is 0, nothing is started, and LoadRenderLevel reads each scan itself.
        for (lastRead = std::max(lastRead, i); static_cast<int>(reading.size()) < ahead;) {
            do
                ++lastRead;
            while (lastRead < n && !rendered[lastRead]);
            if (lastRead >= n)
                return;
            // index is captured by value because lastRead moves on before the read runs.
            reading.emplace_back(lastRead, StartAside([&images, &scaleRatios, index = lastRead] {
                                     const CEngineThreadsScope serial(1);
                                     ReadRenderLevel(images[index], scaleRatios[index]);
                                 }));
        }
    };
    for (int i = 0; i < n; ++i) {
        if (!rendered[i])
            continue;
        // The scan's side read must end before LoadRenderLevel touches the same image; get() also
        // rethrows any exception the read raised.
        if (!reading.empty() && reading.front().first == i) {
            if (reading.front().second.valid())
                reading.front().second.get();
            reading.pop_front();
        }
        if (status.IsCanceled())
            return;
        // Called only after scan i's own read has been collected, so the next scan reads while i
        // is warped.
        readAfter(i);
        logTime(false);
        EngineLogf(" Image %d\n", i);
        status.Update(eStageRenderImage, i + 1, n);
        const std::vector<int>& opens = schedule.Opens(i);
        for (int t : opens) {
            LinearTile& tile = schedule.Tile(t);
            // A spare buffer pair is reused when one exists. CreateForOverwrite then sizes it for
            // this square, and the parallel fill below zeroes every opened square.
            if (!spare.empty()) {
                tile.sum = std::move(spare.back().sum);
                tile.weight = std::move(spare.back().weight);
                spare.pop_back();
            }
            tile.sum.CreateForOverwrite(tile.rows, tile.cols, bands);
            tile.weight.CreateForOverwrite(tile.rows, tile.cols, 1);
        }
        ParallelFor(static_cast<int>(opens.size()), [&](int k) {
            LinearTile& tile = schedule.Tile(opens[k]);
            std::fill_n(tile.sum.m_pData, tile.sum.m_nData, 0.0f);
            std::fill_n(tile.weight.m_pData, tile.weight.m_nData, 0.0f);
        });

        // When the scan's bands do not fit, its squares are still opened and closed on schedule,
        // holding only what other scans add.
        if (LoadRenderLevel(images[i], levelCameras[i], scaleRatios[i], bands)) {
            const ZMR::CImage<float>& pixels = images[i].m_image;
            for (const CZMRArray<int>& block : blocks[i]) {
                const int stripRows = RenderStripRows(renderCam, levelCameras[i], block);
                ForEachStripInParallel(block, stripRows, [&](const CZMRArray<int>& strip, ZMR::CImage<float>& coords) {
                    RenderCoordinates(coords, renderCam, levelCameras[i], strip);
                    schedule.ForTiles(strip, [&](int t) {
                        LinearTile& tile = schedule.Tile(t);
                        // Offsets are relative to the square's corner and are negative when the
                        // strip starts above or left of it.
                        AddTentWeightedSamples(tile.sum, tile.weight, coords, pixels, strip[0] - tile.row0,
                                               strip[1] - tile.col0);
                    });
                });
            }
            images[i].m_image.Clear();
        }

        // These squares close after this scan's samples because it is the last to reach them. They
        // cover disjoint pixels of out and mask, so they finish in parallel.
        const std::vector<int>& closes = schedule.Closes(i);
        ParallelFor(static_cast<int>(closes.size()),
                    [&](int k) { FinishTile(schedule.Tile(closes[k]), out, mask); });
        // The buffers move to spare; the square keeps its position but holds no pixels afterwards.
        for (int t : closes) {
            LinearTile& tile = schedule.Tile(t);
            spare.push_back(LinearTile{});
            spare.back().sum = std::move(tile.sum);
            spare.back().weight = std::move(tile.weight);
        }
    }
}
