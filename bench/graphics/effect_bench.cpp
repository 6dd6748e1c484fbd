// One full-screen frame of the transitions on the 424 x 318 device screen,
// against pixman blending the same two surfaces with a constant mask (the
// crossfade, and the masked kinds' reference) and against copying the rows
// the stripe and scroll kinds change. Shutters and curtains also one step
// after the frame before (drawn from the change and whole, against memcpy of
// what the step changes) and whole transitions frame by frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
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

// A frame of a 1 s transition over the whole screen at the device's scale.
EffectFrame screenFrame(int kind, int elapsed) {
    EffectFrame f;
    f.kind = kind;
    f.elapsed = elapsed;
    f.duration = 1000;
    f.scale_num = 424;
    f.scale_den = 640;
    f.clip = {0, 0, SW, SH};
    return f;
}

void frame(benchmark::State& state, int kind, int elapsed, bool with_mask) {
    Screens s;
    EffectFrame f = screenFrame(kind, elapsed);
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

// One frame of a shutter or curtain a step after the frame before, half way
// (range 0: the kind, range 1: the step in ms): drawn from what changed since
// that frame, and drawn whole; then the same step's change copied by memcpy.

// The frames drawn by the benchmarks' loops, not inlined, so that their
// instructions can be counted apart from the setting up.
__attribute__((noinline)) void frameFromChange(Screens& s, const EffectFrame& before, const EffectFrame& now) {
    drawEffectFrameChange(s.surfaces(), before, now);
}
__attribute__((noinline)) void frameWhole(Screens& s, const EffectFrame& now) { drawEffectFrame(s.surfaces(), now); }

void BM_StripeFrameChange(benchmark::State& state) {
    Screens s;
    const EffectFrame before = screenFrame(int(state.range(0)), 500 - int(state.range(1)));
    const EffectFrame now = screenFrame(int(state.range(0)), 500);
    drawEffectFrame(s.surfaces(), before);
    drawEffectFrameChange(s.surfaces(), before, now);
    // Each repetition copies the same pixels again.
    for (auto _ : state) {
        frameFromChange(s, before, now);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}

void BM_StripeFrameWhole(benchmark::State& state) {
    Screens s;
    const EffectFrame before = screenFrame(int(state.range(0)), 500 - int(state.range(1)));
    const EffectFrame now = screenFrame(int(state.range(0)), 500);
    drawEffectFrame(s.surfaces(), before);
    drawEffectFrame(s.surfaces(), now);
    for (auto _ : state) {
        frameWhole(s, now);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}

// The runs of columns (or rows) a step changes: [x, x + w).
struct StepChange {
    bool across = true;
    std::vector<std::pair<int, int>> runs;
    int count = 0;  // columns or rows in all
};

StepChange changeOfStep(int kind, int step) {
    Screens s;
    for (int y = 0; y < SH; y++) std::memcpy(s.composite.row(y), s.source.row(y), size_t(SW) * 2);
    drawEffectFrame(s.surfaces(), screenFrame(kind, 500 - step));
    std::vector<uint16_t> before(s.composite.pixels, s.composite.pixels + size_t(SW) * SH);
    drawEffectFrame(s.surfaces(), screenFrame(kind, 500));
    StepChange c;
    c.across = kind == EFFECT_SHUTTER_LEFT || kind == EFFECT_SHUTTER_RIGHT || kind == EFFECT_CURTAIN_LEFT ||
               kind == EFFECT_CURTAIN_RIGHT;
    const int n = c.across ? SW : SH;
    auto changed = [&](int i) {
        return c.across ? s.composite.row(0)[i] != before[size_t(i)]
                        : s.composite.row(i)[0] != before[size_t(i) * SW];
    };
    for (int i = 0; i < n;) {
        if (!changed(i)) {
            i++;
            continue;
        }
        int j = i + 1;
        while (j < n && changed(j)) j++;
        c.runs.push_back({i, j - i});
        c.count += j - i;
        i = j;
    }
    return c;
}

// The pixels the step changes copied by memcpy: one call per run of columns
// in each row (or per changed row). Not inlined, so its instructions can be
// counted apart.
__attribute__((noinline)) void copyStepColumns(const Screens& s, const StepChange& c) {
    if (c.across) {
        for (int y = 0; y < SH; y++)
            for (const auto& r : c.runs)
                std::memcpy(s.composite.row(y) + r.first, s.target.row(y) + r.first, size_t(r.second) * 2);
    } else {
        for (const auto& r : c.runs)
            for (int y = r.first; y < r.first + r.second; y++)
                std::memcpy(s.composite.row(y), s.target.row(y), size_t(SW) * 2);
    }
}

void BM_MemcpyStepColumns(benchmark::State& state) {
    Screens s;
    const StepChange c = changeOfStep(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        copyStepColumns(s, c);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.counters["runs"] = double(c.runs.size());
    state.counters["changed"] = double(c.count);
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}

// As many pixels as the step changes, copied as one run per row (columns
// kinds) or as whole rows: the least that many pixels could cost.
__attribute__((noinline)) void copyStepArea(const Screens& s, const StepChange& c) {
    if (c.across) {
        for (int y = 0; y < SH; y++) std::memcpy(s.composite.row(y), s.target.row(y), size_t(c.count) * 2);
    } else {
        for (int y = 0; y < c.count; y++) std::memcpy(s.composite.row(y), s.target.row(y), size_t(SW) * 2);
    }
}

void BM_MemcpyStepArea(benchmark::State& state) {
    Screens s;
    const StepChange c = changeOfStep(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        copyStepArea(s, c);
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.counters["changed"] = double(c.count);
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}

// One pixel of each 64-byte line of every row copied (range: pixels between
// them): what any frame costs that changes pixels spread over every line.
void BM_CopyPixelPerLine(benchmark::State& state) {
    Screens s;
    const int gap = int(state.range(0));
    for (auto _ : state) {
        for (int y = 0; y < SH; y++) {
            uint16_t* d = s.composite.row(y);
            const uint16_t* t = s.target.row(y);
            for (int x = 0; x < SW; x += gap) d[x] = t[x];
        }
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_CopyPixelPerLine)->Arg(32)->Arg(10);

// A whole transition of one second at a fixed frame step (range 0: the kind,
// 1: the step in ms, 2: 1 for frames from their changes, 0 for whole
// frames); the time is reported per frame. In most steps of a shutter no
// stripe grows at all (w = 10 t / 1000 grows every 100 ms).
void BM_StripeTransition(benchmark::State& state) {
    Screens s;
    const int kind = int(state.range(0)), step = int(state.range(1));
    const bool from_changes = state.range(2) != 0;
    int frames = 0;
    for (auto _ : state) {
        frames = 0;
        EffectFrame before;
        for (int t = 0; t < 1000; t += step, frames++) {
            const EffectFrame now = screenFrame(kind, t);
            if (from_changes && t > 0)
                frameFromChange(s, before, now);
            else
                frameWhole(s, now);
            before = now;
        }
        benchmark::DoNotOptimize(s.composite.pixels[0]);
    }
    state.counters["frames"] = frames;
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void stripeTransitions(benchmark::internal::Benchmark* b) {
    for (int kind = EFFECT_SHUTTER_LEFT; kind <= EFFECT_CURTAIN_BOTTOM; kind++)
        for (int step : {16, 33})
            for (int from_changes : {1, 0}) b->Args({kind, step, from_changes});
}
BENCHMARK(BM_StripeTransition)->Apply(stripeTransitions);

void stripeSteps(benchmark::internal::Benchmark* b) {
    for (int kind = EFFECT_SHUTTER_LEFT; kind <= EFFECT_CURTAIN_BOTTOM; kind++)
        for (int step : {16, 33}) b->Args({kind, step});
}
BENCHMARK(BM_StripeFrameChange)->Apply(stripeSteps);
BENCHMARK(BM_StripeFrameWhole)->Apply(stripeSteps);
BENCHMARK(BM_MemcpyStepColumns)->Apply(stripeSteps);
BENCHMARK(BM_MemcpyStepArea)->Apply(stripeSteps);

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
