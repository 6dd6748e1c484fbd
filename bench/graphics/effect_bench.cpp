// One full-screen frame of the transitions on the 424 x 318 device screen,
// against pixman blending the same two surfaces with a constant mask (the
// crossfade, and the masked kinds' reference) and against copying the rows
// the stripe and scroll kinds change.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/effect_frame.h"

#ifdef KORVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int SW = 424, SH = 318;

struct Screens {
    Screens() {
        for (auto* s : {&composite, &source, &target, &mask}) s->create(SW, SH);
        for (int y = 0; y < SH; y++)
            for (int x = 0; x < SW; x++) {
                source.row(y)[x] = uint16_t((x * 31 + y * 17) * 2654435761u >> 16);
                target.row(y)[x] = uint16_t((x * 7 + y * 131) * 2246822519u >> 16);
                mask.row(y)[x] = uint16_t((x + y) & 31);  // a diagonal wipe
            }
    }
    EffectSurfaces surfaces() { return {composite, source, target}; }
    OwnedSurface16 composite, source, target, mask;
};

void frame(benchmark::State& state, int kind, int elapsed, bool with_mask) {
    Screens s;
    EffectFrame f;
    f.kind = kind;
    f.elapsed = elapsed;
    f.duration = 1000;
    f.scale_num = 424;
    f.scale_den = 640;
    f.clip = {0, 0, SW, SH};
    const Surface16 mask = s.mask;
    f.mask = with_mask ? &mask : nullptr;
    for (auto _ : state) {
        drawEffectFrame(s.surfaces(), f);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}

void BM_Crossfade(benchmark::State& state) { frame(state, EFFECT_CROSSFADE, 500, false); }
void BM_MaskFade(benchmark::State& state) { frame(state, EFFECT_MASK_FADE, 500, true); }
void BM_MaskCrossfade(benchmark::State& state) { frame(state, EFFECT_MASK_CROSSFADE, 500, true); }
// Mosaic out starts with 5-pixel blocks, the smallest; mosaic in with 160.
void BM_MosaicOutSmallBlocks(benchmark::State& state) { frame(state, EFFECT_MOSAIC_OUT, 0, false); }
void BM_MosaicInLargeBlocks(benchmark::State& state) { frame(state, EFFECT_MOSAIC_IN, 0, false); }
// Half way: the stripes hold half the screen; the scroll copies all of it.
void BM_ShutterLeft(benchmark::State& state) { frame(state, EFFECT_SHUTTER_LEFT, 500, false); }
void BM_ShutterRight(benchmark::State& state) { frame(state, EFFECT_SHUTTER_RIGHT, 500, false); }
void BM_ShutterTop(benchmark::State& state) { frame(state, EFFECT_SHUTTER_TOP, 500, false); }
// Half way the curtain's stripes hold about half the screen, in stripes
// narrowing from 15 pixels to 1.
void BM_CurtainLeft(benchmark::State& state) { frame(state, EFFECT_CURTAIN_LEFT, 500, false); }
void BM_CurtainRight(benchmark::State& state) { frame(state, EFFECT_CURTAIN_RIGHT, 500, false); }
void BM_CurtainTop(benchmark::State& state) { frame(state, EFFECT_CURTAIN_TOP, 500, false); }
void BM_ScrollRight(benchmark::State& state) { frame(state, EFFECT_SCROLL_RIGHT, 500, false); }
void BM_ScrollUp(benchmark::State& state) { frame(state, EFFECT_SCROLL_UP, 500, false); }
BENCHMARK(BM_Crossfade);
BENCHMARK(BM_MaskFade);
BENCHMARK(BM_MaskCrossfade);
BENCHMARK(BM_MosaicOutSmallBlocks);
BENCHMARK(BM_MosaicInLargeBlocks);
BENCHMARK(BM_ShutterLeft);
BENCHMARK(BM_ShutterRight);
BENCHMARK(BM_ShutterTop);
BENCHMARK(BM_CurtainLeft);
BENCHMARK(BM_CurtainRight);
BENCHMARK(BM_CurtainTop);
BENCHMARK(BM_ScrollRight);
BENCHMARK(BM_ScrollUp);

// Copying a fraction of the screen's rows (range: percent of each row).
void BM_MemcpyRows(benchmark::State& state) {
    Screens s;
    const size_t n = size_t(SW) * size_t(state.range(0)) / 100;
    for (auto _ : state) {
        for (int y = 0; y < SH; y++) std::memcpy(s.composite.row(y), s.target.row(y), n * 2);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_MemcpyRows)->Arg(50)->Arg(100);

// Copying as many pixels of each row as the half-way frame of a column kind
// changes (range: the kind), in one run per row: the least a frame of that
// kind could cost.
void BM_MemcpyChangedArea(benchmark::State& state) {
    Screens s;
    EffectFrame f;
    f.kind = int(state.range(0));
    f.elapsed = 500;
    f.duration = 1000;
    f.scale_num = 424;
    f.scale_den = 640;
    f.clip = {0, 0, SW, SH};
    for (int y = 0; y < SH; y++) std::memcpy(s.composite.row(y), s.source.row(y), size_t(SW) * 2);
    drawEffectFrame(s.surfaces(), f);
    size_t n = 0;  // columns whose pixel became the target's
    for (int x = 0; x < SW; x++) n += s.composite.row(0)[x] != s.source.row(0)[x];
    for (auto _ : state) {
        for (int y = 0; y < SH; y++) std::memcpy(s.source.row(y), s.target.row(y), n * 2);
        benchmark::DoNotOptimize(s.source.pixels[0]);
    }
    state.counters["pixels_per_row"] = double(n);
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_MemcpyChangedArea)
    ->Arg(EFFECT_SHUTTER_LEFT)
    ->Arg(EFFECT_SHUTTER_RIGHT)
    ->Arg(EFFECT_CURTAIN_LEFT)
    ->Arg(EFFECT_CURTAIN_RIGHT);

#ifdef KORVANE_HAVE_PIXMAN

pixman_image_t* wrap565(const Surface16& s) {
    return pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(s.pixels), s.pitch * 2);
}

// The old screen copied, then the new one over it through a constant half mask.
void BM_PixmanCrossfade(benchmark::State& state) {
    Screens s;
    pixman_image_t* dest = wrap565(s.composite);
    pixman_image_t* from = wrap565(s.source);
    pixman_image_t* to = wrap565(s.target);
    pixman_color_t half = {0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    const bool copy_first = state.range(0) != 0;
    for (auto _ : state) {
        if (copy_first) pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, dest, 0, 0, 0, 0, 0, 0, SW, SH);
        pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, SW, SH);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
    for (pixman_image_t* i : {dest, from, to, mask}) pixman_image_unref(i);
}
// 1: with the copy of the old screen (the same result as one crossfade
// frame); 0: the masked blend alone.
BENCHMARK(BM_PixmanCrossfade)->Arg(1)->Arg(0);

#endif

}  // namespace
