// The pixel and layout arithmetic of the drawing commands, bit for bit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/blend.h"
#include "graphics/draw_bmp.h"
#include "graphics/draw_paths.h"
#include "graphics/draw_pixels.h"

namespace {

// The unsigned factors make the sums wrap instead of overflowing, and the shift keeps bits 8 to
// 23, so a pixel taken from a neighbouring position shows as a difference. Values are not unique:
// (0, 0) gives 7 >> 8 = 0, the same as black.
uint16_t patternAt(int x, int y) { return uint16_t((x * 2654435761u + y * 40503u + 7) >> 8); }

// An owned 16-bit surface filled with patternAt (or one value).
struct Pixels {
    // Any negative fill selects the pattern, so 0 remains usable as a plain black surface.
    Pixels(int w, int h, int fill = -1) {
        s.create(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) s.row(y)[x] = fill < 0 ? patternAt(x, y) : uint16_t(fill);
    }
    uint16_t at(int x, int y) const { return s.row(y)[x]; }
    OwnedSurface16 s;
};

// A record whose image is w x h of patternAt, all opaque.
void patternSprite(SpriteInfo& sp, int w, int h, int cells = 1) {
    sp.cell_count = cells;
    // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
    // because the helper returns void.
    ASSERT_TRUE(sp.allocateImage(w, h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) sp.image->row(y)[x] = patternAt(x, y);
    // Opacity is packed w to a row, while image rows are reached through row() because their pitch
    // may be wider.
    std::fill(sp.alpha, sp.alpha + w * h, 255);
}

// ---- blt ---------------------------------------------------------------------

TEST(BltScaled, EveryDestinationPixelFollowsTheMappingWithBlackOutsideTheSheet) {
    struct Case {
        const char* what;
        int dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {"mirrored horizontally", 10, 1, -8, 4, 0, 0, 8, 4},
        {"mirrored vertically", 2, 7, 8, -5, 0, 0, 8, 5},
        {"mirrored both ways", 12, 7, -6, -6, 1, 1, 6, 6},
        {"enlarged twice", 1, 0, 16, 8, 2, 1, 8, 4},
        {"reduced", 0, 0, 5, 3, 0, 0, 10, 6},
        {"source partly left of and below the sheet", 3, 2, 10, 6, -3, 4, 10, 6},
        {"destination clipped at the top left", -4, -3, 12, 9, 0, 0, 6, 3},
        {"destination past the bottom right", 14, 6, 9, 9, 0, 0, 3, 3},
    };
    const Pixels sheet(10, 8);
    for (const Case& c : cases) {
        // The background value marks pixels the call must leave alone, which keeps them apart from
        // the black written where the source lies outside the sheet.
        Pixels dest(16, 9, 0x1234);
        std::vector<int32_t> columns;
        ClipRect r = scaleSheetRect(sheet.s, dest.s, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, columns);
        // A negative size extends back from the position, whose own column is then excluded: dx =
        // 10, dw = -8 covers columns 2 to 9.
        int x0 = std::max(std::min(c.dx, c.dx + c.dw), 0), x1 = std::min(std::max(c.dx, c.dx + c.dw), 16);
        int y0 = std::max(std::min(c.dy, c.dy + c.dh), 0), y1 = std::min(std::max(c.dy, c.dy + c.dh), 9);
        EXPECT_EQ(r.x, x0) << c.what;
        EXPECT_EQ(r.y, y0) << c.what;
        EXPECT_EQ(r.right(), x1) << c.what;
        EXPECT_EQ(r.bottom(), y1) << c.what;
        for (int y = 0; y < 9; y++)
            for (int x = 0; x < 16; x++) {
                uint16_t expected = 0x1234;
                if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                    // Multiplication comes before the truncating division, and the signs of offset
                    // and size cancel when mirrored. For dx = 10, dw = -8, sw = 8, column 2 gives
                    // -8 * 8 / -8 = 8 and column 9 gives 1, so the mirrored source runs from 8
                    // down to 1, not from 7 down to 0.
                    int u = (x - c.dx) * c.sw / c.dw + c.sx, v = (y - c.dy) * c.sh / c.dh + c.sy;
                    expected = u >= 0 && u < 10 && v >= 0 && v < 8 ? sheet.at(u, v) : 0;
                }
                ASSERT_EQ(dest.at(x, y), expected) << c.what << " at " << x << "," << y;
            }
    }
}

TEST(BltScaled, MirroringBySheetWidthShowsTheColumnsBackwards) {
    // dw = -sw: column x of the destination shows sheet column dx - x, so the
    // first destination column maps just past the sheet's right edge.
    const Pixels sheet(4, 1);
    Pixels dest(4, 1, 0x7777);
    std::vector<int32_t> columns;
    scaleSheetRect(sheet.s, dest.s, 4, 0, -4, 1, 0, 0, 4, 1, columns);
    // Column 0 maps to (0 - 4) * 4 / -4 = 4, one past the last sheet column, hence black. Sheet
    // column 0 would need destination column 4, so it doesn't appear at all.
    EXPECT_EQ(dest.at(0, 0), 0);
    EXPECT_EQ(dest.at(1, 0), sheet.at(3, 0));
    EXPECT_EQ(dest.at(2, 0), sheet.at(2, 0));
    EXPECT_EQ(dest.at(3, 0), sheet.at(1, 0));
}

TEST(BltScaled, ExtremeSizesAndPositionsStayInsideBothSurfaces) {
    const Pixels sheet(6, 6);
    const int values[] = {INT_MIN, INT_MIN + 1, -100000, -1, 1, 3, 100000, INT_MAX};
    std::vector<int32_t> columns;
    // -INT_MIN does not fit an int, so that one value is held to INT_MAX.
    auto negated = [](int v) { return v == INT_MIN ? INT_MAX : -v; };
    for (int a : values)
        for (int b : values) {
            Pixels dest(8, 8, 0x4321);
            ClipRect r = scaleSheetRect(sheet.s, dest.s, a, negated(b), b, a, b, a, negated(a), b, columns);
            // An empty rectangle may carry any coordinates, so the limits are checked just for
            // rectangles that cover something.
            if (!r.empty()) {
                EXPECT_GE(r.x, 0);
                EXPECT_GE(r.y, 0);
                EXPECT_LE(r.right(), 8);
                EXPECT_LE(r.bottom(), 8);
            }
            ClipRect c = copySurfaceRect(sheet.s, dest.s, a, b, b, a, a, b);
            if (!c.empty()) {
                EXPECT_LE(c.right(), 8);
            }
        }
}

TEST(CopySurfaceRect, ClippingOnEitherSideMovesTheOtherWithIt) {
    // In the second case the destination covers columns 2 to 7 and the source column is x - 4, so
    // columns 2 and 3 fall left of the source and the copy starts at 4. With all four rows
    // present, 4 x 4 = 16 pixels are written. The last case starts at the destination's width and
    // writes none.
    struct Case {
        int dx, dy, sx, sy, w, h;
    } cases[] = {{0, 0, 0, 0, 8, 8}, {2, 1, -2, 3, 6, 4}, {-3, -1, 1, 0, 7, 5}, {5, 5, 6, 6, 10, 10}, {9, 0, 0, 0, 4, 4}};
    const Pixels source(8, 8);
    for (const Case& c : cases) {
        Pixels dest(9, 7, 0x0F0F);
        ClipRect r = copySurfaceRect(source.s, dest.s, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
        int written = 0;
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 9; x++) {
                int u = x - c.dx + c.sx, v = y - c.dy + c.sy;
                bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h && u >= 0 && u < 8 &&
                              v >= 0 && v < 8;
                // Unlike the scaled copy, a plain copy leaves the destination as it was where the
                // source has no pixel.
                ASSERT_EQ(dest.at(x, y), inside ? source.at(u, v) : 0x0F0F) << x << "," << y;
                written += inside;
            }
        // Counting the pixels ties the returned rectangle to what was really written; an empty one
        // may have a nonzero side, so its product is not used.
        EXPECT_EQ(written, r.empty() ? 0 : r.w * r.h);
    }
}

// ---- sp_rgb_gradation --------------------------------------------------------

TEST(KeyColourGradient, RowsFromFirstToLastKeyRowRunFromTheFirstColourToTheSecond) {
    const Rgb key{0x10, 0x20, 0x30};
    // Pixels are compared with the key in RGB565, so different 24-bit colours that reduce to the
    // same 16 bits count as the key.
    const uint16_t k = rgbTo565(key);
    SpriteInfo sp;
    patternSprite(sp, 5, 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 5; x++)
            if (sp.image->row(y)[x] == k) sp.image->row(y)[x] ^= 1;  // the key nowhere else
    // Even rows 10 to 20 hold one key pixel each, in columns 0, 1, 2, 3, 4 and 0. The gradient
    // depends on the row alone, so the changing column must not matter.
    for (int y = 10; y <= 20; y += 2) sp.image->row(y)[(y / 2) % 5] = k;
    sp.image->row(15)[0] = sp.image->row(15)[4] = k;
    std::vector<uint16_t> before(sp.image->pixels, sp.image->pixels + sp.image->pitch * 30);

    keyColourGradient(sp, Rgb{255, 0, 40}, Rgb{0, 100, 255}, key, 300);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 5; x++) {
            const uint16_t was = before[size_t(y) * sp.image->pitch + x];
            if (was != k) {
                EXPECT_EQ(sp.image->row(y)[x], was) << x << "," << y;
                EXPECT_EQ(sp.alpha[y * 5 + x], 255);
                continue;
            }
            const int i = y - 10;  // F = 10, E = 20
            // Each component is truncated toward zero before it is added to the first colour. Row
            // 15 has i = 5: red is 255 + (-1275 / 10) = 255 - 127 = 128, green 50 and blue 40 +
            // 107 = 147.
            const uint16_t expected =
                rgbTo565(255 + i * (0 - 255) / 10, 0 + i * 100 / 10, 40 + i * (255 - 40) / 10);
            EXPECT_EQ(sp.image->row(y)[x], expected) << x << "," << y;
            EXPECT_EQ(sp.alpha[y * 5 + x], 255) << "opacity held to 255";
        }
    EXPECT_EQ(sp.image->row(10)[0], rgbTo565(255, 0, 40));
    EXPECT_EQ(sp.image->row(20)[0], rgbTo565(0, 100, 255));
}

TEST(KeyColourGradient, KeyInOneRowNowhereOrEverywhere) {
    const Rgb key{0xF8, 0xFC, 0xF8};
    const uint16_t k = rgbTo565(key);
    {  // one row: the first colour
        SpriteInfo sp;
        patternSprite(sp, 3, 4);
        sp.image->row(2)[1] = k;
        // First and last key row coincide here, so the interpolation would divide by a span of 0;
        // the first colour has to be taken without it.
        keyColourGradient(sp, Rgb{8, 16, 24}, Rgb{200, 200, 200}, key, 77);
        EXPECT_EQ(sp.image->row(2)[1], rgbTo565(8, 16, 24));
        EXPECT_EQ(sp.alpha[2 * 3 + 1], 77);
    }
    {  // nowhere: nothing changes
        SpriteInfo sp;
        patternSprite(sp, 3, 4);
        // The pattern could produce the key by chance, so such pixels are replaced before the
        // snapshot is taken.
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 3; x++)
                if (sp.image->row(y)[x] == k) sp.image->row(y)[x] = 0;
        std::vector<uint16_t> before(sp.image->pixels, sp.image->pixels + sp.image->pitch * 4);
        keyColourGradient(sp, Rgb{1, 2, 3}, Rgb{4, 5, 6}, key, 0);
        EXPECT_EQ(std::vector<uint16_t>(sp.image->pixels, sp.image->pixels + sp.image->pitch * 4), before);
    }
    {  // everywhere: the first row to the last
        SpriteInfo sp;
        sp.cell_count = 1;
        sp.allocateImage(2, 3);
        sp.fillImage(key.r, key.g, key.b, 255);
        // The key rows are 0 to 2, so the middle row gets half of each component: 124, 126, 124.
        // The second colour is the key itself, which is why the last row still holds k afterwards.
        keyColourGradient(sp, Rgb{0, 0, 0}, Rgb{248, 252, 248}, key, -4);
        EXPECT_EQ(sp.image->row(0)[1], 0);
        EXPECT_EQ(sp.image->row(1)[0], rgbTo565(124, 126, 124));
        EXPECT_EQ(sp.image->row(2)[1], k);
        EXPECT_EQ(sp.alpha[5], 0) << "opacity held to 0";
    }
    SpriteInfo none;  // without a picture: nothing
    keyColourGradient(none, Rgb{}, Rgb{}, key, 255);
    EXPECT_EQ(none.image, nullptr);
}

// ---- small arithmetic --------------------------------------------------------

TEST(MonochromeTable, EachEntryIsTheIndexTimesTheTintOver256) {
    Rgb table[256];
    // The division is by 256, not 255, so even a full tint loses a little: 255 * 255 >> 8 = 254,
    // and 128 * 255 >> 8 = 127.
    makeMonochromeTable(Rgb{255, 128, 64}, table);
    EXPECT_EQ(table[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(table[128], (Rgb{127, 64, 32}));
    EXPECT_EQ(table[255], (Rgb{254, 127, 63}));
    for (int i = 0; i < 256; i++) EXPECT_EQ(table[i].g, (i * 128) >> 8);
}

TEST(BarWidth, ScaledWidthTimesValueOverMaximum) {
    // The quotient is cut toward zero on both sides: 13250 / 100 gives 132 and -13250 / 100 gives
    // -132. A maximum of 0 yields an empty bar instead of a division by zero.
    EXPECT_EQ(barWidth(265, 50, 100), 132);
    EXPECT_EQ(barWidth(265, 50, 0), 0);
    EXPECT_EQ(barWidth(265, -50, 100), -132);
    // Both products need 64 bits; the largest magnitude, INT_MIN squared, is 2^62 and still fits.
    EXPECT_EQ(barWidth(INT_MAX, INT_MAX, 1), int64_t(INT_MAX) * INT_MAX);
    EXPECT_EQ(barWidth(INT_MIN, INT_MIN, -1), -(int64_t(INT_MIN) * INT_MIN));
}

TEST(ShakeDuration, RaisedToFourTimesTheAmplitude) {
    // The result is the larger of the duration and four times the amplitude: 40 beats 20, but not
    // 100. A negative amplitude leaves the duration as given, and a product beyond int is held to
    // INT_MAX.
    EXPECT_EQ(shakeDuration(10, 20), 40);
    EXPECT_EQ(shakeDuration(10, 100), 100);
    EXPECT_EQ(shakeDuration(-5, 10), 10);
    EXPECT_EQ(shakeDuration(INT_MAX, 0), INT_MAX);
}

TEST(ScreenshotSize, SidesBelowOneBecomeOneAndHugeOnesAreRefused) {
    // Both a side and the area can cause refusal: 100000 x 1 has few pixels but too long a side,
    // while 4097 x 4097 has shorter sides than the accepted 16383 but 16785409 pixels against
    // 16776192. In the last case the negative width alone would become 1, yet the height is still
    // too large.
    struct Case {
        int64_t w, h;
        bool ok;
        int out_w, out_h;
    } cases[] = {{160, 120, true, 160, 120}, {0, 0, true, 1, 1},         {-5, 10, true, 1, 10},
                 {100000, 1, false, 0, 0},   {16383, 1024, true, 16383, 1024}, {4097, 4097, false, 0, 0},
                 {int64_t(INT_MIN), INT_MAX, false, 0, 0}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(screenshotSize(c.w, c.h, &w, &h), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            EXPECT_EQ(w, c.out_w);
            EXPECT_EQ(h, c.out_h);
        }
    }
}

TEST(WorkingCopy, ComponentsAreShiftedUpByWhatRgb565Lost) {
    Pixels screen(4, 1, 0);
    // The lost low bits become 0 and are not filled from the high ones, so white turns into
    // F8FCF8. In 0x07E1 green is 63 << 2 = FC and blue 1 << 3 = 08.
    const uint16_t in[4] = {0xFFFF, 0x0000, 0xF800, 0x07E1};
    for (int i = 0; i < 4; i++) screen.s.row(0)[i] = in[i];
    ArgbImage out;
    ASSERT_TRUE(workingCopyOf(screen.s, out));
    EXPECT_EQ(out.row(0)[0], 0xFFF8FCF8u);
    EXPECT_EQ(out.row(0)[1], 0xFF000000u);
    EXPECT_EQ(out.row(0)[2], 0xFFF80000u);
    EXPECT_EQ(out.row(0)[3], 0xFF00FC08u);
}

// ---- drawsp3 -----------------------------------------------------------------

TEST(GivenMatrix, InverseIsTheAdjugateOverTheDeterminantInThousandths) {
    SpriteInfo sp;
    SpriteTransform t;
    EXPECT_TRUE(setGivenMatrix(sp, t, 2000, 0, 0, 500));
    EXPECT_EQ(sp.matrix[0][0], 2000);
    EXPECT_EQ(sp.matrix[1][1], 500);
    EXPECT_EQ(t.inverse[0][0], 500 * 1000 / 1000);  // det = 1000
    EXPECT_EQ(t.inverse[1][1], 2000);
    EXPECT_EQ(t.inverse[0][1], 0);

    // Singular (det rounds to 0): the matrix changes, the inverse stays.
    EXPECT_FALSE(setGivenMatrix(sp, t, 30, 20, 15, 10));
    // 30 * 10 - 20 * 15 = 0, so no inverse exists and the one from the first call must survive.
    EXPECT_EQ(sp.matrix[0][1], 20);
    EXPECT_EQ(t.inverse[0][0], 500);

    // Entries at the ends of the int range: defined results, held to int.
    EXPECT_TRUE(setGivenMatrix(sp, t, INT_MAX, INT_MIN, INT_MIN, INT_MAX));
    // The determinant is 1 * 1000 / 1000 = 1, so each adjugate entry is multiplied by the full
    // 1000.
    EXPECT_TRUE(setGivenMatrix(sp, t, 1, 0, INT_MIN, 1000));  // det 1
    EXPECT_EQ(t.inverse[1][0], INT_MAX);                    // 2^31 x 1000 held to int
    EXPECT_EQ(t.inverse[0][0], 1000000);
    // Four equal entries give two equal products, so the determinant is 0 however large they are.
    EXPECT_FALSE(setGivenMatrix(sp, t, INT_MIN, INT_MIN, INT_MIN, INT_MIN));
}

// Reference: every surface pixel whose source position (the inverse as
// blendTransformed applies it) lies inside the cell takes that cell pixel.
std::vector<uint16_t> throughInverse(const SpriteInfo& sp, const SpriteTransform& t, int sw, int sh, int x, int y) {
    // 0x0001 marks pixels the inverse does not map into the cell; the surface compared with this
    // result must start with the same value.
    std::vector<uint16_t> out(size_t(sw) * sh, 0x0001);
    const int w = sp.rect.w, h = sp.rect.h;
    for (int i = 0; i < sh; i++)
        for (int j = 0; j < sw; j++) {
            const int64_t dx = j - x, dy = i - y;
            // Each product is shifted on its own before the sum, and the order matters: 600 and
            // 600 give 0 + 0, but their sum 1200 >> 10 would give 1. The shift rounds down, so
            // -1000 >> 10 is -1. It divides by 1024 although the inverse is in thousandths, so an
            // identity of 1000 enlarges slightly.
            const int64_t u = ((t.inverse[0][1] * dy) >> 10) + w / 2 + ((t.inverse[0][0] * dx) >> 10);
            const int64_t v = ((t.inverse[1][1] * dy) >> 10) + h / 2 + ((t.inverse[1][0] * dx) >> 10);
            if (u >= 0 && u < w && v >= 0 && v < h) out[size_t(i) * sw + j] = sp.image->row(int(v))[w * sp.cell + u];
        }
    return out;
}

TEST(AreaFromInverse, NoPixelTheInverseReachesIsCutOff) {
    struct Case {
        const char* what;
        int m[4];
    } cases[] = {
        {"identity in thousandths", {1000, 0, 0, 1000}},
        {"identity in 1024ths", {1024, 0, 0, 1024}},
        {"enlarged", {2500, 0, 0, 1800}},
        {"reduced", {300, 0, 0, 450}},
        {"turned by 30 degrees", {866, -500, 500, 866}},
        {"turned by 120 degrees and enlarged", {-750, -1299, 1299, -750}},
        {"mirrored left to right", {-1000, 0, 0, 1000}},
        {"mirrored top to bottom", {1200, 0, 0, -900}},
        {"sheared", {1000, 600, 0, 1000}},
        {"mirrored and sheared", {-800, 300, 400, 900}},
    };
    for (const Case& c : cases) {
        SpriteInfo sp;
        SpriteTransform t;
        // The second of two cells is selected so that a missing cell offset in the source column
        // would show.
        patternSprite(sp, 26, 13, 2);
        sp.selectCell(1);
        ASSERT_TRUE(setGivenMatrix(sp, t, c.m[0], c.m[1], c.m[2], c.m[3])) << c.what;
        const int cx = 31, cy = 22;
        ASSERT_TRUE(areaFromInverse(sp, t, cx, cy)) << c.what;
        Pixels surface(64, 48, 0x0001);
        // At full opacity with alpha 255 the cell pixel replaces the surface pixel, so the result
        // can be compared exactly. An area computed too small leaves 0x0001 where the reference
        // has a cell pixel.
        blendTransformed(sp, t, surface.s, cx, cy, surface.s.area(), 256);
        const std::vector<uint16_t> expected = throughInverse(sp, t, 64, 48, cx, cy);
        // The count of drawn pixels keeps the comparison from passing on two untouched surfaces.
        int differing = 0, drawn = 0;
        for (int i = 0; i < 48; i++)
            for (int j = 0; j < 64; j++) {
                differing += surface.at(j, i) != expected[size_t(i) * 64 + j];
                drawn += expected[size_t(i) * 64 + j] != 0x0001;
            }
        EXPECT_EQ(differing, 0) << c.what;
        EXPECT_GT(drawn, 20) << c.what;
    }
}

TEST(AreaFromInverse, SingularAndExtremeInversesStayDefined) {
    SpriteInfo sp;
    SpriteTransform t;
    patternSprite(sp, 8, 8);
    // The determinant is 5 * 10 - 5 * 10 = 0, so no finite area corresponds to the cell.
    t.inverse[0][0] = t.inverse[0][1] = 5;
    t.inverse[1][0] = t.inverse[1][1] = 10;
    EXPECT_FALSE(areaFromInverse(sp, t, 0, 0));
    EXPECT_TRUE(t.bounds.empty());
    EXPECT_FALSE(t.drawable);

    // An inverse of 1 enlarges about 1024 times. Around (100, 100) the surface columns have
    // offsets -100 to -69, which all shift to -1, so they all take cell column 4 - 1 = 3.
    const int extremes[][4] = {{1, 0, 0, 1}, {INT_MAX, INT_MIN, INT_MAX, INT_MAX}, {1, INT_MAX, -1, 1}};
    for (const auto& m : extremes) {
        for (int k = 0; k < 4; k++) t.inverse[k / 2][k % 2] = m[k];
        ASSERT_TRUE(areaFromInverse(sp, t, 100, 100));
        Pixels surface(32, 32, 0);
        blendTransformed(sp, t, surface.s, 100, 100, surface.s.area(), 256);
        EXPECT_GT(t.bounds.w, 0);
    }
}

// ---- screenshot files --------------------------------------------------------

TEST(EncodeBmp24, HeaderAndBottomUpPaddedRowsThatSdlReadsBack) {
    ArgbImage pic;
    ASSERT_TRUE(pic.create(3, 2));
    // The second pixel has alpha 0 to show that opacity is dropped and does not affect the stored
    // colour.
    const uint32_t px[6] = {0xFF102030, 0x00405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    std::copy(px, px + 6, pic.pixels());
    const std::vector<uint8_t> file = encodeBmp24(pic.view());
    // Three pixels take 9 bytes, padded to 12 because BMP rows end on a multiple of four: 54 + 2 *
    // 12 = 78.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    auto u32 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(2), 78u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    // A positive height in a BMP header means that the rows are stored from the bottom up.
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(u32(34), 24u);
    // The bottom row first: blue, green, red, then one byte of padding.
    const uint8_t first_row[12] = {0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x03, 0x02, 0x01, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 66), std::vector<uint8_t>(first_row, first_row + 12));

    // The final 1 makes SDL close the memory stream even if loading fails; the file vector must
    // outlive the call because the stream only refers to it.
    SDL_Surface* back = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1);
    ASSERT_NE(back, nullptr) << SDL_GetError();
    ASSERT_EQ(back->w, 3);
    ASSERT_EQ(back->h, 2);
    for (int i = 0; i < 6; i++) {
        const uint8_t* p = static_cast<const uint8_t*>(back->pixels) + (i / 3) * back->pitch + (i % 3) * back->format->BytesPerPixel;
        uint32_t value = 0;
        // A 24-bit pixel may start at any address, so its bytes are copied instead of being read
        // through a wider pointer.
        std::memcpy(&value, p, back->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(value, back->format, &r, &g, &b);
        EXPECT_EQ(makeArgb(0, r, g, b), px[i] & 0xFFFFFF) << i;
    }
    SDL_FreeSurface(back);
    EXPECT_TRUE(encodeBmp24(ArgbView{}).empty());
}

TEST(ScreenshotNames, OnlyBmpNamesInsideTheGameDirectoryAreWritten) {
    using N = ScreenshotName;
    // The order of the checks shows in names that break two rules: "sav/.." is NotBmp rather than
    // Outside, and the 300 dots followed by a parent step are TooLong. A ".." component is refused
    // even when the path would end up inside again, as in "sav/../x.bmp". The extension may be all
    // lower or all upper case, not mixed, and 251 + 4 = 255 bytes is the longest name accepted.
    const struct {
        std::string name;
        N kind;
    } cases[] = {
        {"shot.bmp", N::Bmp},
        {"SHOT.BMP", N::Bmp},
        {"sav\\shot.bmp", N::Bmp},
        {"sav/shot.bmp", N::Bmp},
        {".\\shot.bmp", N::Bmp},
        {"a..b.bmp", N::Bmp},
        {"..bmp", N::Bmp},  // a file named "..bmp", not the parent
        {"shot.Bmp", N::NotBmp},
        {"shot.png", N::NotBmp},
        {"shot", N::NotBmp},
        {"", N::NotBmp},
        {"..", N::NotBmp},
        {"..\\shot.bmp", N::Outside},
        {"../shot.bmp", N::Outside},
        {"sav\\..\\..\\shot.bmp", N::Outside},
        {"sav/..", N::NotBmp},
        {"sav/../x.bmp", N::Outside},
        {"\\shot.bmp", N::Outside},
        {"/tmp/shot.bmp", N::Outside},
        {"C:\\shot.bmp", N::Outside},
        {"c:shot.bmp", N::Outside},
        {"\x95\\..\\x.bmp", N::Outside},  // whatever the separator after a lead byte means
        {std::string(251, 'a') + ".bmp", N::Bmp},
        {std::string(252, 'a') + ".bmp", N::TooLong},
        {std::string(300, '.') + "/../x.bmp", N::TooLong},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyScreenshotName(c.name), c.kind) << c.name;
    // Only the name's separators are turned into backslashes; the directory keeps its own slashes,
    // and its trailing backslash is not doubled.
    EXPECT_EQ(screenshotPath("/tmp/game\\", "sav/a\\b.bmp"), "/tmp/game\\sav\\a\\b.bmp");
}

}  // namespace
