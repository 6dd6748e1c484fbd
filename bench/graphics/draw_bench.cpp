// The save-thumbnail capture step by step (the display's working-format copy,
// the reduction to 160 x 120, the BMP encoding, the atomic write) and blt's
// scaled copy over the whole device screen.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/draw_bmp.h"
#include "graphics/draw_pixels.h"
#include "graphics/image_import.h"
#include "platform/platform.h"

namespace {

constexpr int SW = 424, SH = 318;

// The fixed seed gives the same pixels in every run, so timings of different runs cover the same
// data.
void randomSurface(OwnedSurface16& s, int w, int h, uint32_t seed) {
    s.create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) s.row(y)[x] = uint16_t(rng());
}

void BM_CaptureWorkingCopy(benchmark::State& state) {
    OwnedSurface16 screen;
    randomSurface(screen, SW, SH, 1);
    // Kept outside the loop, so each iteration converts into the same image object.
    ArgbImage working;
    for (auto _ : state) {
        workingCopyOf(screen, working);
        benchmark::DoNotOptimize(working.pixels()[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_CaptureWorkingCopy);

void BM_CaptureReduce(benchmark::State& state) {
    OwnedSurface16 screen;
    randomSurface(screen, SW, SH, 2);
    ArgbImage working, shot;
    // Done once before the loop, so that only the reduction is timed.
    workingCopyOf(screen, working);
    shot.create(160, 120);
    ScaleWork work;
    for (auto _ : state) {
        // Both sides shrink by the same factor, 424 / 160 = 318 / 120 = 2.65, so about 7 source
        // pixels stand behind each result pixel. The item count below is in result pixels.
        scaleImage(work, working.view(), shot.pixels(), 160, 120);
        benchmark::DoNotOptimize(shot.pixels()[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 160 * 120);
}
BENCHMARK(BM_CaptureReduce);

void BM_ScreenshotEncodeBmp(benchmark::State& state) {
    ArgbImage shot;
    shot.create(160, 120);
    std::mt19937 rng(3);
    for (int i = 0; i < 160 * 120; i++) shot.pixels()[i] = uint32_t(rng());
    for (auto _ : state) {
        // A new vector is made each time, so its allocation is part of the measured cost.
        std::vector<uint8_t> file = encodeBmp24(shot.view());
        benchmark::DoNotOptimize(file.data());
    }
    // 54 bytes of BMP headers and 57600 of pixels, 57654 in all. A row is 480 bytes, already a
    // multiple of 4, so there is no row padding to add.
    state.SetBytesProcessed(int64_t(state.iterations()) * (54 + 160 * 120 * 3));
}
BENCHMARK(BM_ScreenshotEncodeBmp);

// Temporary file, flush to disk, rename: the time is mostly the file system's.
void BM_ScreenshotAtomicWrite(benchmark::State& state) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/korvane-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ArgbImage shot;
    shot.create(160, 120);
    const std::vector<uint8_t> file = encodeBmp24(shot.view());
    const std::string path = std::string(dir) + "/shot.bmp";
    // The path stays the same, so every write after the first successful one replaces an existing
    // file.
    for (auto _ : state) benchmark::DoNotOptimize(platformWriteFileAtomic(path.c_str(), file.data(), file.size()));
    // The file goes first, since rmdir removes only an empty directory.
    unlink(path.c_str());
    rmdir(dir);
}
// Waiting for the disk uses hardly any CPU time, so wall-clock time decides the measurement.
BENCHMARK(BM_ScreenshotAtomicWrite)->UseRealTime();

// blt of a half-size sheet enlarged over the whole screen; range(0) 1 mirrors it.
void BM_BltScaledFullScreen(benchmark::State& state) {
    OwnedSurface16 sheet, dest;
    randomSurface(sheet, SW / 2, SH / 2, 4);
    dest.create(SW, SH);
    std::vector<int32_t> columns;
    const bool mirrored = state.range(0) != 0;
    for (auto _ : state) {
        // Mirroring starts at the right edge with a negative width, so both branches cover the
        // same 424 columns.
        if (mirrored)
            scaleSheetRect(sheet, dest, SW, 0, -SW, SH, 0, 0, SW / 2, SH / 2, columns);
        else
            scaleSheetRect(sheet, dest, 0, 0, SW, SH, 0, 0, SW / 2, SH / 2, columns);
        benchmark::DoNotOptimize(dest.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_BltScaledFullScreen)->Arg(0)->Arg(1);

}  // namespace
