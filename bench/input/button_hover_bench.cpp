// Pointer motion over a screen of 200 sprite buttons (two-cell sprites of
// 18 x 12 pixels in a 20 x 10 grid over an opaque background): the hover
// update from the pointer position to the redrawn look on the screen.
//
//   BM_HoverChanges   each motion moves onto another button (two looks redrawn)
//   BM_HoverStays     each motion stays on the same button (nothing redrawn)
//   BM_HoverNowhere   each motion is over no button with none hovered
//
// Instruction counts: the /counted variants run 1000 iterations (2000
// motions) and, under callgrind, collect only inside their timed loop:
//   valgrind --tool=callgrind --collect-atstart=no bench_input
//     --benchmark_filter=BM_HoverChanges/counted
// then divide the total by the motions counter.
#include <benchmark/benchmark.h>

#include <memory>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define COLLECT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define COLLECT_TOGGLE() ((void)0)
#endif

#include "startup/korvane_label.h"

namespace {

constexpr int SW = 424, SH = 318;
constexpr int COLUMNS = 20, ROWS = 10;
constexpr int CELL_W = 18, CELL_H = 12;
constexpr int FIRST_SPRITE = 100;

struct HoverScene {
    HoverScene() : engine(new KorvaneLabel) {
        GraphicsState& g = engine->graphicsState();
        g.createSurfaces(SW, SH);
        screen.create(SW, SH);
        g.screen = screen;
        fill(g.background, SW, SH, 1, 0x4208);
        for (int i = 0; i < COLUMNS * ROWS; i++) {
            SpriteInfo& sp = g.sprites[FIRST_SPRITE + i];
            fill(sp, CELL_W, CELL_H, 2, 0);
            sp.rect.x = int16_t(1 + (i % COLUMNS) * (SW / COLUMNS));
            sp.rect.y = int16_t(4 + (i / COLUMNS) * (SH / ROWS));
            engine->addSpriteButton(SPRITE_BUTTON, FIRST_SPRITE + i, i + 1, 2);
        }
        g.dirty.fillAll(SW, SH);
        g.presentDirty(g.currentRefreshMode(), nullptr, true, false);
    }
    // cells side by side: cell k a colour of its own, opaque with a keyed corner
    static void fill(SpriteInfo& sp, int w, int h, int cells, uint16_t base) {
        sp.cell_count = cells;
        sp.allocateImage(w * cells, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w * cells; x++) {
                sp.image->row(y)[x] = uint16_t(base + (x / w) * 0x7BEF + y);
                sp.alpha[size_t(y) * size_t(w * cells) + size_t(x)] = (x % w < 2 && y < 2) ? 0 : 255;
            }
    }
    IntPoint centre(int button) const {
        const SpriteInfo& sp = engine->graphicsState().sprites[FIRST_SPRITE + button];
        return IntPoint{sp.rect.x + CELL_W / 2, sp.rect.y + CELL_H / 2};
    }

    std::unique_ptr<KorvaneLabel> engine;
    OwnedSurface16 screen;
};

void BM_HoverChanges(benchmark::State& state) {
    HoverScene scene;
    // Two buttons far apart in the list and on the screen.
    const IntPoint a = scene.centre(3), b = scene.centre(196);
    int64_t motions = 0;
    COLLECT_TOGGLE();
    for (auto _ : state) {
        scene.engine->updateHoveredButton(a.x, a.y);
        scene.engine->updateHoveredButton(b.x, b.y);
        motions += 2;
    }
    COLLECT_TOGGLE();
    benchmark::DoNotOptimize(scene.screen.pixels[0]);
    state.counters["motions"] = double(motions);
}
BENCHMARK(BM_HoverChanges);
BENCHMARK(BM_HoverChanges)->Name("BM_HoverChanges/counted")->Iterations(1000);

void BM_HoverStays(benchmark::State& state) {
    HoverScene scene;
    const IntPoint a = scene.centre(3);
    scene.engine->updateHoveredButton(a.x, a.y);
    int64_t motions = 0;
    COLLECT_TOGGLE();
    for (auto _ : state) {
        scene.engine->updateHoveredButton(a.x + 1, a.y);
        scene.engine->updateHoveredButton(a.x - 1, a.y + 1);
        motions += 2;
    }
    COLLECT_TOGGLE();
    state.counters["motions"] = double(motions);
}
BENCHMARK(BM_HoverStays);
BENCHMARK(BM_HoverStays)->Name("BM_HoverStays/counted")->Iterations(1000);

void BM_HoverNowhere(benchmark::State& state) {
    HoverScene scene;
    int64_t motions = 0;
    COLLECT_TOGGLE();
    for (auto _ : state) {
        // Between the rows of the grid: no button holds these points.
        scene.engine->updateHoveredButton(200, 1);
        scene.engine->updateHoveredButton(201, 2);
        motions += 2;
    }
    COLLECT_TOGGLE();
    state.counters["motions"] = double(motions);
}
BENCHMARK(BM_HoverNowhere);
BENCHMARK(BM_HoverNowhere)->Name("BM_HoverNowhere/counted")->Iterations(1000);

}  // namespace
