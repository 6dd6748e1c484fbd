#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphics_state.h"

namespace {

constexpr int W = 16, H = 8;

// A w x h layer of one colour at (x, y).
void solid(SpriteInfo& sp, uint16_t colour, int x = 0, int y = 0, int w = W, int h = H, uint8_t alpha = 255) {
    sp.cell_count = 1;
    sp.allocateImage(w, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) sp.image->row(r)[c] = colour;
    std::fill(sp.alpha, sp.alpha + w * h, alpha);
    sp.rect.x = int16_t(x);
    sp.rect.y = int16_t(y);
}

struct Scene {
    Scene() {
        EXPECT_TRUE(g.createSurfaces(W, H));
        solid(g.background, 0x0001);
        g.update_display = [this](const ClipRect& r) { updates.push_back(r); };
        g.screen = {screen.data(), W, H, W};
    }
    uint16_t compose(int mode = REFRESH_SCENE) {
        g.composeScreen(g.composite, nullptr, mode);
        return g.composite.row(0)[0];
    }
    GraphicsState g;
    std::vector<uint16_t> screen = std::vector<uint16_t>(W * H, 0);
    std::vector<ClipRect> updates;
};

TEST(ComposeScreen, FigureZSplitsSpritesAroundTheFigures) {
    Scene s;
    solid(s.g.figures[1], 0x00F0);
    solid(s.g.sprites[500], 0x0500);
    s.g.sprites[500].shown = true;
    EXPECT_EQ(s.compose(), 0x00F0);  // 500 is under the figures
    solid(s.g.sprites[499], 0x0499);
    s.g.sprites[499].shown = true;
    EXPECT_EQ(s.compose(), 0x0499);
    s.g.sprites[499].shown = false;  // hidden sprites are not drawn
    EXPECT_EQ(s.compose(), 0x00F0);
    s.g.figure_z = 999;  // no back sprites at all
    s.g.figures[1].dropImage();
    EXPECT_EQ(s.compose(), 0x0500);
    s.g.figure_z = 999;
    s.g.sprites_hidden = true;
    EXPECT_EQ(s.compose(), 0x0001);
}

TEST(ComposeScreen, ReducedRefreshLeavesOutSpritesBelowTen) {
    Scene s;
    s.g.figure_z = 5;
    solid(s.g.figures[0], 0x00F0);
    solid(s.g.sprites[10], 0x0010);
    s.g.sprites[10].shown = true;
    solid(s.g.sprites[5], 0x0005);
    s.g.sprites[5].shown = true;
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_REDUCED), 0x00F0);
    s.g.figures[0].dropImage();
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_REDUCED), 0x0010);
    EXPECT_EQ(s.compose(REFRESH_SCENE), 0x0005);
}

TEST(ComposeScreen, FigureOrderPutsTheFirstEntryOnTopAndSkipsNone) {
    Scene s;
    solid(s.g.figures[0], 0x0100);
    solid(s.g.figures[1], 0x0200);
    solid(s.g.figures[2], 0x0300);
    s.g.figure_order[0] = 2;
    s.g.figure_order[1] = 0;
    s.g.figure_order[2] = 1;
    EXPECT_EQ(s.compose(), 0x0300);
    s.g.figure_order[0] = -1;
    EXPECT_EQ(s.compose(), 0x0100);
    s.g.figures[0].shown = false;  // figures ignore shown
    EXPECT_EQ(s.compose(), 0x0100);
}

TEST(ComposeScreen, WindowUnderSpritesPutsSpriteZeroOverTheWindow) {
    Scene s;
    solid(s.g.window_layer, 0x0777);
    solid(s.g.sprites[0], 0x0000 + 0x0042);
    s.g.sprites[0].shown = true;
    const int mode = REFRESH_SCENE | REFRESH_WINDOW;
    EXPECT_EQ(s.compose(mode), 0x0777);
    s.g.window_under_sprites = true;
    EXPECT_EQ(s.compose(mode), 0x0042);
    EXPECT_EQ(s.compose(REFRESH_SCENE), 0x0042);
    s.g.sprites[0].shown = false;
    EXPECT_EQ(s.compose(REFRESH_SCENE), 0x0001);  // no window bit, no window
}

TEST(ComposeScreen, TextLayerAndCursorFollowTheModeBits) {
    struct Waiting : DisplayContext {
        int textWaitKind() const override { return kind; }
        int kind = 2;
    } waiting;
    Scene s;
    s.g.context = &waiting;
    s.g.text_layer.fillImage(0, 0, 0, 0);
    s.g.text_layer.image->row(0)[0] = 0x7777;
    s.g.text_layer.alpha[0] = 255;
    EXPECT_EQ(s.compose(REFRESH_SCENE), 0x0001);
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_TEXT), 0x7777);
    solid(s.g.cursors[0], 0x0C00);
    solid(s.g.cursors[1], 0x0C01);
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_TEXT | REFRESH_CURSOR), 0x0C01);
    waiting.kind = 1;
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_CURSOR), 0x0C00);
    waiting.kind = 0;
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_CURSOR), 0x0001);
}

TEST(ComposeScreen, ColourPassesRunInTheirOrderAndBeforeTheWindow) {
    Scene s;
    solid(s.g.background, 0xFFFF);
    for (int i = 0; i < 256; i++) s.g.monochrome_table[i] = Rgb{uint8_t(i), 0, 0};
    s.g.monochrome_on = true;
    s.g.negative_mode = 1;  // white -> black -> table[0]
    EXPECT_EQ(s.compose(), rgbTo565(0, 0, 0));
    s.g.negative_mode = 2;  // white -> table[index of white] -> negated
    int white = (77 * 248 + 151 * 252 + 28 * 248) >> 8;
    EXPECT_EQ(s.compose(), uint16_t(rgbTo565(uint8_t(white), 0, 0) ^ 0xFFFF));
    // Front sprites come after the passes only when the window is under them.
    solid(s.g.sprites[3], 0x1234);
    s.g.sprites[3].shown = true;
    s.g.monochrome_on = false;
    s.g.negative_mode = 1;
    EXPECT_EQ(s.compose(), 0x1234 ^ 0xFFFF);
    s.g.window_under_sprites = true;
    EXPECT_EQ(s.compose(), 0x1234);
}

TEST(ComposeScreen, TransparentWindowShadesItsRectangle) {
    struct Shaded : DisplayContext {
        bool windowTransparent() const override { return true; }
        Rgb windowColor() const override { return Rgb{128, 128, 128}; }
    } shaded;
    Scene s;
    s.g.context = &shaded;
    solid(s.g.background, 0xFFFF);
    s.g.window_layer.rect = {2, 0, 3, 1};
    s.g.composeScreen(s.g.composite, nullptr, REFRESH_SCENE | REFRESH_WINDOW);
    uint16_t half = uint16_t(((16 * 31) >> 5) << 11 | ((32 * 63) >> 6) << 5 | ((16 * 31) >> 5));
    EXPECT_EQ(s.g.composite.row(0)[1], 0xFFFF);
    EXPECT_EQ(s.g.composite.row(0)[2], half);
    EXPECT_EQ(s.g.composite.row(0)[4], half);
    EXPECT_EQ(s.g.composite.row(0)[5], 0xFFFF);
    EXPECT_EQ(s.g.composite.row(1)[2], 0xFFFF);
}

TEST(ComposeScreen, BarsAreLeftOutOfReducedRefreshes) {
    Scene s;
    s.g.bars[7].reset(new SpriteInfo);
    solid(*s.g.bars[7], 0x0BA2);
    EXPECT_EQ(s.compose(), 0x0BA2);
    EXPECT_EQ(s.compose(REFRESH_SCENE | REFRESH_REDUCED), 0x0001);
    EXPECT_EQ(s.compose(0), 0x0001);  // mode 0 draws nothing: composite kept
}

TEST(ComposeScreen, DrawsOnlyInsideTheClip) {
    Scene s;
    std::fill(s.g.composite.pixels, s.g.composite.pixels + s.g.composite.pitch * H, 0xAAAA);
    ClipRect clip{3, 2, 4, 2};
    s.g.composeScreen(s.g.composite, &clip, REFRESH_SCENE);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            bool inside = x >= 3 && x < 7 && y >= 2 && y < 4;
            EXPECT_EQ(s.g.composite.row(y)[x], inside ? 0x0001 : 0xAAAA) << x << "," << y;
        }
}

TEST(PresentDirty, PresentsTheBoundsOnceOrEachRectangle) {
    Scene s;
    s.g.dirty.addRect(0, 0, 2, 2);
    s.g.dirty.addRect(10, 5, 2, 2);
    s.g.presentDirty(REFRESH_SCENE, nullptr, true, false);
    ASSERT_EQ(s.updates.size(), 2u);
    EXPECT_EQ(s.updates[1].x, 10);
    EXPECT_EQ(s.g.dirty.count, 0);
    EXPECT_EQ(s.screen[5 * W + 10], 0x0001);
    EXPECT_EQ(s.screen[3 * W + 3], 0x0000);  // not in any rectangle

    s.updates.clear();
    s.g.dirty.fillAll(W, H);
    s.g.presentDirty(REFRESH_SCENE, nullptr, false, false);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].w, W);
    EXPECT_GT(s.g.dirty.covered_area, 0);  // kept

    s.updates.clear();
    ClipRect extra{100, 100, 50, 50};  // presenting clips to the screen
    s.g.presentDirty(REFRESH_SCENE, &extra, false, true);
    EXPECT_TRUE(s.updates.empty());
    ClipRect part{14, 6, 50, 50};
    s.g.presentDirty(REFRESH_SCENE, &part, false, true);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].w, 2);
    EXPECT_EQ(s.updates[0].h, 2);
}

TEST(AnimationClock, TwoCellsAlternateWithTheirOwnDurations) {
    Scene s;
    SpriteInfo& sp = s.g.sprites[3];
    solid(sp, 0x0001, 0, 0, 4, 2);
    sp.cell_count = 2;
    sp.cell_durations = {500, 100};
    sp.repeat_mode = REPEAT_WRAP;
    sp.animating = true;
    sp.shown = true;
    std::string cells;
    std::vector<int> delays;
    for (int i = 0; i < 4; i++) {
        int d = s.g.nextAnimationDelay();
        delays.push_back(d);
        cells += char('0' + sp.cell);
        s.g.advanceAnimationClocks(d);
    }
    EXPECT_EQ(cells, "1010");
    EXPECT_EQ(delays, (std::vector<int>{100, 500, 100, 500}));
    EXPECT_EQ(s.updates.size(), 4u);  // each change is presented

    sp.shown = false;
    EXPECT_EQ(s.g.nextAnimationDelay(), 0);
}

TEST(AnimationClock, ShortestClockWinsAndHiddenCursorPresentsWithoutIt) {
    struct Waiting : DisplayContext {
        int textWaitKind() const override { return 1; }
    } waiting;
    Scene s;
    s.g.context = &waiting;
    SpriteInfo& cursor = s.g.cursors[0];
    solid(cursor, 0x0C00, 2, 2, 2, 2);
    cursor.cell_count = 2;
    cursor.cell_durations = {30, 30};
    cursor.animating = cursor.shown = true;
    SpriteInfo& sp = s.g.sprites[1];
    solid(sp, 0x0001, 0, 0, 2, 2);
    sp.cell_count = 2;
    sp.cell_durations = {70, 70};
    sp.animating = sp.shown = true;
    EXPECT_EQ(s.g.nextAnimationDelay(), 30);
    s.g.advanceAnimationClocks(30);
    EXPECT_EQ(cursor.time_left, 0);
    EXPECT_EQ(sp.time_left, 40);

    s.updates.clear();
    s.g.hideWaitCursor(1);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].x, 2);
    EXPECT_EQ(s.screen[2 * W + 2], 0x0001);  // composed without the cursor
    s.g.hideWaitCursor(2);                    // no picture for that kind
    EXPECT_EQ(s.updates.size(), 1u);
}

}  // namespace

namespace {

TEST(ComposeScreen, RelativeLayersFollowTheWritingPosition) {
    struct Writing : DisplayContext {
        int textWaitKind() const override { return 1; }
        IntPoint writingPosition() const override { return {5, 3}; }
        bool textgosubSet() const override { return gosub; }
        bool gosub = false;
    } writing;
    Scene s;
    s.g.context = &writing;
    SpriteInfo& cursor = s.g.cursors[0];
    solid(cursor, 0x0C00, 1, 1, 2, 2);
    cursor.absolute = false;
    s.g.composeScreen(s.g.composite, nullptr, REFRESH_SCENE | REFRESH_CURSOR);
    EXPECT_EQ(s.g.composite.row(4)[6], 0x0C00);
    EXPECT_EQ(s.g.composite.row(1)[1], 0x0001);
    s.g.hideWaitCursor(1);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].x, 6);
    EXPECT_EQ(s.updates[0].y, 4);
    // With a textgosub label the cursor is neither drawn nor hidden.
    writing.gosub = true;
    s.g.hideWaitCursor(1);
    EXPECT_EQ(s.updates.size(), 1u);
    s.g.composeScreen(s.g.composite, nullptr, REFRESH_SCENE | REFRESH_CURSOR);
    EXPECT_EQ(s.g.composite.row(4)[6], 0x0001);
}

}  // namespace
