// Point transfer between two cameras: once per observation per bundle adjustment
// iteration, and once per output pixel when rendering through a wide projection.

#include <benchmark/benchmark.h>

#include "Camera.h"
#include "CameraTransfer.h"

namespace {

CCamera Posed(const char* type, float f, float ry)
{
    CCamera camera;
    camera.Create(type, f, 799.5f, 599.5f, 1600);
    camera.SetParam("ry", ry);
    camera.UpdateParams();
    return camera;
}

CMatrix<float> Grid(int n)
{
    CMatrix<float> points(2, n);
    for (int i = 0; i < n; ++i) {
        points(0, i) = static_cast<float>(i % 1600);
        points(1, i) = static_cast<float>((i / 1600) % 1200);
    }
    return points;
}

void BM_TransferMatrix(benchmark::State& state, const char* toType)
{
    const CCamera to = Posed(toType, 1500, 0.1f), from = Posed("rotation", 1931, -0.05f);
    const CMatrix<float> points = Grid(static_cast<int>(state.range(0)));
    CMatrix<float> out;
    for (auto _ : state) {
        Transfer(out, to, points, from);
        benchmark::DoNotOptimize(out.m_pData);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_TransferMatrix, rectilinear, "rotation")->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_TransferMatrix, spherical, "spherical")->Arg(1 << 16);

// One observation at a time, as bundle adjustment asks for it.
void BM_TransferPerPoint(benchmark::State& state, const char* toType)
{
    const CCamera to = Posed(toType, 1500, 0.1f), from = Posed("rotation", 1931, -0.05f);
    const CameraTransfer transfer(to, from);
    float point[2] = {0, 0}, moved[2];
    for (auto _ : state) {
        point[0] = point[0] < 1600 ? point[0] + 1 : 0;
        transfer.Apply(moved, point);
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_TransferPerPoint, rectilinear, "rotation");
BENCHMARK_CAPTURE(BM_TransferPerPoint, cylindrical, "cylindrical");

}  // namespace
