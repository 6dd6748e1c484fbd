// Composition of a full device screen: an opaque background, three keyed
// figures, 32 alpha-blended 128x128 sprites and 4 sprites turned by 30 degrees.
// The same layers are composited with pixman (OVER onto r5g6b5 through an a8
// mask) when it is available, for comparison in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/graphics_state.h"

#ifdef KORVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int SW = 424, SH = 318;
constexpr int SPRITES = 32, TURNED = 4;
constexpr int SIDE = 128;
constexpr int FIGURE_W = 160, FIGURE_H = 300;

// The unsigned multiply wraps at 32 bits and the shift keeps the upper half, so neighbouring
// pixels get unrelated colours that are the same in each run. For x = 1 with y and seed 0, 31 *
// 2654435761 wraps to 683129967, which gives 10423.
uint16_t colourAt(int x, int y, int seed) { return uint16_t((x * 31 + y * 17 + seed * 1237) * 2654435761u >> 16); }

// Gives the sprite one cell and an image, then writes colour and alpha together. Colours go
// through row(), while alpha is indexed as rows of exactly w bytes with no padding between them.
void fillLayer(SpriteInfo& sp, int w, int h, int seed, int alpha_kind) {
    sp.cell_count = 1;
    sp.allocateImage(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            sp.image->row(y)[x] = colourAt(x, y, seed);
            uint8_t a = 255;
            // Clears 8 columns on each side and 4 rows at the top, none at the bottom. A 160 x 300
            // figure keeps 144 x 296 opaque pixels.
            if (alpha_kind == 1) a = (x < 8 || x >= w - 8 || y < 4) ? 0 : 255;  // keyed border
            // In a 128-pixel row x * 2 runs through 128 values of one parity, and the next row has
            // the other parity, so two rows together hold all 256 values.
            if (alpha_kind == 2) a = uint8_t((x * 2 + y + seed * 13) & 255);     // every alpha value
            sp.alpha[size_t(y) * w + x] = a;
        }
}

struct ComposeScene {
    ComposeScene() {
        g.createSurfaces(SW, SH);
        fillLayer(g.background, SW, SH, 1, 0);
        for (int f = 0; f < 3; f++) {
            fillLayer(g.figures[f], FIGURE_W, FIGURE_H, 10 + f, 1);
            // Figures start at 0, 132 and 264. Each overlaps the next by 28 pixels, and the last
            // ends exactly at column 424.
            g.figures[f].rect.x = int16_t(f * 132);
            g.figures[f].rect.y = int16_t(SH - FIGURE_H);
        }
        for (int i = 0; i < SPRITES; i++) {
            SpriteInfo& sp = g.sprites[100 + i];
            fillLayer(sp, SIDE, SIDE, 20 + i, 2);
            // Eight columns by four rows of overlapping sprites. The last one starts at 294, 189
            // and ends at 422, 317, so none is clipped by the screen.
            sp.rect.x = int16_t((i % 8) * 42);
            sp.rect.y = int16_t((i / 8) * 63);
            sp.shown = true;
        }
        for (int i = 0; i < TURNED; i++) {
            SpriteInfo& sp = g.transformed_sprites[i];
            fillLayer(sp, SIDE, SIDE, 60 + i, 2);
            // For these sprites rect.x and rect.y are the centre, not the top left corner; the
            // pixman matrix below relies on the same reading.
            sp.rect.x = int16_t(80 + i * 90);
            sp.rect.y = int16_t(160);
            sp.zoom_x = sp.zoom_y = 100;
            sp.angle = 30;
            sp.shown = true;
            // Called after the image, position, zoom and angle have all been set.
            sp.computeTransform();
        }
    }
    // Pixel-layers: every layer pixel that lands on the screen.
    static double pixelLayers() {
        // 134832 + 144000 + 589824 = 868656. Transparent pixels count too, and both full
        // compositions divide by this same number, so their rates can be compared.
        return double(SW) * SH + 3.0 * FIGURE_W * FIGURE_H + double(SPRITES + TURNED) * SIDE * SIDE;
    }
    GraphicsState g;
};

void BM_ComposeScreen(benchmark::State& state) {
    ComposeScene scene;
    for (auto _ : state) {
        // The background is opaque and as large as the screen, so what the previous iteration left
        // in the composite does not show through.
        scene.g.composeScreen(scene.g.drawComposite(), nullptr, REFRESH_SCENE);
        benchmark::DoNotOptimize(scene.g.composite().pixels[0]);
    }
    state.counters["pixel_layers"] = ComposeScene::pixelLayers();
    state.SetItemsProcessed(int64_t(state.iterations() * ComposeScene::pixelLayers()));
}
BENCHMARK(BM_ComposeScreen);

// Small refreshes over the row of transformed sprites (as hovers and
// animation frames ask for): each composes every layer inside a 24 x 24
// rectangle, so what a transformed sprite costs before its pixels counts.
void BM_ComposeSmallRectsOverTransformed(benchmark::State& state) {
    ComposeScene scene;
    for (auto _ : state) {
        // 16 positions across and 4 down, two pixels apart, so one iteration is 64 calls of
        // composeScreen and the reported time covers them all.
        for (int x = 0; x + 24 <= SW; x += 26)
            for (int y = 100; y + 24 <= 224; y += 26) {
                const ClipRect clip{x, y, 24, 24};
                scene.g.composeScreen(scene.g.drawComposite(), &clip, REFRESH_SCENE);
            }
        benchmark::DoNotOptimize(scene.g.composite().pixels[0]);
    }
}
BENCHMARK(BM_ComposeSmallRectsOverTransformed);

// One fully opaque screen-size layer, against copying the same rows.
void BM_OpaqueLayer(benchmark::State& state) {
    // Only the composite surface of the scene is used here; its layers are not drawn.
    ComposeScene scene;
    SpriteInfo layer;
    fillLayer(layer, SW, SH, 5, 0);
    for (auto _ : state) {
        blendSprite(layer, scene.g.drawComposite(), 0, 0, scene.g.composite().area(), 256);
        benchmark::DoNotOptimize(scene.g.composite().pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_OpaqueLayer);

void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(SW) * SH, 7), to(size_t(SW) * SH);
    for (auto _ : state) {
        // The rows are adjacent in memory but copied one at a time, 848 bytes each, to match work
        // done row by row.
        for (int y = 0; y < SH; y++) std::memcpy(&to[size_t(y) * SW], &from[size_t(y) * SW], SW * 2);
        benchmark::DoNotOptimize(to[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_MemcpyScreen);

#ifdef KORVANE_HAVE_PIXMAN

// Holds plain pointers without ownership: copying a layer adds no reference, and the benchmark
// releases both images by hand at its end.
struct PixmanLayer {
    pixman_image_t* src = nullptr;
    pixman_image_t* mask = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    bool turned = false;
};

// The image uses the surface's pixels in place, so the surface must outlive it. The pitch counts
// pixels and pixman wants bytes, hence the doubling; the result must be a multiple of 4, so the
// pitch must be even.
pixman_image_t* wrap565(const Surface16& s) {
    return pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(s.pixels), s.pitch * 2);
}

// Alpha rows must be 4-byte aligned for pixman; copied into a padded buffer.
pixman_image_t* wrapAlpha(const SpriteInfo& sp, std::vector<std::vector<uint8_t>>& keep) {
    // Rounds up to a multiple of 4: 130 would become 132, while the widths used here, 160 and 128,
    // stay as they are.
    int stride = (sp.image->w + 3) & ~3;
    // The pixman image points into this buffer. When keep grows, the inner vectors are moved and
    // their heap storage stays where it is, so earlier images remain valid.
    keep.emplace_back(size_t(stride) * sp.image->h);
    for (int y = 0; y < sp.image->h; y++)
        std::memcpy(&keep.back()[size_t(y) * stride], sp.alpha + size_t(y) * sp.image->w, size_t(sp.image->w));
    return pixman_image_create_bits(PIXMAN_a8, sp.image->w, sp.image->h, reinterpret_cast<uint32_t*>(keep.back().data()),
                                    stride);
}

void BM_PixmanComposeScreen(benchmark::State& state) {
    ComposeScene scene;
    GraphicsState& g = scene.g;
    std::vector<std::vector<uint8_t>> alpha_copies;
    pixman_image_t* dest = wrap565(g.drawComposite());
    pixman_image_t* background = wrap565(*g.background.image);
    std::vector<PixmanLayer> layers;
    // Layers are drawn in the order they are pushed, so counting down puts index 0 on top within
    // each group, and the turned sprites above everything else.
    for (int f = 2; f >= 0; f--) {
        const SpriteInfo& sp = g.figures[f];
        layers.push_back({wrap565(*sp.image), wrapAlpha(sp, alpha_copies), sp.rect.x, sp.rect.y, sp.rect.w, sp.rect.h});
    }
    for (int i = SPRITES - 1; i >= 0; i--) {
        const SpriteInfo& sp = g.sprites[100 + i];
        layers.push_back({wrap565(*sp.image), wrapAlpha(sp, alpha_copies), sp.rect.x, sp.rect.y, sp.rect.w, sp.rect.h});
    }
    for (int i = TURNED - 1; i >= 0; i--) {
        const SpriteInfo& sp = g.transformed_sprites[i];
        // The upright rectangle around the turned sprite, used as the destination area.
        const ClipRect bounds = deriveTransform(sp).bounds;
        PixmanLayer l{wrap565(*sp.image), wrapAlpha(sp, alpha_copies), bounds.x, bounds.y, bounds.w, bounds.h, true};
        // Destination to source: rotate back by 30 degrees about the centre.
        double a = 30 * M_PI / 180, c = std::cos(a), s = std::sin(a);
        // The sprite's centre measured from the corner of bounds, because pixman hands the matrix
        // coordinates relative to the composited area.
        double cx = sp.rect.x - bounds.x, cy = sp.rect.y - bounds.y;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(s);
        // The offsets make the centre map to the centre: at cx, cy the rotated terms cancel and
        // 64, 64 remains. One pixel to the right of it reads from about 64.87, 63.5.
        t.matrix[0][2] = pixman_double_to_fixed(SIDE / 2 - c * cx - s * cy);
        t.matrix[1][0] = pixman_double_to_fixed(-s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(SIDE / 2 + s * cx - c * cy);
        // Image and mask need the same matrix and filter, or the alpha would no longer lie over
        // its colours.
        pixman_image_set_transform(l.src, &t);
        pixman_image_set_transform(l.mask, &t);
        // Samples outside the source are transparent under pixman's default repeat mode, so the
        // corners of bounds leave the destination unchanged.
        pixman_image_set_filter(l.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_filter(l.mask, PIXMAN_FILTER_NEAREST, nullptr, 0);
        layers.push_back(l);
    }
    for (auto _ : state) {
        // Plain replacement without a mask resets the whole destination before the layers are
        // blended over it.
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, dest, 0, 0, 0, 0, 0, 0, SW, SH);
        for (const PixmanLayer& l : layers)
            pixman_image_composite32(PIXMAN_OP_OVER, l.src, l.mask, dest, 0, 0, 0, 0, l.x, l.y, l.w, l.h);
        benchmark::DoNotOptimize(g.composite().pixels[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * ComposeScene::pixelLayers()));
    // Released by hand before scene and alpha_copies, which own the pixels, are destroyed on
    // return.
    for (PixmanLayer& l : layers) {
        pixman_image_unref(l.src);
        pixman_image_unref(l.mask);
    }
    pixman_image_unref(background);
    pixman_image_unref(dest);
}
BENCHMARK(BM_PixmanComposeScreen);

#endif

}  // namespace
