// The renderer's hot loops: render coordinates for a 20-megapixel output.
// Peak memory of the blending benchmarks: run one with /usr/bin/time -v, e.g.
//   /usr/bin/time -v ./build/bench/render_bench --benchmark_filter=Linear

#include <benchmark/benchmark.h>

#include <cmath>

#include "Camera.h"
#include "Render.h"

namespace {

// 5472 x 3648: 19.96 megapixels.
const int kOutputRows = 3648, kOutputCols = 5472;

CZMRArray<int> WholeOutput()
{
    CZMRArray<int> block(4);
    block[2] = kOutputRows - 1;
    block[3] = kOutputCols - 1;
    return block;
}

CCamera ScanCamera()
{
    CCamera scan;
    scan.Create("rotation", 1.2071f * 6000, 2999.5f, 1999.5f, 6000);
    scan.SetParam("ry", 0.1f);
    scan.SetParam("rz", 0.02f);
    scan.UpdateParams();
    return scan;
}

void RenderCoordinates20MP(benchmark::State& state, const char* projection)
{
    CCamera view;
    view.Create(projection, 4000, kOutputCols / 2.0f, kOutputRows / 2.0f, 6000);
    const CCamera scan = ScanCamera();
    const CZMRArray<int> block = WholeOutput();
    CRender render;
    ZMR::CImage<float> coords;
    for (auto _ : state) {
        render.RenderCoordinates(coords, view, scan, block);
        benchmark::DoNotOptimize(coords.m_pData);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kOutputRows * kOutputCols);
}
BENCHMARK_CAPTURE(RenderCoordinates20MP, rectilinear, "rectilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCoordinates20MP, spherical, "spherical")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCoordinates20MP, fisheye, "fisheye")->Unit(benchmark::kMillisecond);

}  // namespace
