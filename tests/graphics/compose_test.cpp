// Composition of the layers, each result compared whole with a screen painted
// independently here: the layers sit at different places and sizes, so the
// order, the clipping and the passes show on every pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_state.h"

namespace {

// Every test rectangle is written for this small screen, and Picture and Scene index their buffers
// as y * W + x, so a change of size means checking the expected rectangles again.
constexpr int W = 16, H = 8;
// Not zero, so a pixel composed as background differs from one that never left the zero-filled
// screen buffer of Scene.
constexpr uint16_t BACKGROUND = 0x0001;

// A w x h layer of one colour at (x, y).
void solid(SpriteInfo& sp, uint16_t colour, int x = 0, int y = 0, int w = W, int h = H, uint8_t alpha = 255) {
    // Set to one cell here; the animation tests raise cell_count afterwards and then narrow rect.w
    // to the width of one cell.
    sp.cell_count = 1;
    sp.allocateImage(w, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) sp.image->row(r)[c] = colour;
    // The alpha plane is filled as w * h values in a row, without padding, while the colours above
    // go through row().
    std::fill(sp.alpha, sp.alpha + w * h, alpha);
    sp.rect.x = int16_t(x);
    sp.rect.y = int16_t(y);
}

// A shown sprite of one colour.
void shownSprite(SpriteInfo& sp, uint16_t colour, const ClipRect& r) {
    // solid leaves shown alone, so the flag is set separately; figures, cursors and the window
    // layer are built with solid directly.
    solid(sp, colour, r.x, r.y, r.w, r.h);
    sp.shown = true;
}

// The blend of the pixel arithmetic in its spread form, factor 0..32.
uint16_t spreadBlend(uint16_t d, uint16_t s, uint32_t f) {
    // Green moves to bits 21 to 26 while red and blue stay in place, which leaves at least five
    // free bits above each component, enough for a product with a factor of up to 32.
    auto spread = [](uint32_t p) { return (p | p << 16) & 0x07E0F81Fu; };
    // A component of s below that of d makes the difference wrap; unsigned arithmetic and the
    // final mask bring each field back into range. Factor 0 gives d and factor 32 gives exactly s.
    uint32_t r = (spread(d) + (((spread(s) - spread(d)) * f) >> 5)) & 0x07E0F81Fu;
    // Folds green back to bits 5 to 10 and cuts off the upper half.
    return uint16_t((r | r >> 16) & 0xFFFF);
}

// A background whose every pixel differs from its neighbours.
uint16_t patternAt(int x, int y) { return uint16_t((x * 0x0843 + y * 0x3181 + 0x1234) & 0xFFFF); }

// The expected screen, painted step by step.
struct Picture {
    // The painting methods return the picture itself, so a chain of calls reads from the bottom
    // layer to the top one, each call painting over the earlier ones.
    explicit Picture(uint16_t colour = BACKGROUND) : px(size_t(W) * H, colour) {}
    // Neither accessor checks its range; each() clips before it calls them.
    uint16_t& at(int x, int y) { return px[size_t(y) * W + x]; }
    uint16_t at(int x, int y) const { return px[size_t(y) * W + x]; }
    // Applies f to the pixels of r that lie on the screen.
    Picture& each(const ClipRect& r, const std::function<uint16_t(uint16_t, int, int)>& f) {
        // Clipping lets a rectangle hang over an edge: {-2, 2, 12, 4} paints columns 0 to 9. An
        // empty rectangle, or one wholly outside, paints nothing.
        for (int y = std::max(0, r.y); y < std::min(H, r.bottom()); y++)
            for (int x = std::max(0, r.x); x < std::min(W, r.right()); x++) at(x, y) = f(at(x, y), x, y);
        return *this;
    }
    Picture& fill(uint16_t colour, const ClipRect& r) {
        return each(r, [&](uint16_t, int, int) { return colour; });
    }
    Picture& pattern() {
        // Overwrites every pixel, so it has to come first in a chain.
        return each({0, 0, W, H}, [](uint16_t, int x, int y) { return patternAt(x, y); });
    }
    std::vector<uint16_t> px;
};

::testing::AssertionResult sameScreen(const Picture& expected, const ReadSurface16& actual) {
    // Counts every differing pixel, but only the first four are described. The increment sits
    // behind the comparison, so equal pixels do not use up that limit.
    int bad = 0;
    std::string where;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (expected.at(x, y) != actual.row(y)[x] && bad++ < 4)
                where += " (" + std::to_string(x) + "," + std::to_string(y) + ") want " +
                         std::to_string(expected.at(x, y)) + " got " + std::to_string(actual.row(y)[x]);
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << where;
}

// A GraphicsState with a 16 x 8 screen in memory. Composing alone fills the composite, which
// compose() returns; presenting copies pixels into the screen vector and reports each rectangle
// through update_display, which collects them in updates. Tests of drawing therefore compare the
// composite, and tests of presenting compare screenView() and updates.
struct Scene {
    Scene() {
        EXPECT_TRUE(g.createSurfaces(W, H));
        solid(g.background, BACKGROUND);
        // The callback keeps this, so a Scene has to stay at the address where it was built.
        g.update_display = [this](const ClipRect& r) { updates.push_back(r); };
        // Points straight at the vector's pixels, so the vector must not be resized. The members
        // below are already initialised when this body runs.
        g.screen = {screen.data(), W, H, W};
    }
    // The background picture painted with patternAt.
    void patternBackground() {
        // Changes only the colours; the alpha of 255 set by solid stays, so the pattern is opaque.
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) g.background.image->row(y)[x] = patternAt(x, y);
    }
    // composite after composing the whole screen with mode.
    const Surface16& compose(int mode = REFRESH_SCENE) {
        // The null clip means the whole screen. The result is a reference to the shared composite,
        // so it has to be compared before the next composition overwrites it.
        g.composeScreen(g.drawComposite(), nullptr, mode);
        return g.drawComposite();
    }
    Surface16 screenView() { return {screen.data(), W, H, W}; }
    GraphicsState g;
    std::vector<uint16_t> screen = std::vector<uint16_t>(W * H, 0);
    std::vector<ClipRect> updates;
};

TEST(ComposeScreen, FigureZSplitsSpritesAroundTheFigures) {
    Scene s;
    // The figure and the back sprite share columns 6 to 9 in rows 0 to 4, and the front sprite
    // crosses both, so a wrong order shows in the overlaps.
    const ClipRect figure{0, 0, 10, 8}, back{6, 0, 10, 5}, front{2, 3, 12, 3};
    solid(s.g.figures[1], 0x00F0, figure.x, figure.y, figure.w, figure.h);
    shownSprite(s.g.sprites[500], 0x0500, back);
    // 500 is under the figures.
    EXPECT_TRUE(sameScreen(Picture().fill(0x0500, back).fill(0x00F0, figure), s.compose()));
    shownSprite(s.g.sprites[499], 0x0499, front);
    EXPECT_TRUE(sameScreen(Picture().fill(0x0500, back).fill(0x00F0, figure).fill(0x0499, front), s.compose()));
    s.g.sprites[499].shown = false;  // hidden sprites are not drawn
    EXPECT_TRUE(sameScreen(Picture().fill(0x0500, back).fill(0x00F0, figure), s.compose()));
    // No back sprites at all: every sprite is in front, the lower number on top.
    s.g.figure_z = 999;
    // Without the figure only the order among the sprites is left to see: 499 must cover 500 in
    // columns 6 to 13 of rows 3 and 4.
    s.g.figures[1].dropImage();
    EXPECT_TRUE(sameScreen(Picture().fill(0x0500, back), s.compose()));
    s.g.sprites[499].shown = true;
    EXPECT_TRUE(sameScreen(Picture().fill(0x0500, back).fill(0x0499, front), s.compose()));
    // Both sprites still have shown set, so this flag alone must remove them.
    s.g.sprites_hidden = true;
    EXPECT_TRUE(sameScreen(Picture(), s.compose()));
}

TEST(ComposeScreen, PartlyTransparentSpritesBlendByAlphaTimesOpacity) {
    Scene s;
    s.patternBackground();
    const ClipRect r{3, 1, 9, 5};
    solid(s.g.sprites[20], 0xF81F, r.x, r.y, r.w, r.h, 128);
    s.g.sprites[20].shown = true;
    s.g.sprites[20].opacity = 200;
    // f = (200 x 128) >> 11 = 12 thirty-seconds toward the sprite.
    Picture e;
    // 200 x 128 is 25600, and divided by 2048 that is 12.5; the shift drops the half.
    e.pattern().each(r, [](uint16_t d, int, int) { return spreadBlend(d, 0xF81F, 12); });
    EXPECT_TRUE(sameScreen(e, s.compose()));
    // Alpha 0 keeps what is under it; alpha 255 at full opacity copies.
    std::fill(s.g.sprites[20].alpha, s.g.sprites[20].alpha + r.w * r.h, 0);
    EXPECT_TRUE(sameScreen(Picture().pattern(), s.compose()));
    std::fill(s.g.sprites[20].alpha, s.g.sprites[20].alpha + r.w * r.h, 255);
    // Full opacity is 256, not 255. The formula above would give (256 x 255) >> 11 = 31, one short
    // of a complete blend, so the exact copy expected here shows that opaque pixels are not
    // blended by it.
    s.g.sprites[20].opacity = 256;
    EXPECT_TRUE(sameScreen(Picture().pattern().fill(0xF81F, r), s.compose()));
}

TEST(ComposeScreen, ReducedRefreshLeavesOutSpritesBelowTen) {
    Scene s;
    s.g.figure_z = 5;
    // The sprites overlap in columns 8 to 11 of rows 2 to 5, where the full refresh must show
    // sprite 5 and the reduced one sprite 10.
    const ClipRect figure{0, 0, 8, 8}, ten{4, 0, 8, 6}, five{8, 2, 8, 6};
    solid(s.g.figures[0], 0x00F0, figure.x, figure.y, figure.w, figure.h);
    shownSprite(s.g.sprites[10], 0x0010, ten);
    shownSprite(s.g.sprites[5], 0x0005, five);
    // Reduced: sprites 10.. are under the figures, none over them.
    EXPECT_TRUE(sameScreen(Picture().fill(0x0010, ten).fill(0x00F0, figure), s.compose(REFRESH_SCENE | REFRESH_REDUCED)));
    // The figure goes, so that the last two compositions differ only in the reduced bit.
    s.g.figures[0].dropImage();
    EXPECT_TRUE(sameScreen(Picture().fill(0x0010, ten), s.compose(REFRESH_SCENE | REFRESH_REDUCED)));
    EXPECT_TRUE(sameScreen(Picture().fill(0x0010, ten).fill(0x0005, five), s.compose(REFRESH_SCENE)));
}

TEST(ComposeScreen, FigureOrderPutsTheFirstEntryOnTopAndSkipsNone) {
    Scene s;
    // The centre figure overlaps both others, while left and right meet at column 8 without
    // sharing a pixel; the picture therefore shows that centre lies lowest.
    const ClipRect left{0, 0, 8, 8}, centre{4, 1, 8, 6}, right{8, 2, 8, 4};
    solid(s.g.figures[0], 0x0100, left.x, left.y, left.w, left.h);
    solid(s.g.figures[1], 0x0200, centre.x, centre.y, centre.w, centre.h);
    solid(s.g.figures[2], 0x0300, right.x, right.y, right.w, right.h);
    // Each entry is an index into figures, and the position in the list gives the depth.
    s.g.figure_order[0] = 2;
    s.g.figure_order[1] = 0;
    s.g.figure_order[2] = 1;
    // Drawn order[2], order[1], order[0]: centre, left, right on top.
    EXPECT_TRUE(sameScreen(Picture().fill(0x0200, centre).fill(0x0100, left).fill(0x0300, right), s.compose()));
    // An entry of -1 draws no figure; the entries after it keep their order.
    s.g.figure_order[0] = -1;
    EXPECT_TRUE(sameScreen(Picture().fill(0x0200, centre).fill(0x0100, left), s.compose()));
    s.g.figures[0].shown = false;  // figures ignore shown
    EXPECT_TRUE(sameScreen(Picture().fill(0x0200, centre).fill(0x0100, left), s.compose()));
}

TEST(ComposeScreen, WindowUnderSpritesPutsSpriteZeroOverTheWindow) {
    Scene s;
    // The shared pixels are columns 5 to 9 of rows 2 and 3; their colour tells which of the two
    // was drawn last.
    const ClipRect window{0, 0, 10, 4}, sprite{5, 2, 8, 6};
    solid(s.g.window_layer, 0x0777, window.x, window.y, window.w, window.h);
    shownSprite(s.g.sprites[0], 0x0042, sprite);
    const int mode = REFRESH_SCENE | REFRESH_WINDOW;
    EXPECT_TRUE(sameScreen(Picture().fill(0x0042, sprite).fill(0x0777, window), s.compose(mode)));
    s.g.window_under_sprites = true;
    EXPECT_TRUE(sameScreen(Picture().fill(0x0777, window).fill(0x0042, sprite), s.compose(mode)));
    EXPECT_TRUE(sameScreen(Picture().fill(0x0042, sprite), s.compose(REFRESH_SCENE)));  // no window bit, no window
    s.g.sprites[0].shown = false;
    EXPECT_TRUE(sameScreen(Picture(), s.compose(REFRESH_SCENE)));
}

TEST(ComposeScreen, TextLayerAndCursorFollowTheModeBits) {
    // The wait kind picks the cursor: 1 draws cursors[0], 2 draws cursors[1] and 0 draws none. The
    // object is declared before the Scene, so it outlives the pointer kept in context.
    struct Waiting : DisplayContext {
        int textWaitKind() const override { return kind; }
        int kind = 2;
    } waiting;
    Scene s;
    s.g.context = &waiting;
    // Clears the layer, so that only the eight pixels marked below can show.
    s.g.text_layer.fillImage(0, 0, 0, 0);
    // A glyph-like mark: opaque on row 1, half covered on row 2.
    const ClipRect opaque{3, 1, 4, 1}, half{3, 2, 4, 1};
    for (int x = 3; x < 7; x++) {
        s.g.text_layer.image->row(1)[x] = 0x7777;
        // The layer is as wide as the screen, so row y of its alpha starts at y * W.
        s.g.text_layer.alpha[W + x] = 255;
        s.g.text_layer.image->row(2)[x] = 0x7777;
        s.g.text_layer.alpha[2 * W + x] = 128;
    }
    Picture text;
    // An alpha of 128 becomes a factor of 16 out of 32, half way to the text colour.
    text.fill(0x7777, opaque).each(half, [](uint16_t d, int, int) { return spreadBlend(d, 0x7777, 16); });
    EXPECT_TRUE(sameScreen(Picture(), s.compose(REFRESH_SCENE)));
    EXPECT_TRUE(sameScreen(text, s.compose(REFRESH_SCENE | REFRESH_TEXT)));
    const ClipRect click{2, 2, 4, 3}, page{8, 4, 5, 3};
    solid(s.g.cursors[0], 0x0C00, click.x, click.y, click.w, click.h);
    solid(s.g.cursors[1], 0x0C01, page.x, page.y, page.w, page.h);
    // fill changes the picture in place, so the cursor is painted on a copy.
    Picture with_page = text;
    EXPECT_TRUE(sameScreen(with_page.fill(0x0C01, page), s.compose(REFRESH_SCENE | REFRESH_TEXT | REFRESH_CURSOR)));
    waiting.kind = 1;
    EXPECT_TRUE(sameScreen(Picture().fill(0x0C00, click), s.compose(REFRESH_SCENE | REFRESH_CURSOR)));
    waiting.kind = 0;
    EXPECT_TRUE(sameScreen(Picture(), s.compose(REFRESH_SCENE | REFRESH_CURSOR)));
}

// The colour passes written out per pixel.
uint16_t negative(uint16_t p) { return uint16_t(p ^ 0xFFFF); }

uint16_t monochrome(uint16_t p, const Rgb* table) {
    // The components are widened by shifting alone, so white becomes 248, 252, 248.
    const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
    // The weights add up to 256, which keeps the index within the table's 256 entries: white gives
    // 64092 >> 8 = 250.
    const Rgb c = table[(77 * r + 151 * g + 28 * b) >> 8];
    return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

TEST(ComposeScreen, ColourPassesRunInTheirOrderAndBeforeTheWindow) {
    Scene s;
    s.patternBackground();
    // Red rises, green falls and blue rises at half the rate, so mixed-up channels show. With a
    // plain grey ramp the two orders of the passes would look nearly alike.
    for (int i = 0; i < 256; i++) s.g.monochrome_table[i] = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    const Rgb* table = s.g.monochrome_table;
    const ClipRect all{0, 0, W, H};
    s.g.monochrome_on = true;
    s.g.negative_mode = 1;  // negative, then monochrome
    EXPECT_TRUE(sameScreen(Picture().pattern().each(all, [&](uint16_t p, int, int) { return monochrome(negative(p), table); }),
                           s.compose()));
    s.g.negative_mode = 2;  // monochrome, then negative
    EXPECT_TRUE(sameScreen(Picture().pattern().each(all, [&](uint16_t p, int, int) { return negative(monochrome(p, table)); }),
                           s.compose()));
    // Front sprites come after the passes only when the window is under them.
    const ClipRect sprite{2, 1, 6, 4};
    shownSprite(s.g.sprites[3], 0x1234, sprite);
    s.g.monochrome_on = false;
    s.g.negative_mode = 1;
    // With the window on top by default, the sprite is drawn before the pass and is inverted too:
    // 0x1234 turns into 0xEDCB.
    EXPECT_TRUE(sameScreen(Picture().pattern().fill(0x1234, sprite).each(all, [](uint16_t p, int, int) { return negative(p); }),
                           s.compose()));
    s.g.window_under_sprites = true;
    EXPECT_TRUE(sameScreen(Picture().pattern().each(all, [](uint16_t p, int, int) { return negative(p); }).fill(0x1234, sprite),
                           s.compose()));
}

TEST(ComposeScreen, TransparentWindowShadesItsRectangleOrTheWholeScreenForTheMenu) {
    struct Shaded : DisplayContext {
        bool windowTransparent() const override { return true; }
        Rgb windowColor() const override { return Rgb{128, 64, 200}; }
        bool currentFontIsSentence() const override { return sentence; }
        bool sentence = true;
    } shaded;
    Scene s;
    s.g.context = &shaded;
    s.patternBackground();
    const ClipRect window{2, 1, 9, 4};
    // Only the rectangle is set and no picture is given: a transparent window shades what lies
    // under it with the window colour.
    s.g.window_layer.rect = {int16_t(window.x), int16_t(window.y), uint16_t(window.w), uint16_t(window.h)};
    // Each component c of n bits becomes ((W >> (8 - n)) x c) >> n.
    auto shade = [](uint16_t p, int, int) {
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        // In the formula above W stands for a component of the window colour, not for the screen
        // width. White under (128, 64, 200) gives red (16 x 31) >> 5 = 15, green (16 x 63) >> 6 =
        // 15 and blue (25 x 31) >> 5 = 24.
        return uint16_t((((128 >> 3) * r) >> 5) << 11 | (((64 >> 2) * g) >> 6) << 5 | (((200 >> 3) * b) >> 5));
    };
    const int mode = REFRESH_SCENE | REFRESH_WINDOW;
    EXPECT_TRUE(sameScreen(Picture().pattern().each(window, shade), s.compose(mode)));
    EXPECT_TRUE(sameScreen(Picture().pattern(), s.compose(REFRESH_SCENE)));
    // When the current font is not the sentence font, the shade covers the whole screen and the
    // window's rectangle no longer matters.
    shaded.sentence = false;
    EXPECT_TRUE(sameScreen(Picture().pattern().each({0, 0, W, H}, shade), s.compose(mode)));
}

TEST(ComposeScreen, BarsAreLeftOutOfReducedRefreshes) {
    Scene s;
    const ClipRect bar{3, 2, 6, 3};
    // The bars are held by pointer, so the sprite has to be created first; the array entry takes
    // ownership.
    s.g.bars[7].reset(new SpriteInfo);
    solid(*s.g.bars[7], 0x0BA2, bar.x, bar.y, bar.w, bar.h);
    EXPECT_TRUE(sameScreen(Picture().fill(0x0BA2, bar), s.compose()));
    EXPECT_TRUE(sameScreen(Picture(), s.compose(REFRESH_SCENE | REFRESH_REDUCED)));
    // Mode 0 draws nothing: the composite keeps what it held.
    std::fill(s.g.drawComposite().pixels, s.g.drawComposite().pixels + s.g.composite().pitch * H, 0xAAAA);
    EXPECT_TRUE(sameScreen(Picture(0xAAAA), s.compose(0)));
}

TEST(ComposeScreen, DrawsOnlyInsideTheClip) {
    Scene s;
    const ClipRect sprite{1, 1, 8, 4}, clip{3, 2, 4, 2};
    shownSprite(s.g.sprites[40], 0x0440, sprite);
    std::fill(s.g.drawComposite().pixels, s.g.drawComposite().pixels + s.g.composite().pitch * H, 0xAAAA);
    // Calls composeScreen directly, because Scene::compose passes no clip.
    s.g.composeScreen(s.g.drawComposite(), &clip, REFRESH_SCENE);
    // The clip lies inside the sprite: only the sprite's colour changes.
    EXPECT_TRUE(sameScreen(Picture(0xAAAA).fill(0x0440, clip), s.g.composite()));
    const ClipRect edge{7, 0, 6, 3};  // half on the sprite, half on the background
    // The earlier clip ends at column 6 and this one starts at column 7, so the first result must
    // survive. The sprite reaches column 8 and starts at row 1, which leaves {7, 1, 2, 2} of it
    // inside the edge.
    s.g.composeScreen(s.g.drawComposite(), &edge, REFRESH_SCENE);
    EXPECT_TRUE(sameScreen(Picture(0xAAAA).fill(0x0440, clip).fill(BACKGROUND, edge).fill(0x0440, {7, 1, 2, 2}),
                           s.g.composite()));
}

TEST(PresentDirty, PresentsTheBoundsOnceOrEachRectangle) {
    Scene s;
    const ClipRect sprite{1, 1, 12, 6};
    shownSprite(s.g.sprites[2], 0x0222, sprite);
    // The two rectangles lie far apart: presenting their common bounds would also write the pixels
    // between them, which must stay 0 here.
    s.g.dirty.addRect(0, 0, 2, 2);
    s.g.dirty.addRect(10, 5, 2, 2);
    // The third argument decides whether the dirty list is emptied afterwards: true leaves a count
    // of 0, and false further down keeps the covered area.
    s.g.presentDirty(REFRESH_SCENE, nullptr, true, false);
    // Asserts rather than expects, because the next line indexes the list.
    ASSERT_EQ(s.updates.size(), 2u);
    EXPECT_EQ(s.updates[1].x, 10);
    EXPECT_EQ(s.g.dirty.count, 0);
    // Only the two rectangles reach the screen, each composed.
    const Picture composed = Picture().fill(0x0222, sprite);
    Picture shown(0);
    shown.each({0, 0, 2, 2}, [&](uint16_t, int x, int y) { return composed.at(x, y); });
    shown.each({10, 5, 2, 2}, [&](uint16_t, int x, int y) { return composed.at(x, y); });
    EXPECT_TRUE(sameScreen(shown, s.screenView()));

    s.updates.clear();
    s.g.dirty.fillAll(W, H);
    s.g.presentDirty(REFRESH_SCENE, nullptr, false, false);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].w, W);
    EXPECT_GT(s.g.dirty.covered_area, 0);  // kept
    EXPECT_TRUE(sameScreen(composed, s.screenView()));

    s.updates.clear();
    ClipRect extra{100, 100, 50, 50};  // presenting clips to the screen
    // dirty still covers the whole screen from fillAll, yet nothing is presented: with true as the
    // last argument the call goes by the given rectangle alone.
    s.g.presentDirty(REFRESH_SCENE, &extra, false, true);
    EXPECT_TRUE(s.updates.empty());
    ClipRect part{14, 6, 50, 50};
    s.g.presentDirty(REFRESH_SCENE, &part, false, true);
    ASSERT_EQ(s.updates.size(), 1u);
    // Columns 14 and 15 and rows 6 and 7 are all that remains of the 50 x 50 rectangle on the
    // screen.
    EXPECT_EQ(s.updates[0].w, 2);
    EXPECT_EQ(s.updates[0].h, 2);
}

TEST(AnimationClock, TwoCellsAlternateWithTheirOwnDurations) {
    Scene s;
    SpriteInfo& sp = s.g.sprites[3];
    solid(sp, 0x0001, 0, 0, 4, 2);
    sp.cell_count = 2;
    // The picture is four pixels wide and holds two cells side by side, so the rectangle is one
    // cell wide.
    sp.rect.w = 2;
    sp.cell_durations = {500, 100};
    sp.repeat_mode = REPEAT_WRAP;
    sp.animating = true;
    sp.shown = true;
    std::string cells;
    std::vector<int> delays;
    for (int i = 0; i < 4; i++) {
        // An expired clock moves to its next cell here and the delay returned is that cell's own
        // duration. The first call thus shows cell 1 for 100; once advanceAnimationClocks has used
        // that up, the next call returns to cell 0 for 500.
        int d = s.g.nextAnimationDelay();
        delays.push_back(d);
        cells += char('0' + sp.cell);
        s.g.advanceAnimationClocks(d);
    }
    EXPECT_EQ(cells, "1010");
    EXPECT_EQ(delays, (std::vector<int>{100, 500, 100, 500}));
    EXPECT_EQ(s.updates.size(), 4u);  // each change is presented

    sp.shown = false;
    // With no visible animation left the delay is 0.
    EXPECT_EQ(s.g.nextAnimationDelay(), 0);
}

TEST(AnimationClock, ShortestClockWinsAndHiddenCursorPresentsWithoutIt) {
    struct Waiting : DisplayContext {
        int textWaitKind() const override { return 1; }
    } waiting;
    Scene s;
    s.g.context = &waiting;
    SpriteInfo& cursor = s.g.cursors[0];
    solid(cursor, 0x0C00, 2, 2, 4, 2);
    cursor.cell_count = 2;
    cursor.rect.w = 2;
    cursor.cell_durations = {30, 30};
    cursor.animating = cursor.shown = true;
    SpriteInfo& sp = s.g.sprites[1];
    solid(sp, 0x0AAA, 0, 0, 6, 3);
    sp.cell_count = 2;
    sp.rect.w = 3;
    sp.cell_durations = {70, 70};
    sp.animating = sp.shown = true;
    // The delay is the shorter of 30 and 70, and advancing by it takes the same amount from both
    // clocks: the cursor's runs out and the sprite's keeps 40.
    EXPECT_EQ(s.g.nextAnimationDelay(), 30);
    s.g.advanceAnimationClocks(30);
    EXPECT_EQ(cursor.time_left, 0);
    EXPECT_EQ(sp.time_left, 40);

    s.updates.clear();
    std::fill(s.screen.begin(), s.screen.end(), 0);  // what the clocks presented
    // Kind 1 stands for cursors[0], as it does when composing. Its rectangle is presented even
    // though the cursor itself is left out of the picture.
    s.g.hideWaitCursor(1);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].x, 2);
    // The cursor's rectangle (2, 2, 2, 2) is composed without the cursor: the
    // sprite (one cell of 3 x 3) covers its top-left pixel, the background the rest.
    Picture shown(0);
    shown.fill(BACKGROUND, {2, 2, 2, 2}).fill(0x0AAA, {2, 2, 1, 1});
    EXPECT_TRUE(sameScreen(shown, s.screenView()));
    s.g.hideWaitCursor(2);  // no picture for that kind
    EXPECT_EQ(s.updates.size(), 1u);
}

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
    // A layer that is not absolute is offset by the writing position: (1, 1) plus (5, 3) gives (6,
    // 4). Drawing and hiding must use the same offset, or the hidden cursor would leave pixels
    // behind.
    cursor.absolute = false;
    const ClipRect moved{6, 4, 2, 2};
    EXPECT_TRUE(sameScreen(Picture().fill(0x0C00, moved), s.compose(REFRESH_SCENE | REFRESH_CURSOR)));
    s.g.hideWaitCursor(1);
    ASSERT_EQ(s.updates.size(), 1u);
    EXPECT_EQ(s.updates[0].x, 6);
    EXPECT_EQ(s.updates[0].y, 4);
    // With a textgosub label the cursor is neither drawn nor hidden.
    writing.gosub = true;
    s.g.hideWaitCursor(1);
    EXPECT_EQ(s.updates.size(), 1u);
    EXPECT_TRUE(sameScreen(Picture(), s.compose(REFRESH_SCENE | REFRESH_CURSOR)));
}

}  // namespace

namespace {

// A transformed sprite is drawn where its fields put it at each composition:
// moved, zoomed or given another cell size, it leaves its old place and
// covers its new one (u = dx x 100 / zoom_x + w / 2 on the cell, rounded down).
TEST(ComposeScreen, TransformedSpritesFollowTheirFieldsFromOneCompositionToTheNext) {
    Scene s;
    s.patternBackground();
    SpriteInfo& sp = s.g.transformed_sprites[7];
    // For a transformed sprite the position is the centre, not the top-left corner: a 6 x 4 cell
    // at (8, 4) covers {5, 2, 6, 4}.
    solid(sp, 0xF800, 8, 4, 6, 4);
    sp.shown = true;
    sp.zoom_x = sp.zoom_y = 100;
    sp.computeTransform();
    // The changes add up, each step starting from the fields the previous one left. Zooms are
    // percentages: at x = 4 a width of 6 at 200 becomes 12 and starts at 4 - 6 = -2, and a cell
    // narrowed to 4 becomes 8 and starts at 0.
    struct Step {
        const char* what;
        std::function<void()> change;
        ClipRect covered;
    } steps[] = {
        {"placed", [] {}, {5, 2, 6, 4}},
        {"moved left", [&] { sp.rect.x = 4; }, {1, 2, 6, 4}},
        {"zoomed across", [&] { sp.zoom_x = 200; }, {-2, 2, 12, 4}},
        {"moved down", [&] { sp.rect.y = 6; }, {-2, 4, 12, 4}},
        {"cell made narrower", [&] { sp.rect.w = 4; }, {0, 4, 8, 4}},
        {"zoomed to nothing", [&] { sp.zoom_y = 0; }, {0, 0, 0, 0}},
    };
    for (const Step& step : steps) {
        step.change();
        // The fields are written directly, so the transform is computed again before each
        // composition.
        sp.computeTransform();
        Picture expected;
        // Starts from the bare pattern at each step, so anything left at the sprite's old place
        // counts as a difference. The empty rectangle of the last step paints nothing.
        expected.pattern().fill(0xF800, step.covered);
        EXPECT_TRUE(sameScreen(expected, s.compose())) << step.what;
    }
}

}  // namespace
