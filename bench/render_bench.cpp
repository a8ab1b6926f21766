// The renderer's hot loops and memory peaks: render coordinates for a
// 20-megapixel output, and blending four 5-megapixel scans into a picture of about
// 15 megapixels. Peak memory of one blending: run it alone under /usr/bin/time -v,
//   /usr/bin/time -v ./build/bench/render_bench --benchmark_filter=Blend/linear

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Camera.h"
#include "ImageFile.h"
#include "JpegFile.h"
#include "PanoramaStatus.h"
#include "Parameter.h"
#include "Render.h"

namespace {

// 5472 x 3648: 19.96 megapixels.
const int kOutputRows = 3648, kOutputCols = 5472;

// Entries 2 and 3 hold the last output row and column, 3647 and 5471; entries 0 and 1 are left as
// the array constructs them.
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
    // The focal length works out to 1.2071 × 6000 = 7242.6, and the centre (2999.5, 1999.5) is
    // (6000 − 1) / 2, (4000 − 1) / 2.
    scan.Create("rotation", 1.2071f * 6000, 2999.5f, 1999.5f, 6000);
    scan.SetParam("ry", 0.1f);
    scan.SetParam("rz", 0.02f);
    // UpdateParams comes after the SetParam calls, the same order FourScans uses for its cameras.
    scan.UpdateParams();
    return scan;
}

// Each iteration fills coords for the whole 3648 × 5472 block, so one item is one output pixel.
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
    // Casting to int64_t before the multiplication matters: 19,961,856 pixels per iteration would
    // overflow int after about 107 iterations.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kOutputRows * kOutputCols);
}
BENCHMARK_CAPTURE(RenderCoordinates20MP, rectilinear, "rectilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCoordinates20MP, spherical, "spherical")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCoordinates20MP, fisheye, "fisheye")->Unit(benchmark::kMillisecond);


// Four 2000 x 2500 colour scans of one page in a 2 x 2 grid with a fifth of
// overlap: a 3600 x 4500 picture. Written once as JPEG files.
struct FourScans {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "render_bench_scans";
    std::vector<std::string> paths;
    std::vector<CCamera> cameras;
    CZMRArray<int> size;

    // Each scan is placed at column offset (k % 2) × 2000 and row offset (k / 2) × 1600 on the
    // page. That makes 500 of 2500 columns and 400 of 2000 rows shared, and a page 3600 × 4500 in
    // all.
    FourScans()
    {
        std::filesystem::create_directories(dir);
        const int rows = 2000, cols = 2500;
        for (int k = 0; k < 4; ++k) {
            const float dx = (k % 2) * 2000.0f, dy = (k / 2) * 1600.0f;
            const std::string path = (dir / ("scan" + std::to_string(k) + ".jpg")).string();
            // A JPEG left by an earlier run is reused as it is, so only the first run pays for
            // drawing and encoding.
            if (!std::filesystem::exists(path)) {
                ZMR::CImage<unsigned char> pixels(rows, cols, 3);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        for (int b = 0; b < 3; ++b) {
                            const double y = r + dy, x = c + dx;
                            // The pattern depends only on page coordinates, so overlaps agree
                            // except for the per-scan 10 × k brightness step. Values stay within
                            // 60 to 210.
                            pixels(r, c, b) = static_cast<unsigned char>(
                                120 + 60 * std::sin(x / 97 + b) * std::cos(y / 131) + 10 * k);
                        }
                WriteJPEG(pixels, path, 95);
            }
            CCamera camera;
            // Every pass gives size the same 2000 × 2500 × 3, which Blend then gives to each
            // image.
            size.Create(3);
            size[0] = rows, size[1] = cols, size[2] = 3;
            camera.Create("translation", size);
            const float f = camera.GetParam("f");
            // The translation is divided by the camera's own focal length f.
            camera.SetParam("tx", -dx / f);
            camera.SetParam("ty", -dy / f);
            camera.UpdateParams();
            cameras.push_back(camera);
            paths.push_back(path);
        }
    }
};

void Blend(benchmark::State& state, const char* blending, bool minimiseMemory)
{
    // Static, so the scans and cameras are built once per process and shared by all three Blend
    // runs.
    static const FourScans scans;
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    CZMRArray<int> used(4);
    used = 1;
    ZMR::CImage<unsigned char> out;
    for (auto _ : state) {
        // Loading images and setting up the renderer stay untimed; only Render counts.
        state.PauseTiming();
        std::vector<CImageFile<float>> images(4);
        for (int k = 0; k < 4; ++k) {
            images[k].Create(scans.paths[k]);
            images[k].m_sizes[0] = scans.size;  // known, as the matcher leaves it
        }
        CParameter params;
        params.Set("blending", blending);
        params.Set("minimiseMemory", minimiseMemory);
        params.Set("resultsDir", (scans.dir / "").string());
        params.Set("writeToFile", false);
        CRender render;
        render.Create(params);
        CCamera renderCam;
        state.ResumeTiming();
        render.Render(out, renderCam, images, scans.cameras, used, false, status);
        benchmark::DoNotOptimize(out.m_pData);
    }
    // Taken from the last output, this should be about 16.2 for the 3600 × 4500 page.
    state.counters["megapixels"] = out.nRows() * static_cast<double>(out.nCols()) / 1e6;
}
// One iteration each, so that a run measured alone gives the peak memory of a single blending.
BENCHMARK_CAPTURE(Blend, linear, "linear", false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(Blend, multiband_blocks, "multiband", true)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(Blend, multiband_whole, "multiband", false)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
