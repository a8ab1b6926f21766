// Reading a 10-megapixel JPEG scan at the level the matcher asks for (one halving),
// and then the coarser level a small picture's render asks for. Peak resident
// memory of one read: run it alone under /usr/bin/time -v, e.g.
//   /usr/bin/time -v ./build/bench/imagefile_bench --benchmark_filter=MatcherLevel

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "FileIdentity.h"
#include "ImageFile.h"
#include "JpegFile.h"

namespace {

// 3648 x 2736 (10 megapixels), written once.
std::string TenMegapixelScan()
{
    const std::string path = (std::filesystem::temp_directory_path() / "imagefile_bench_scan.jpg").string();
    if (!std::filesystem::exists(path)) {
        ZMR::CImage<unsigned char> pixels(2736, 3648, 3);
        for (int r = 0; r < pixels.nRows(); ++r)
            for (int c = 0; c < pixels.nCols(); ++c)
                for (int b = 0; b < 3; ++b)
                    pixels(r, c, b) = static_cast<unsigned char>(128 + 100 * std::sin(c / 37.0 + b) * std::cos(r / 53.0));
        WriteJPEG(pixels, path, 90);
    }
    return path;
}

// The matcher's level of a fresh entry: minImageDim 1200 halves 2736 rows once.
void BM_MatcherLevel10MP(benchmark::State& state)
{
    const std::string scan = TenMegapixelScan();
    for (auto _ : state) {
        CImageFile<float> entry;
        entry.Create(scan);
        entry.GetMinSize(1200);
        benchmark::DoNotOptimize(entry.m_image.m_pData);
    }
}
BENCHMARK(BM_MatcherLevel10MP)->Unit(benchmark::kMillisecond);

// The matcher's level, then a render level two halvings further down.
void BM_MatcherThenRenderLevel10MP(benchmark::State& state)
{
    const std::string scan = TenMegapixelScan();
    for (auto _ : state) {
        CImageFile<float> entry;
        entry.Create(scan);
        entry.GetMinSize(1200);
        entry.GetMinSize(300);
        benchmark::DoNotOptimize(entry.m_image.m_pData);
    }
}
BENCHMARK(BM_MatcherThenRenderLevel10MP)->Unit(benchmark::kMillisecond);

// What a read of a scan adds to check that the file is still the one first read:
// its identity, taken before and after each read. Bytes a second are shown, for
// scans whose files are larger than this one's.
void BM_ScanIdentity10MP(benchmark::State& state)
{
    const std::string scan = TenMegapixelScan();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::optional<FileIdentity> identity = IdentifyFile(scan);
        benchmark::DoNotOptimize(identity);
        bytes += identity ? static_cast<std::int64_t>(identity->size) : 0;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ScanIdentity10MP)->Unit(benchmark::kMillisecond);

}  // namespace
