// Gaussian smoothing and pyramid steps on a scan-sized float colour image.

#include <benchmark/benchmark.h>

#include "ImageFun.h"

namespace {

// Three bands of 3000 by 4000 values, built once per benchmark outside the timed loop, so that
// every pass filters the same input.
ZMR::CImage<float> ScanSizedImage()
{
    ZMR::CImage<float> im(3000, 4000, 3);
    for (int i = 0; i < im.m_nData; ++i)
        im[i] = static_cast<float>((i * 7919) % 256);
    return im;
}

void BM_GaussianBlur3000x4000Rgb(benchmark::State& state)
{
    const ZMR::CImage<float> in = ScanSizedImage();
    ZMR::CImage<float> out;
    // Benchmark arguments are integers, so the argument is ten times sigma: Arg(20) gives a sigma
    // of 2.0.
    const float sigma = static_cast<float>(state.range(0)) / 10;
    for (auto _ : state) {
        ConvolveGaussian(out, in, sigma);
        // Marks the output's data as used, so that the compiler cannot drop the filtering as dead
        // work.
        benchmark::DoNotOptimize(out.m_pData);
    }
    // The bytes are counted over the input, at in.m_nData floats per pass, for each pass that ran.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.m_nData * sizeof(float));
}
// sigma 1.0 (7 taps) and 2.0 (13 taps).
BENCHMARK(BM_GaussianBlur3000x4000Rgb)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_DownSample3000x4000Rgb(benchmark::State& state)
{
    const ZMR::CImage<float> in = ScanSizedImage();
    ZMR::CImage<float> out;
    for (auto _ : state) {
        DownSample2_3x3(out, in);
        benchmark::DoNotOptimize(out.m_pData);
    }
}
BENCHMARK(BM_DownSample3000x4000Rgb)->Unit(benchmark::kMillisecond);

void BM_UpSample1500x2000Rgb(benchmark::State& state)
{
    ZMR::CImage<float> in;
    // The smaller input comes from the downsampling step timed above and is made once, before the
    // loop.
    DownSample2_3x3(in, ScanSizedImage());
    ZMR::CImage<float> out;
    for (auto _ : state) {
        UpSample2_Bilinear(out, in);
        benchmark::DoNotOptimize(out.m_pData);
    }
}
BENCHMARK(BM_UpSample1500x2000Rgb)->Unit(benchmark::kMillisecond);

}  // namespace
