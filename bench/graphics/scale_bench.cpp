// scaleImage from the usual script resolutions to the device screen.
#include <benchmark/benchmark.h>

#include <random>

#include "graphics/image_import.h"

namespace {

// Fills a source of the argument size with random pixels once, then repeatedly scales it into one
// 424 x 318 destination, reusing the same ScaleWork throughout.
void BM_ScaleImage(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), dw = 424, dh = 318;
    ArgbImage src, dst;
    src.create(sw, sh);
    dst.create(dw, dh);
    std::mt19937 rng(1);
    for (int i = 0; i < sw * sh; i++) src.pixels()[i] = uint32_t(rng());
    ScaleWork work;
    for (auto _ : state) {
        scaleImage(work, src.view(), dst.pixels(), dw, dh);
        benchmark::DoNotOptimize(dst.pixels()[0]);
    }
    // Items are destination pixels, 424 * 318 = 134832 per iteration whatever the source size.
    state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
}
BENCHMARK(BM_ScaleImage)->Args({640, 480})->Args({320, 240})->Args({800, 600})->Args({1280, 960});

}  // namespace
