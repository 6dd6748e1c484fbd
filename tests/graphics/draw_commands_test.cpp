// The drawing, copy, bar, number, colour-pass, capture and video commands run
// by scripts in the engine; what they show is captured with getscreenshot and
// savescreenshot and compared pixel for pixel with values computed here.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/pixel.h"
#include "startup/korvane_label.h"
#include "tests/support/engine_session.h"

using korvane_test::EngineSession;

namespace {

// The device screen in pixels. The default 640 x 480 script coordinates shrink by 424/640, so
// script 160 lands on device 106; the tests with ;mode320 enlarge by 424/320, so 40 lands on 53.
constexpr int W = 424, H = 318;
// Nearly black, but not 0: a pixel that was left alone can be told from one that was cleared or
// copied as black.
constexpr uint16_t UNTOUCHED = 0x0841;

// The unsigned factors make the arithmetic wrap modulo 2^32, which is well defined, and bits 8 to
// 23 of the sum become the pixel. (1, 0) gives 0x9E3779B8 and so 0x3779; (0, 0) gives 0, the same
// as black.
uint16_t patternAt(int x, int y) { return uint16_t((x * 2654435761u + y * 40503u + 7) >> 8); }

// A working pixel's R, G, B as the capture makes them from RGB565.
uint32_t expanded(uint16_t p) { return uint32_t((p >> 11) << 3) << 16 | uint32_t(((p >> 5) & 63) << 2) << 8 | (p & 31) << 3; }

// w x h of patternAt (shifted by seed), opaque, in cells.
void patternSprite(SpriteInfo& sp, int w, int h, int cells = 1, int seed = 0) {
    // w is the width of all cells together: 40 with two cells makes cells 20 wide, side by side in
    // one picture.
    sp.cell_count = cells;
    // ASSERT_TRUE needs a void function and on failure leaves this helper alone; the calling test
    // goes on with an unfilled sprite.
    ASSERT_TRUE(sp.allocateImage(w, h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) sp.image->row(y)[x] = patternAt(x + seed, y);
    // The alpha values lie in one run of w * h without row padding, unlike the picture, which is
    // addressed through row().
    std::fill(sp.alpha, sp.alpha + w * h, 255);
}

// A device screen's worth of expected pixels.
struct Screen {
    // The default fill matches what DrawGame puts on the real screen, so a test paints just the
    // pixels it expects to change.
    explicit Screen(uint16_t fill = UNTOUCHED) : px(size_t(W) * H, fill) {}
    // There is no range check; callers clip first.
    uint16_t& at(int x, int y) { return px[size_t(y) * W + x]; }
    // A cell of a record placed with its top-left corner at (x, y), clipped.
    void put(const SpriteInfo& sp, int cell, int x, int y) {
        // Copies pixels as they are, ignoring alpha and the record's own position. Cell n starts
        // at column n * rect.w of the picture, so rect.w has to be the width of one cell.
        for (int r = 0; r < sp.rect.h; r++)
            for (int c = 0; c < sp.rect.w; c++)
                if (x + c >= 0 && x + c < W && y + r >= 0 && y + r < H)
                    at(x + c, y + r) = sp.image->row(r)[cell * sp.rect.w + c];
    }
    std::vector<uint16_t> px;
};

// A picture read back from a file. A width and height of 0 mean that reading failed, and then at()
// has nothing to index.
struct Capture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
    uint32_t at(int x, int y) const { return rgb[size_t(y) * w + x]; }
};

// A BMP file the engine wrote, read back through SDL.
Capture readBmp(const std::string& host_path) {
    // Returned with size 0 x 0 when loading fails, so that differences() gives up on the size
    // check and does not read from an empty vector.
    Capture out;
    SDL_Surface* s = SDL_LoadBMP(host_path.c_str());
    if (!s) {
        ADD_FAILURE() << "no BMP at " << host_path << ": " << SDL_GetError();
        return out;
    }
    out.w = s->w;
    out.h = s->h;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) {
            // Cleared first because a pixel may have fewer than four bytes, and memcpy then fills
            // just part of the value.
            uint32_t v = 0;
            // Rows are found through pitch, since BMP surfaces can have padding at the end of a
            // row.
            std::memcpy(&v, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                        s->format->BytesPerPixel);
            uint8_t r, g, b;
            SDL_GetRGB(v, s->format, &r, &g, &b);
            out.rgb.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    SDL_FreeSurface(s);
    return out;
}

// The number of pixels of a full-screen capture that differ from the expected
// screen (the first few are reported).
int differences(const Capture& shot, Screen& expected, const char* what) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns an
    // int.
    EXPECT_EQ(shot.w, W) << what;
    EXPECT_EQ(shot.h, H) << what;
    // -1 is not 0 either, so a caller that expects 0 differences fails as well, and at() is not
    // used with the wrong dimensions.
    if (shot.w != W || shot.h != H) return -1;
    // The count goes up for each differing pixel, but the && keeps the message to the first three;
    // one wrong command could otherwise print over a hundred thousand lines.
    int count = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (shot.at(x, y) != expanded(expected.at(x, y)) && ++count <= 3)
                ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << shot.at(x, y) << " instead of "
                              << expanded(expected.at(x, y));
    return count;
}

// A game whose start label is the body, with the engine started so the test
// can lay out layers before the script runs.
struct DrawGame {
    // The header goes in front of *define, so that a line such as ;mode320 is the first of the
    // script. The closing "end" stops the script, which lets loop() return.
    explicit DrawGame(const std::string& body, const std::string& header = "") {
        run.writeScript(header + "*define\ngame\n*start\n" + body + "end\n");
        EXPECT_EQ(run.start(), 0);
        // These are copies of the surface records, yet they refer to the engine's own pixels. Both
        // the displayed screen and the composite get the marker colour, so leftovers of either
        // show up in a capture.
        Surface16 screens[2] = {g().screen, g().drawComposite()};
        for (const Surface16& s : screens)
            for (int y = 0; y < s.h; y++) std::fill(s.row(y), s.row(y) + s.w, UNTOUCHED);
    }
    GraphicsState& g() { return run.engine().graphicsState(); }
    // Script to device units through the engine's own conversion, so expected positions are
    // rounded the same way as the drawn ones. Valid after start(), which the constructor has
    // called.
    int dev(int v) { return run.engine().deviceGeometry().toDevice(v); }
    // Runs the script to its end. Layers, flags and files have to be prepared before this, and
    // captures can be read after it.
    void loop() {
        run.loop();
        EXPECT_EQ(run.exitStatus(), 0);
    }
    Capture shot(const std::string& name) { return readBmp(run.game.file(name)); }
    // A full-screen background of patternAt.
    void patternBackground() { patternSprite(g().background, W, H); }
    EngineSession run;
};

// "getscreenshot 424,318" and "savescreenshot" of the whole device screen.
std::string capture(const std::string& name) { return "getscreenshot 424,318\nsavescreenshot \"" + name + "\"\n"; }

// ---- off-screen drawing ------------------------------------------------------

TEST(DrawCommands, DrawclearAndDrawspThenDrawShowOnlyTheSpriteOnBlack) {
    // Three captures in one run: a sprite on black, the same sprite half opaque and partly off the
    // left edge on a fill, and the screen composed again from the layers.
    DrawGame game("drawclear\ndrawsp 3,1,256,40,80\ndraw\n" + capture("a.bmp") +
                  "drawfill 255,128,0\ndrawsp 3,0,128,-20,300\ndraw\n" + capture("b.bmp") +
                  "repaint\n" + capture("c.bmp"));
    game.patternBackground();
    patternSprite(game.g().sprites[3], 40, 20, 2, 1000);
    // A pending dirty area must not make "draw" compose the layers: the background would then
    // appear in the first capture.
    game.g().dirty.addRect(0, 0, 5, 5);
    game.loop();
    const SpriteInfo& sp = game.g().sprites[3];
    EXPECT_EQ(sp.cell, 0) << "the cell drawn is not kept";

    Screen a(0);
    a.put(sp, 1, game.dev(40), game.dev(80));
    EXPECT_EQ(differences(game.shot("a.bmp"), a, "drawsp on black"), 0);

    // The fill covers the whole off-screen picture, so nothing of the first drawsp remains in the
    // expected screen.
    Screen b(rgbTo565(255, 128, 0));
    // Opacity 128 times the sprite's alpha 255 is 32640, and shifted right by 11 that is a blend
    // weight of 15.
    const uint32_t f = (128 * 255) >> 11;
    for (int r = 0; r < 20; r++)
        for (int c = 0; c < 20; c++) {
            int x = game.dev(-20) + c, y = game.dev(300) + r;
            if (x >= 0) b.at(x, y) = blend565(b.at(x, y), sp.image->row(r)[c], f);
        }
    EXPECT_EQ(differences(game.shot("b.bmp"), b, "drawsp half opaque on a fill"), 0);

    // A composing presentation repaints from the layers: the sprite is not shown.
    Screen c;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) c.at(x, y) = patternAt(x, y);
    EXPECT_EQ(differences(game.shot("c.bmp"), c, "repaint after draw"), 0);
}

TEST(DrawCommands, DrawbgAndTheTransformedDrawsPlaceTheirPictures) {
    // Later lines draw over earlier ones. The extreme matrix of the fourth drawsp3 line has
    // opacity 0, so it leaves no mark, but it is the last one stored on sprite 4. The line before
    // it, with matrix values at the limits of int, must draw nothing either.
    DrawGame game("drawclear\ndrawbg\ndrawsp2 3,1,256,320,240,100,100,0\n"
                  "drawsp3 4,0,256,100,100,-977,0,0,977\n"
                  "drawsp3 4,0,256,500,300,30,20,15,10\n"  // singular: nothing
                  "drawsp3 4,0,256,0,0,2147483647,-2147483648,2147483647,2147483647\n"
                  "drawsp3 4,0,0,0,0,1,2147483647,-1,1\n"
                  "draw\n" + capture("t.bmp"));
    SpriteInfo& bg = game.g().background;
    // Smaller than the screen, so that the black of drawclear stays visible around it and its
    // offset of (5, 7) in device pixels can be checked.
    patternSprite(bg, 100, 50, 1, 77);
    bg.rect.x = 5;
    bg.rect.y = 7;
    patternSprite(game.g().sprites[3], 40, 20, 2, 500);
    patternSprite(game.g().sprites[4], 20, 20, 1, 900);
    game.loop();

    Screen t(0);
    t.put(bg, 0, 5, 7);
    // Zoom 100 and angle 0 put the cell's centre at the point.
    t.put(game.g().sprites[3], 1, game.dev(320) - 10, game.dev(240) - 10);
    // (-977, 0; 0, 977) inverts to (-1024, 0; 0, 1024): an exact mirror image.
    const SpriteInfo& m = game.g().sprites[4];
    const int cx = game.dev(100), cy = game.dev(100);
    // Mirroring shifts the picture one column to the right: an unturned cell would cover cx - 10
    // to cx + 9, this one covers cx - 9 to cx + 10. At j = cx - 9 the source column is 19, at j =
    // cx + 10 it is 0.
    for (int i = cy - 10; i < cy + 10; i++)
        for (int j = cx - 9; j <= cx + 10; j++) t.at(j, i) = m.image->row(i - cy + 10)[cx + 10 - j];
    EXPECT_EQ(differences(game.shot("t.bmp"), t, "drawbg, drawsp2, drawsp3"), 0);

    // The last matrix stays on the sprite; its own area fields do not change.
    EXPECT_EQ(m.matrix[0][1], INT_MAX);
    EXPECT_EQ(m.zoom_x, 0);
}

// ---- blt ---------------------------------------------------------------------

// What blt with these device values shows, step by step.
void applyBlt(Screen& e, const SpriteInfo& sheet, const int64_t v[8]) {
    // 64 bits, because the tests pass values near INT_MIN and INT_MAX: the sum dx + dw and the
    // product (x - dx) * sw would overflow an int.
    const int64_t dx = v[0], dy = v[1], dw = v[2], dh = v[3], sx = v[4], sy = v[5], sw = v[6], sh = v[7];
    const int sheet_w = sheet.image->w, sheet_h = sheet.image->h;
    // Black for a source position outside the sheet. The sheet must have a picture; it is read
    // without a null check.
    auto sheetAt = [&](int64_t u, int64_t r) -> uint16_t {
        return u >= 0 && u < sheet_w && r >= 0 && r < sheet_h ? sheet.image->row(int(r))[u] : 0;
    };
    // A size of 0 copies nothing. Leaving here also keeps dw and dh out of the divisions below
    // when they are 0.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // Equal sizes count as straight just when they are positive; equal negative sizes go to the
    // scaled case.
    if (dw == sw && sw > 0 && dh == sh && sh > 0) {  // straight, clipped to both
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const int64_t u = x - dx + sx, r = y - dy + sy;
                // A straight copy leaves the screen as it was where the sheet has no pixel, while
                // the scaled copy below paints such places black.
                if (x >= dx && x < dx + dw && y >= dy && y < dy + dh && u >= 0 && u < sheet_w && r >= 0 &&
                    r < sheet_h)
                    e.at(x, y) = sheetAt(u, r);
            }
        return;
    }
    // A negative size extends to the left or upwards from dx, dy, and dx itself is then not
    // covered. With dx 106, dw -53, sw 53 and sx 0, the covered columns are 53 to 105, and column
    // 105 reads -1 * 53 / -53 = sheet column 1.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x >= std::min(dx, dx + dw) && x < std::max(dx, dx + dw) && y >= std::min(dy, dy + dh) &&
                y < std::max(dy, dy + dh))
                e.at(x, y) = sheetAt((x - dx) * sw / dw + sx, (y - dy) * sh / dh + sy);
}

// The blt commands of a script line by line: eight script values each.
void applyBlts(DrawGame& game, Screen& e, const std::vector<std::vector<int>>& blts) {
    // Applied in script order, because a later copy covers an earlier one where they overlap.
    for (const auto& b : blts) {
        int64_t v[8];
        // Positions and sizes are each converted on their own, as are the source values. Equal
        // script sizes therefore stay equal on the device, and a straight copy stays straight.
        for (int i = 0; i < 8; i++) v[i] = game.dev(b[size_t(i)]);
        applyBlt(e, game.g().btndef_picture, v);
    }
}

// Script and expected picture are made from one table, so the two cannot drift apart when a row is
// changed.
std::string bltScript(const std::vector<std::vector<int>>& blts) {
    std::string s;
    for (const auto& b : blts) {
        s += "blt ";
        for (int i = 0; i < 8; i++) s += std::to_string(b[size_t(i)]) + (i < 7 ? "," : "\n");
    }
    return s;
}

TEST(DrawCommands, BltCopiesStraightOrMirroredWithBlackOutsideTheSheet) {
    const std::vector<std::vector<int>> blts = {
        {80, 80, 40, 40, 8, 4, 40, 40},     // straight onto the display
        {160, 0, -80, 80, 0, 0, 80, 80},    // mirrored left to right, rows past the sheet black
        {320, 240, 80, -160, 40, 20, 40, 40},  // enlarged and upside down
        {600, 300, 80, 80, 40, 20, 40, 40},    // enlarged, clipped at the bottom right
    };
    // The sheet is put in place after the engine has started and before the script runs; the
    // script itself loads no picture.
    DrawGame game(bltScript(blts) + capture("blt.bmp"));
    patternSprite(game.g().btndef_picture, 60, 40, 1, 300);
    game.loop();
    Screen e;
    applyBlts(game, e, blts);
    // The mirrored copy: the column left of dx shows sheet column 1 (column 0
    // would be at dx itself, outside the copy); its rows from 40 on lie below
    // the sheet and are black.
    EXPECT_EQ(e.at(game.dev(160) - 1, 0), game.g().btndef_picture.image->row(0)[1]);
    EXPECT_EQ(e.at(60, 45), 0);
    EXPECT_EQ(differences(game.shot("blt.bmp"), e, "blt"), 0);
}

TEST(DrawCommands, BltWithoutASheetOrWithBadSizesStaysOnTheScreen) {
    // Zero sizes, two negative sizes, values at the limits of int, and sizes far larger than
    // screen and sheet. What matters is that no pixel outside either surface is read or written.
    const std::vector<std::vector<int>> bad = {
        {0, 0, 0, 10, 0, 0, 10, 10},
        {0, 0, 10, 10, 0, 0, 10, 0},
        {0, 0, -10, -10, 0, 0, -10, -10},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 1, 1},
        {INT_MAX, 0, INT_MIN, 100, INT_MIN, 0, INT_MAX, 100},
        {10, 10, 100000, 100000, 0, 0, 100000, 100000},
        {-50, -50, 100000, 200, -7, 3, 3, 100000},
    };
    // With no button sheet loaded, each of these lines must leave the screen alone. applyBlt is
    // not used here, as it needs a sheet.
    DrawGame none(bltScript(bad) + capture("none.bmp"));
    none.loop();
    Screen unchanged;
    EXPECT_EQ(differences(none.shot("none.bmp"), unchanged, "blt without a sheet"), 0);

    // The same lines with a 30 x 30 sheet do show something. The sixth puts the sheet down
    // unscaled, and the last starts its source left of the sheet, so it paints a black band over
    // the upper part of the screen.
    DrawGame some(bltScript(bad) + capture("some.bmp"));
    patternSprite(some.g().btndef_picture, 30, 30);
    some.loop();
    Screen e;
    applyBlts(some, e, bad);
    EXPECT_EQ(differences(some.shot("some.bmp"), e, "blt with bad sizes"), 0);
}

// ---- bars and number displays ------------------------------------------------

TEST(DrawCommands, BarsAreDrawnAboveTheSpritesAtValueOverMaximumOfTheirWidth) {
    // The arguments are bar number, value, x, y, full width, height, maximum and colour. Bars 1,
    // 2, 3 and 100 must leave no mark on the capture.
    DrawGame game(
        "bar 0,50,40,40,200,20,100,\"#FF0000\"\n"
        "bar 1,10,0,0,100,10,0,\"#00FF00\"\n"     // maximum 0
        "bar 2,-5,0,100,100,10,100,\"#00FF00\"\n"  // negative value
        "bar 3,100,0,200,100,-10,100,\"#00FF00\"\n"  // negative height
        "bar 4,2147483647,300,220,100,10,1,\"#0000FF\"\n"  // far past its maximum
        "bar 100,1,0,0,1,1,1,\"#FFFFFF\"\n"
        "repaint\n" + capture("bars.bmp") + "barclear\nrepaint\n" + capture("cleared.bmp"),
        ";mode320\n");
    game.patternBackground();
    // Large enough to lie under bar 0, which shows that the bar is drawn above the sprite and not
    // beneath it.
    patternSprite(game.g().sprites[0], 300, 100, 1, 3);
    game.g().sprites[0].shown = true;
    game.loop();

    Screen e;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) e.at(x, y) = patternAt(x, y);
    e.put(game.g().sprites[0], 0, 0, 0);
    // Copied before the bars are painted in: it is the picture expected again after barclear.
    Screen cleared = e;
    // 200 x 424 / 320 = 265 wide at the maximum; 50 of 100 is 132.
    for (int y = game.dev(40); y < game.dev(40) + game.dev(20); y++)
        for (int x = game.dev(40); x < game.dev(40) + 132; x++) e.at(x, y) = rgbTo565(255, 0, 0);
    // Bar 4 would be 2147483647 times its full width. It has to be cut at the right edge without
    // overflowing, so columns 397 to 423 are blue.
    for (int y = game.dev(220); y < std::min(H, game.dev(220) + game.dev(10)); y++)
        for (int x = game.dev(300); x < W; x++) e.at(x, y) = rgbTo565(0, 0, 255);
    EXPECT_EQ(differences(game.shot("bars.bmp"), e, "bars"), 0);
    EXPECT_EQ(differences(game.shot("cleared.bmp"), cleared, "after barclear"), 0);
    // barclear must release the records themselves, not merely hide them.
    for (const auto& bar : game.g().bars) EXPECT_EQ(bar, nullptr);
}

TEST(DrawCommands, BarRecordsKeepWhatTheScriptGave) {
    // Bar 0 is given twice, and the second line replaces the first record.
    DrawGame game("bar 0,50,40,40,200,20,100,\"#FF0000\"\nbar 1,10,0,0,100,10,0,\"#00FF00\"\n"
                  "bar 0,25,40,40,200,20,100,\"#FF0000\"\n",
                  ";mode320\n");
    game.loop();
    const auto& bars = game.g().bars;
    ASSERT_NE(bars[0], nullptr);
    EXPECT_EQ(bars[0]->value, 25);
    // full_width is the device width at the maximum, 200 * 424 / 320 = 265; the script's 200 is
    // not kept.
    EXPECT_EQ(bars[0]->full_width, 265);
    EXPECT_EQ(bars[0]->max_value, 100);
    EXPECT_EQ(bars[0]->rect.x, 53);
    // 20 * 424 / 320 is 26.5, cut to 26.
    EXPECT_EQ(bars[0]->rect.h, 26);
    ASSERT_NE(bars[0]->image, nullptr);
    // The picture is as wide as the filled part: 265 * 25 / 100 = 66.25, cut to 66.
    EXPECT_EQ(bars[0]->image->w, 66);
    EXPECT_EQ(bars[0]->fill_color, (Rgb{255, 0, 0}));
    ASSERT_NE(bars[1], nullptr);
    EXPECT_EQ(bars[1]->image, nullptr) << "a maximum of 0 gives no picture";
    EXPECT_EQ(bars[1]->max_value, 0);
}

TEST(DrawCommands, PrnumShowsThreeFullWidthCharactersThroughTheTextSpriteBuilder) {
    DrawGame game("prnum 0,7,40,40,24,20,\"#FFFFFF\"\nprnum 1,1234,0,0,10,10,\"#FF0000\"\n"
                  "prnum 2,-5,0,0,10,10,\"#FF0000\"\nprnum 3,-2147483648,0,0,10,10,\"#FF0000\"\n"
                  "prnum 4,2147483647,0,0,10,10,\"#FF0000\"\nprnum 5,0,0,0,10,10,\"#FF0000\"\n"
                  "prnum 1,-99,0,0,10,10,\"#00FF00\"\nprnum -1,1,0,0,1,1,\"#FFFFFF\"\n"
                  "repaint\n" + capture("numbers.bmp") + "prnumclear\n");
    game.patternBackground();
    // The text subsystem draws text sprites; here a block of the cell colour,
    // one glyph size per character.
    std::vector<std::string> built;
    // Replaces the engine's builder, so no font is needed. It records the text of each sprite
    // built, in order, and must be set before the script runs.
    game.g().pictures.text_sprite_builder = [&](SpriteInfo& sp, const TextFont*) {
        built.push_back(*sp.image_file);
        // One glyph is scaled and then tripled. For width 10 that is 6 * 3 = 18, not the 19 that
        // scaling 30 at once would give.
        const int w = game.dev(sp.glyph_width) * 3, h = game.dev(sp.glyph_height);
        if (!sp.allocateImage(w, h)) return;
        const Rgb c = sp.cell_colors.at(0);
        sp.fillImage(c.r, c.g, c.b, 255);
    };
    // Numbers are padded on the left to three characters, and longer ones keep their first three:
    // 1234 becomes 123 and -2147483648 becomes -21.
    const std::string expected_texts[] = {"　　７", "１２３", "　－５", "－２１", "２１４", "　　０", "－９９"};
    game.loop();

    // Eight prnum lines but seven texts: display -1 does not exist and builds nothing. ASSERT,
    // since the loop below indexes up to 6.
    ASSERT_EQ(built.size(), 7u);
    for (int i = 0; i < 7; i++) EXPECT_EQ(korvane_test::utf8(built[i]), expected_texts[i]) << i;
    for (const auto& number : game.g().number_displays) EXPECT_EQ(number, nullptr) << "prnumclear";

    // Displays 1..5 overlap at (0, 0), the last one red; display 0 at (40, 40).
    Screen e;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) e.at(x, y) = patternAt(x, y);
    // Display 1 was redefined in green, but display 5 is drawn later at the same place and hides
    // it.
    for (int y = 0; y < game.dev(10); y++)
        for (int x = 0; x < game.dev(10) * 3; x++) e.at(x, y) = rgbTo565(255, 0, 0);
    for (int y = game.dev(40); y < game.dev(40) + game.dev(20); y++)
        for (int x = game.dev(40); x < game.dev(40) + game.dev(24) * 3; x++) e.at(x, y) = 0xFFFF;
    EXPECT_EQ(differences(game.shot("numbers.bmp"), e, "number displays"), 0);
}

TEST(DrawCommands, PrnumRecordIsATextSpriteOfOneColourInScriptCharacterSizes) {
    DrawGame game("prnum 0,7,40,80,24,20,\"#102030\"\n");
    game.loop();
    const auto& d = game.g().number_displays[0];
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->transparency, TEXT);
    EXPECT_EQ(d->cell_count, 1);
    ASSERT_EQ(d->cell_colors.size(), 1u);
    EXPECT_EQ(d->cell_colors[0], (Rgb{0x10, 0x20, 0x30}));
    // The glyph size stays in script units and is scaled when the text is built, whereas rect
    // already holds device pixels.
    EXPECT_EQ(d->glyph_width, 24);
    EXPECT_EQ(d->glyph_height, 20);
    EXPECT_EQ(d->rect.x, game.dev(40));
    EXPECT_EQ(d->rect.y, game.dev(80));
    EXPECT_EQ(d->value, 7);
    EXPECT_EQ(korvane_test::utf8(*d->image_file), "　　７");
}

// ---- sp_rgb_gradation and the colour passes ----------------------------------

TEST(DrawCommands, SpRgbGradationRecoloursTheKeyRowsOfAShownSprite) {
    // The arguments are sprite number, upper colour, lower colour, key colour and alpha. The last
    // three lines name a sprite without a picture and numbers out of range; they must change
    // nothing.
    DrawGame game("sp_rgb_gradation 5,255,0,0,0,0,255,16,32,48,200\n"
                  "sp_rgb_gradation 6,1,2,3,4,5,6,7,8,9,10\n"      // no picture
                  "sp_rgb_gradation 5000,1,2,3,4,5,6,7,8,9,10\n"   // no such sprite
                  "sp_rgb_gradation -1,0,0,0,255,255,255,0,0,0,255\n"
                  "repaint\n" + capture("grad.bmp"));
    game.patternBackground();
    SpriteInfo& sp = game.g().sprites[5];
    patternSprite(sp, 12, 30, 1, 40);
    const uint16_t key = rgbTo565(16, 32, 48);
    // The pattern might contain the key colour by chance. Such pixels are cleared so that the key
    // rows are exactly 10 to 20.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 12; x++)
            if (sp.image->row(y)[x] == key) sp.image->row(y)[x] = 0;
    // One key pixel per row at column y % 12: row 10 has it in column 10, row 20 in column 8.
    for (int y = 10; y <= 20; y++) sp.image->row(y)[y % 12] = key;
    sp.rect.x = 30;
    sp.rect.y = 40;
    sp.shown = true;
    // The expected screen is built before loop(), because the command overwrites the key pixels in
    // the sprite's own picture.
    Screen e;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) e.at(x, y) = patternAt(x, y);
    for (int r = 0; r < 30; r++)
        for (int c = 0; c < 12; c++) e.at(30 + c, 40 + r) = sp.image->row(r)[c];
    // The keyed pixels take the row's colour at alpha 200 over the background.
    for (int y = 10; y <= 20; y++) {
        // The colour runs from the first key row to the last in ten steps. Division cuts towards
        // zero, so in row 15 red is 255 - 127 = 128 and blue is 127.
        const int i = y - 10;
        const uint16_t colour = rgbTo565(255 + i * -255 / 10, 0, i * 255 / 10);
        uint16_t& px = e.at(30 + y % 12, 40 + y);
        // Full opacity 256 times alpha 200 is 51200, and shifted right by 11 that is a blend
        // weight of 25.
        px = blend565(patternAt(30 + y % 12, 40 + y), colour, (256 * 200) >> 11);
    }
    game.loop();
    // The picture holds the unblended row colour; the alpha takes effect when the sprite is
    // composed.
    EXPECT_EQ(sp.image->row(10)[10], rgbTo565(255, 0, 0));
    EXPECT_EQ(sp.image->row(20)[8], rgbTo565(0, 0, 255));
    EXPECT_EQ(differences(game.shot("grad.bmp"), e, "sp_rgb_gradation"), 0);
}

// Flipping the 16 bits turns each channel c into 31 - c, or 63 - c for green.
uint16_t negative(uint16_t p) { return p ^ 0xFFFF; }

uint16_t monochrome(uint16_t p, Rgb tint) {
    const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
    // The weights add up to 256, so the shift by 8 gives a weighted mean that stays within a byte.
    const int i = (77 * r + 151 * g + 28 * b) >> 8;
    return rgbTo565((i * tint.r) >> 8, (i * tint.g) >> 8, (i * tint.b) >> 8);
}

TEST(DrawCommands, NegativeAndMonochromePassesInBothOrders) {
    // nega 1 inverts before the monochrome pass, nega 2 after it. Each step changes the modes and
    // repaints, so a mode left over from an earlier step would show in the next capture.
    DrawGame game("nega 1\nrepaint\n" + capture("n.bmp") + "nega 0\nmonocro \"#FF8040\"\nrepaint\n" +
                  capture("m.bmp") + "nega 1\nrepaint\n" + capture("nm.bmp") + "nega 2\nrepaint\n" +
                  capture("mn.bmp") + "monocro OFF\nnega 0\nrepaint\n" + capture("plain.bmp"));
    game.patternBackground();
    game.loop();
    const Rgb tint{0xFF, 0x80, 0x40};
    struct Pass {
        const char* file;
        std::function<uint16_t(uint16_t)> f;
    } passes[] = {
        {"n.bmp", negative},
        {"m.bmp", [&](uint16_t p) { return monochrome(p, tint); }},
        {"nm.bmp", [&](uint16_t p) { return monochrome(negative(p), tint); }},
        {"mn.bmp", [&](uint16_t p) { return negative(monochrome(p, tint)); }},
        {"plain.bmp", [](uint16_t p) { return p; }},
    };
    // The passes start from the untouched background pattern each time; they do not build on one
    // another.
    for (const Pass& pass : passes) {
        Screen e;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) e.at(x, y) = pass.f(patternAt(x, y));
        EXPECT_EQ(differences(game.shot(pass.file), e, pass.file), 0);
    }
    // The table holds the tint scaled by brightness: 255 * 255 >> 8 is 254, 255 * 128 >> 8 is 127
    // and 255 * 64 >> 8 is 63.
    EXPECT_EQ(game.g().monochrome_table[255], (Rgb{254, 127, 63}));
}

// ---- copies of the screen, repaint, shakes -----------------------------------

TEST(DrawCommands, BgcpyMakesTheDisplayedScreenTheBackgroundAndOfscpyCopiesItToComposite) {
    DrawGame game("bgcpy\ndrawclear\ndrawbg\ndraw\n" + capture("bg.bmp"));
    SpriteInfo& bg = game.g().background;
    patternSprite(bg, W, H, 2, 0);  // two cells, keyed: bgcpy makes it one opaque cell
    bg.transparency = TOP_LEFT;
    // An offset that bgcpy has to reset; otherwise drawbg would place the copied screen 17 pixels
    // to the right.
    bg.rect.x = 17;
    // The displayed screen gets a pattern unlike the background's, so the capture tells which of
    // the two was drawn.
    const Surface16& screen = game.g().screen;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) screen.row(y)[x] = patternAt(x * 3, y + 1);
    game.loop();
    EXPECT_EQ(bg.cell_count, 1);
    EXPECT_EQ(bg.transparency, OPAQUE);
    EXPECT_EQ(bg.rect.x, 0);
    Screen e;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) e.at(x, y) = patternAt(x * 3, y + 1);
    EXPECT_EQ(differences(game.shot("bg.bmp"), e, "bgcpy then drawbg"), 0);

    // drawclear first blackens the composite, so the pattern can reach the capture only if ofscpy
    // copies it there from the screen.
    DrawGame ofs("drawclear\nofscpy\ndraw\n" + capture("ofs.bmp"));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) ofs.g().screen.row(y)[x] = patternAt(x, y * 5);
    ofs.loop();
    Screen o;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) o.at(x, y) = patternAt(x, y * 5);
    EXPECT_EQ(differences(ofs.shot("ofs.bmp"), o, "ofscpy"), 0);
}

TEST(DrawCommands, QuakeAndRepaintShowTheComposedScreen) {
    // Includes shakes with a duration of 0 and of 1. The screen starts in the marker colour, so
    // the command itself has to compose the background and end with it at rest.
    for (const char* command : {"quake 10,20\n", "quakex 3,0\n", "quakey 1,1\n", "repaint\n"}) {
        DrawGame game(std::string(command) + capture("q.bmp"));
        game.patternBackground();
        game.loop();
        Screen e;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) e.at(x, y) = patternAt(x, y);
        EXPECT_EQ(differences(game.shot("q.bmp"), e, command), 0);
        EXPECT_EQ(game.g().dirty.bounds.w, 0) << command << ": dirty cleared";
    }
}

// ---- capture -----------------------------------------------------------------

TEST(DrawCommands, GetscreenshotSizes) {
    // args can carry a second getscreenshot line. Sizes below 1 become 1, and a size that is too
    // large also drops the screenshot taken before it.
    struct Case {
        const char* args;
        bool rescale_disabled;
        int w, h;  // 0: no screenshot
    } cases[] = {
        {"100,75\ngetscreenshot 100,80", false, 100, 80},
        {"0,0", false, 1, 1},
        {"-3,5", false, 1, 5},
        {"100000,100000", false, 0, 0},
        {"100,100\ngetscreenshot 100000,10", false, 0, 0},
        {"160,120", true, 106, 79},  // 640 x 480 script on the 424 x 318 device
        {"424,318", false, 424, 318},
    };
    for (const Case& c : cases) {
        DrawGame game(std::string("getscreenshot ") + c.args + "\n");
        // Set before the script runs. With it the requested size is converted to device units, 160
        // * 424 / 640 = 106 and 79.5 cut to 79; without it the size is taken as given.
        game.run.engine().rescale_disabled = c.rescale_disabled;
        game.loop();
        const ArgbImage& shot = game.run.engine().drawingState().screenshot;
        EXPECT_EQ(shot.width(), c.w) << c.args;
        EXPECT_EQ(shot.height(), c.h) << c.args;
    }
}

TEST(DrawCommands, AReducedScreenshotKeepsTheScreenCornersExactly) {
    DrawGame game("getscreenshot 160,120\nsavescreenshot \"thumb.bmp\"\n");
    const Surface16& screen = game.g().screen;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) screen.row(y)[x] = patternAt(x, y);
    game.loop();
    Capture t = game.shot("thumb.bmp");
    ASSERT_EQ(t.w, 160);
    ASSERT_EQ(t.h, 120);
    // The first and last column and row of the thumbnail must come from the first and last of the
    // screen, with no blending or offset at the edges.
    EXPECT_EQ(t.at(0, 0), expanded(patternAt(0, 0)));
    EXPECT_EQ(t.at(159, 0), expanded(patternAt(W - 1, 0)));
    EXPECT_EQ(t.at(0, 119), expanded(patternAt(0, H - 1)));
    EXPECT_EQ(t.at(159, 119), expanded(patternAt(W - 1, H - 1)));
}

struct Listing {
    std::vector<std::string> names;
    bool has(const std::string& n) const { return std::find(names.begin(), names.end(), n) != names.end(); }
};

// Lists one directory, not its subdirectories. Sorted, because directory_iterator gives no fixed
// order and the tests compare whole lists.
Listing listing(const std::string& dir) {
    Listing l;
    for (const auto& e : std::filesystem::directory_iterator(dir)) l.names.push_back(e.path().filename().string());
    std::sort(l.names.begin(), l.names.end());
    return l;
}

TEST(DrawCommands, SavescreenshotWritesBmpOnlyAndNeverOutsideTheGameDirectory) {
    // The process id keeps parallel runs apart and makes it unlikely that an older file is
    // mistaken for an escaped one.
    const std::string escape = "korvane-draw-escape-" + std::to_string(getpid()) + ".bmp";
    // 252 + 4 = 256 bytes, one more than the longest name accepted.
    const std::string long_name = std::string(252, 'a') + ".bmp";
    DrawGame game("savescreenshot \"early.bmp\"\n" + std::string("getscreenshot 20,10\n") +
                  "savescreenshot \"shot.png\"\n"
                  "savescreenshot \"..\\" + escape + "\"\n"
                  "savescreenshot \"sav/../../" + escape + "\"\n"
                  "savescreenshot \"/tmp/" + escape + "\"\n"
                  "savescreenshot \"\\" + escape + "\"\n"
                  "savescreenshot \"C:\\" + escape + "\"\n"
                  "savescreenshot \"" + long_name + "\"\n"
                  "savescreenshot2 \"sav/ok.bmp\"\n");
    // Creates sav, so that "sav/../../" passes through a directory that exists and the final
    // savescreenshot2 has a place to write to.
    game.run.game.writeFile("sav/keep.txt", "x");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    game.loop();
    // Pushes text still held in the stdio buffer into the captured stream before it is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    // Compared as a whole, so an extra, missing or reordered message fails. Names appear as the
    // script wrote them, with their backslashes.
    EXPECT_EQ(out,
              "savescreenshot: file shot.png is not supported.\n"
              "savescreenshot: file ..\\" + escape + " lies outside the game directory; nothing is written.\n"
              "savescreenshot: file sav/../../" + escape + " lies outside the game directory; nothing is written.\n"
              "savescreenshot: file /tmp/" + escape + " lies outside the game directory; nothing is written.\n"
              "savescreenshot: file \\" + escape + " lies outside the game directory; nothing is written.\n"
              "savescreenshot: file C:\\" + escape + " lies outside the game directory; nothing is written.\n"
              "savescreenshot: a file name of 256 bytes is longer than 255; nothing is written.\n");
    EXPECT_NE(err.find("savescreenshot: no screenshot has been taken; early.bmp is not written.\n"), std::string::npos)
        << err;
    const std::string root = game.run.game.path();
    const std::string parent = std::filesystem::path(root).parent_path().string();
    EXPECT_FALSE(std::filesystem::exists(parent + "/" + escape));
    EXPECT_FALSE(std::filesystem::exists("/tmp/" + escape));
    EXPECT_FALSE(std::filesystem::exists("/" + escape));
    Listing top = listing(root);
    EXPECT_FALSE(top.has("early.bmp"));
    EXPECT_FALSE(top.has("shot.png"));
    EXPECT_FALSE(top.has(long_name));
    // A backslash is an ordinary character in a POSIX file name, so a badly handled path could end
    // up here as a file called "..\" plus the name; the search looks for the name anywhere.
    for (const std::string& n : top.names) EXPECT_EQ(n.find(escape), std::string::npos) << n;
    // The exact list also shows that the successful write leaves no temporary file beside ok.bmp.
    EXPECT_EQ(listing(root + "/sav").names, (std::vector<std::string>{"keep.txt", "ok.bmp"}));
    EXPECT_EQ(game.shot("sav/ok.bmp").w, 20);
}

TEST(DrawCommands, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    // Two writes that have to fail: one into a read-only directory, one onto a name that is a
    // directory.
    DrawGame game("getscreenshot 8,8\nsavescreenshot \"ro\\old.bmp\"\nsavescreenshot \"dir.bmp\"\n");
    const std::string root = game.run.game.path();
    game.run.game.writeFile("ro/old.bmp", "OLD");
    std::filesystem::create_directory(root + "/dir.bmp");
    // The game directory must stay writable for the ordinary user, so that the write to dir.bmp
    // fails because of the directory and not for lack of permission.
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);
    ASSERT_EQ(chmod((root + "/ro").c_str(), 0555), 0);
    // The superuser writes into read-only directories; the game then runs as
    // an ordinary user, as a player would.
    const bool as_root = geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    testing::internal::CaptureStderr();
    game.loop();
    const std::string err = testing::internal::GetCapturedStderr();
    if (as_root) {
        // The user id is restored before the checks, since it belongs to the whole process and
        // later tests would inherit it.
        ASSERT_EQ(seteuid(0), 0);
    }
    // Files in ro can be deleted again only when the directory is writable.
    chmod((root + "/ro").c_str(), 0755);

    EXPECT_EQ(game.run.game.readFile("ro/old.bmp"), "OLD");
    EXPECT_EQ(listing(root + "/ro").names, std::vector<std::string>{"old.bmp"});
    EXPECT_TRUE(std::filesystem::is_directory(root + "/dir.bmp"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/dir.bmp"));
    // Catches a left-over temporary file whose name is dir.bmp with a suffix.
    for (const std::string& n : listing(root).names) EXPECT_EQ(n.find("dir.bmp."), std::string::npos) << n;
    EXPECT_NE(err.find("savescreenshot: can't write file ro\\old.bmp; the old file is kept.\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("savescreenshot: can't write file dir.bmp; the old file is kept.\n"), std::string::npos);
}

// ---- video -------------------------------------------------------------------

TEST(DrawCommands, VideoCommandsSayTheyAreDisabledAndGoOn) {
    // Unsupported and unknown movie options are included to check that their arguments are read
    // past correctly; the closing mov runs only if the script goes on.
    DrawGame game("avi \"a.avi\",1\nmpegplay \"b.mpg\",0\n"
                  "movie \"c.mpg\",pos,0,0,320,240,click,loop,async,stop,fancy,5,\"x\"\n"
                  "movie \"d.mpg\"\nmov %1,7\n");
    testing::internal::CaptureStderr();
    game.loop();
    const std::string err = testing::internal::GetCapturedStderr();
    // pos, async and stop are each reported in the order written, while click, loop and the
    // unknown fancy pass without a message. movie then ends in the same message as mpegplay.
    EXPECT_EQ(err,
              "avi command is disabled.\n"
              "mpegplay command is disabled.\n"
              " [movie pos] is not supported yet!!\n"
              " [movie async] is not supported yet!!\n"
              " [movie stop] is not supported yet!!\n"
              "mpegplay command is disabled.\n"
              "mpegplay command is disabled.\n");
    EXPECT_EQ(game.run.engine().scriptSource().variableAt(1).number, 7);
}

}  // namespace
