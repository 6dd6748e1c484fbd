/*
 * Checks importImage, scaleImage and makeStripes on small pictures computed in memory. Import
 * tests build a 32-bit picture, run it through importImage with a chosen transparency mode, then
 * read back the 16-bit pixels and the separate alpha plane held in SpriteInfo. Scaling tests run
 * scaleImage and a slow reference routine on the same pseudo-random source and require equal
 * results pixel for pixel. Stripe tests pass a text description and probe the pixels at the stripe
 * borders.
 */
#include <gtest/gtest.h>

#include <random>

#include "graphics/image_import.h"
#include "graphics/pixel.h"

namespace {

// A working-format picture filled by a function of (x, y).
template <typename F> ArgbImage picture(int w, int h, F colour) {
    ArgbImage img;
    // gtest's ASSERT macros need a function returning void, so a failed allocation here is
    // recorded but does not stop the fill below.
    EXPECT_TRUE(img.create(w, h));
    // Pixels are visited row by row, left to right. The random pictures depend on this order: with
    // a fixed seed it decides which value lands where.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.row(y)[x] = colour(x, y);
    return img;
}

// The alpha plane is indexed with the image width as its stride, so its rows have no padding.
// Image pixels go through row(y) instead, since their rows can be longer than the width.
uint8_t alphaAt(const SpriteInfo& sp, int x, int y) { return sp.alpha[size_t(y) * sp.image->w + x]; }
uint16_t pixelAt(const SpriteInfo& sp, int x, int y) { return sp.image->row(y)[x]; }

TEST(ImportImage, KeyedModesMakeMatchingPixelsTransparent) {
    // Two cells of 3 columns; the top-left is red, the top-right blue, one
    // pixel green. Keys compare RGB only, never A.
    const uint32_t red = 0xFFFF0000, blue = 0x100000FF, green = 0xFF00FF00, grey = 0xFF808080;
    ArgbImage pic = picture(6, 2, [&](int x, int y) {
        if (x == 0 && y == 0) return red;
        if (x == 5 && y == 0) return blue;
        if (x == 2 && y == 1) return green;
        // The u suffix matters: the lambda's return type is deduced, so every return must have the
        // same type, and a plain literal would be an int.
        if (x == 4 && y == 1) return 0x00FF0000u;  // red with A 0
        return grey;
    });
    struct Case {
        int transparency;
        Rgb key;
        int transparent_x, transparent_y;  // one pixel that must be transparent
        int second_x, second_y;            // another that must match the key too (or -1)
    } cases[] = {
        {TOP_LEFT, {}, 0, 0, 4, 1},
        {TOP_RIGHT, {}, 5, 0, -1, -1},  // the whole picture's top-right, not cell 0's
        {COLOR_KEY, {0, 255, 0}, 2, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SpriteInfo sp;
        sp.cell_count = 2;
        sp.transparency = c.transparency;
        sp.key_color = c.key;
        ArgbView v = pic.view();
        importImage(sp, &v, nullptr, false);
        ASSERT_NE(sp.image, nullptr);
        EXPECT_EQ(sp.image->w, 6);
        EXPECT_EQ(sp.rect.w, 3);
        // Counting over the whole picture also catches pixels keyed out by mistake. If TOP_LEFT
        // took a key per cell, cell 1 would use the grey at (3,0) and the count would exceed 2.
        int transparent = 0;
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 6; x++) transparent += alphaAt(sp, x, y) == 0;
        EXPECT_EQ(transparent, c.second_x >= 0 ? 2 : 1) << c.transparency;
        EXPECT_EQ(alphaAt(sp, c.transparent_x, c.transparent_y), 0) << c.transparency;
        if (c.second_x >= 0) {
            EXPECT_EQ(alphaAt(sp, c.second_x, c.second_y), 0);
        }
        EXPECT_EQ(pixelAt(sp, 1, 0), argbTo565(grey));
        // Keying changes only alpha: the red corner keeps its colour even in the TOP_LEFT case,
        // where it is transparent.
        EXPECT_EQ(pixelAt(sp, 0, 0), 0xF800);
    }
}

TEST(ImportImage, AlphaChannelCountsOnlyForAlphaAndText) {
    // A runs 0, 100, 200 along the row; colours vary too.
    ArgbImage pic = picture(3, 2, [](int x, int y) { return makeArgb(uint32_t(x * 100), 10, uint32_t(y * 100), 255); });
    struct Case {
        int mode;
        bool channel_alpha;
    } cases[] = {{OPAQUE, false}, {PALETTE, false}, {ALPHA, true}, {TEXT, true}, {99, false}};
    // Only ALPHA and TEXT take the picture's own A, giving 0, 100, 200 along the row. The other
    // modes, including the unlisted value 99, must give 255 even though the channel flag is true.
    for (const Case& c : cases) {
        SpriteInfo sp;
        sp.cell_count = 1;
        sp.transparency = c.mode;
        ArgbView v = pic.view();
        importImage(sp, &v, nullptr, true);
        for (int x = 0; x < 3; x++) EXPECT_EQ(alphaAt(sp, x, 1), c.channel_alpha ? x * 100 : 255) << c.mode;
        EXPECT_EQ(pixelAt(sp, 2, 1), rgbTo565(10, 100, 255)) << c.mode;
    }
}

TEST(ImportImage, AlphaWithoutChannelUsesTheRightHalfOfEachCell) {
    // 64x32, one cell: colours on the left, blue of the right half gives alpha.
    ArgbImage pic = picture(64, 32, [](int x, int y) {
        if (x < 32) return makeArgb(255, uint32_t(x * 8), uint32_t(y * 8), 0);
        return makeArgb(255, 0, 0, uint32_t((x - 32) * 8));
    });
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.transparency = ALPHA;
    ArgbView v = pic.view();
    importImage(sp, &v, nullptr, false);
    ASSERT_NE(sp.image, nullptr);
    EXPECT_EQ(sp.image->w, 32);
    EXPECT_EQ(sp.image->h, 32);
    EXPECT_EQ(alphaAt(sp, 0, 0), 255);
    // Column 5 takes its alpha from column 32 + 5 = 37, whose blue is 5 x 8 = 40. Blue is
    // inverted, so 0 means fully opaque.
    EXPECT_EQ(alphaAt(sp, 5, 3), 255 - 40);
    EXPECT_EQ(pixelAt(sp, 5, 3), rgbTo565(40, 24, 0));
}

TEST(ImportImage, AlphaWithoutChannelSplitsEveryCellAndSkipsSpareColumns) {
    // Three cells of 5 columns (halves of 2) plus one spare column.
    ArgbImage pic = picture(16, 1, [](int x, int) {
        int cell = x / 5, m = x % 5;
        return makeArgb(255, uint32_t(cell * 50 + m), 0, uint32_t(cell * 10 + m));
    });
    SpriteInfo sp;
    sp.cell_count = 3;
    sp.transparency = ALPHA;
    ArgbView v = pic.view();
    importImage(sp, &v, nullptr, false);
    ASSERT_EQ(sp.image->w, 6);
    EXPECT_EQ(sp.rect.w, 2);
    for (int cell = 0; cell < 3; cell++)
        for (int m = 0; m < 2; m++) {
            EXPECT_EQ(pixelAt(sp, cell * 2 + m, 0), rgbTo565(uint32_t(cell * 50 + m), 0, uint32_t(cell * 10 + m)));
            // The alpha source lies one half further right, hence m + 2. For cell 2, m 1, the
            // colour comes from column 11 and alpha from column 13, whose blue is 23, giving 232
            // at output column 5.
            EXPECT_EQ(alphaAt(sp, cell * 2 + m, 0), 255 - (cell * 10 + m + 2));
        }
}

TEST(ImportImage, MaskSmallerThanThePictureRepeatsPerCell) {
    ArgbImage pic = picture(8, 5, [](int, int) { return 0xFF102030u; });
    // 3x2 mask, blue = 10 x column + 100 x row.
    ArgbImage mask = picture(3, 2, [](int x, int y) { return makeArgb(255, 0, 0, uint32_t(10 * x + 100 * y)); });
    SpriteInfo sp;
    sp.cell_count = 2;
    sp.transparency = MASK;
    ArgbView v = pic.view(), m = mask.view();
    importImage(sp, &v, &m, false);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 8; x++) {
            // The mask restarts at each cell's left edge. At x = 4 the column is (4 % 4) % 3 = 0,
            // whereas tiling across the whole picture would give 4 % 3 = 1. Rows simply repeat
            // every 2.
            int column = (x % 4) % 3, row = y % 2;
            EXPECT_EQ(alphaAt(sp, x, y), 255 - (10 * column + 100 * row)) << x << "," << y;
        }
}

TEST(ImportImage, MaskWithoutMaskPictureDrawsOpaque) {
    ArgbImage pic = picture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.transparency = MASK;
    ArgbView v = pic.view();
    importImage(sp, &v, nullptr, false);
    for (int i = 0; i < 4; i++) EXPECT_EQ(sp.alpha[i], 255);
}

TEST(ImportImage, OddWidthLeavesTheSpareRowPixelAlone) {
    ArgbImage pic = picture(3, 2, [](int, int) { return 0xFFFFFFFFu; });
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.transparency = OPAQUE;
    sp.allocateImage(3, 2);
    // Column 3 is outside the 3-pixel width, so this write relies on odd-width rows having a spare
    // pixel. The image is allocated beforehand so that the marker is in place when the import
    // writes its rows.
    sp.image->row(0)[3] = 0x1234;
    ArgbView v = pic.view();
    importImage(sp, &v, nullptr, false);
    EXPECT_EQ(sp.image->row(0)[3], 0x1234);
    EXPECT_EQ(sp.image->row(0)[2], 0xFFFF);
}

TEST(ImportImage, NoPictureDoesNothingAndOneByOneWorks) {
    SpriteInfo sp;
    sp.cell_count = 1;
    importImage(sp, nullptr, nullptr, false);
    EXPECT_EQ(sp.image, nullptr);
    // The only pixel is also the top-left key, so it makes itself transparent.
    ArgbImage one = picture(1, 1, [](int, int) { return 0xFF00FF00u; });
    ArgbView v = one.view();
    sp.transparency = TOP_LEFT;
    importImage(sp, &v, nullptr, false);
    EXPECT_EQ(sp.alpha[0], 0);
    // More cells than columns: the cells are 0 wide and nothing is read.
    sp.cell_count = 5;
    sp.transparency = ALPHA;
    importImage(sp, &v, nullptr, false);
    EXPECT_EQ(sp.rect.w, 0);
}

// The scaling arithmetic written out plainly: a direct box sum per work pixel,
// then the four-term bilinear formula, edge neighbours repeated.
std::vector<uint32_t> referenceScale(const ArgbImage& src, int dw, int dh) {
    const int sw = src.width(), sh = src.height();
    // Box size is the whole-number shrink factor, at least 1. 1280 to 424 gives 3, while 800 to
    // 424 gives 1 and so no averaging. dw and dh must not be 0.
    const int mx = std::max(1, sw / dw), my = std::max(1, sh / dh);
    std::vector<uint32_t> work(size_t(sw) * sh);
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) {
            uint64_t sum[4] = {}, n = 0;
            // The window spans exactly my rows: y-1 to y+1 for 3, y-1 to y for 2. It always
            // includes the pixel itself, so n below is never 0.
            for (int yy = y - my / 2; yy <= y + my - my / 2 - 1; yy++)
                for (int xx = x - mx / 2; xx <= x + mx - mx / 2 - 1; xx++) {
                    // Positions outside the picture are left out of both sum and count, so border
                    // averages are not darkened.
                    if (xx < 0 || yy < 0 || xx >= sw || yy >= sh) continue;
                    uint32_t p = const_cast<ArgbImage&>(src).row(yy)[xx];
                    for (int c = 0; c < 4; c++) sum[c] += (p >> (8 * c)) & 255;
                    n++;
                }
            uint32_t p = 0;
            for (int c = 0; c < 4; c++) p |= uint32_t(sum[c] / n) << (8 * c);
            work[size_t(y) * sw + x] = p;
        }
    auto at = [&](int x, int y, int c) { return (work[size_t(y) * sw + x] >> (8 * c)) & 255; };
    std::vector<uint32_t> out(size_t(dw) * dh);
    for (int i = 0; i < dh; i++)
        for (int j = 0; j < dw; j++) {
            // Source positions are in eighths of a pixel, rounded down; the product is 64-bit to
            // avoid overflow. Going from 13 to 97 columns, j = 50 gives 5200 / 97 = 53, which is
            // column 6 and fraction 5.
            int sy = int(int64_t(i) * sh * 8 / dh), sx = int(int64_t(j) * sw * 8 / dw);
            int y0 = sy >> 3, fy = sy & 7, x0 = sx >> 3, fx = sx & 7;
            // Only the second neighbour needs clamping, as x0 and y0 stay inside the source for
            // every output pixel.
            int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
            uint32_t p = 0;
            for (int c = 0; c < 4; c++) {
                // The four weights add up to 8 x 8 = 64, so the shift by 6 restores the 0 to 255
                // range, rounding down.
                uint32_t v = ((8 - fy) * fx * at(x1, y0, c) + (8 - fy) * (8 - fx) * at(x0, y0, c) +
                              fx * fy * at(x1, y1, c) + (8 - fx) * fy * at(x0, y1, c)) >> 6;
                p |= v << (8 * c);
            }
            out[size_t(i) * dw + j] = p;
        }
    auto src_at = [&](int x, int y) { return const_cast<ArgbImage&>(src).row(y)[x]; };
    // Corners are copied from the unaveraged source. The order counts when an output side is 1:
    // later writes win, so a 50x50 picture reduced to 1x1 yields source pixel (49,49).
    out[0] = src_at(0, 0);
    out[size_t(dw) - 1] = src_at(sw - 1, 0);
    out[size_t(dh - 1) * dw] = src_at(0, sh - 1);
    out[size_t(dh - 1) * dw + dw - 1] = src_at(sw - 1, sh - 1);
    return out;
}

TEST(ScaleImage, MatchesTheArithmeticForReductionsAndEnlargements) {
    std::mt19937 rng(7);
    const int sizes[][4] = {
        {320, 240, 424, 318}, {640, 480, 424, 318}, {800, 600, 424, 318}, {400, 300, 424, 318},
        {97, 31, 13, 7},      {13, 7, 97, 31},      {1, 9, 5, 20},        {9, 1, 20, 5},
        {50, 50, 1, 1},       {2, 2, 3, 3},         {1000, 3, 7, 3},      {1280, 960, 424, 318},
        {100, 5, 20, 40},     {5, 100, 40, 20},     {2, 300, 1, 7},       {301, 2, 6, 1},
        {33, 33, 16, 16},     {640, 480, 211, 159},
    };
    // One work object serves all sizes, so data left from a larger picture must not affect a
    // later, smaller one.
    ScaleWork work;
    for (auto& s : sizes) {
        ArgbImage src = picture(s[0], s[1], [&](int, int) { return uint32_t(rng()); });
        std::vector<uint32_t> out(size_t(s[2]) * s[3]);
        scaleImage(work, src.view(), out.data(), s[2], s[3]);
        std::vector<uint32_t> expected = referenceScale(src, s[2], s[3]);
        size_t mismatches = 0;
        for (size_t i = 0; i < out.size(); i++) mismatches += out[i] != expected[i];
        EXPECT_EQ(mismatches, 0u) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}

// Window sums close to 255 per pixel are where a division by a fixed-point
// reciprocal goes wrong first; every shrink factor pair here gives windows of
// a different size (whole and cut by the sides), small and past 257 pixels.
TEST(ScaleImage, EveryWindowSizeAveragesExactlyNearTheLargestSums) {
    std::mt19937 rng(11);
    const int factors[][2] = {
        {1, 2},  {2, 1},  {2, 2},   {3, 3},   {2, 5},   {5, 3},   {4, 4},   {7, 9},   {9, 7},
        {12, 5}, {16, 16}, {14, 14}, {12, 18}, {10, 20}, {17, 15}, {15, 17}, {17, 17}, {3, 40},
    };
    ScaleWork work;
    for (auto& f : factors) {
        const int dw = 8, dh = 5;
        // The extra dw - 1 columns and dh - 1 rows leave the whole-number factors unchanged: 17 x
        // 8 + 7 = 143, and 143 / 8 is still 17.
        const int sw = f[0] * dw + dw - 1, sh = f[1] * dh + dh - 1;
        ArgbImage src = picture(sw, sh, [&](int, int) {
            uint32_t p = 0;
            // Each channel is 253, 254 or 255, which keeps sums near their maximum while still
            // varying the remainder of the division.
            for (int c = 0; c < 4; c++) p |= (255u - rng() % 3) << (8 * c);
            return p;
        });
        std::vector<uint32_t> out(size_t(dw) * dh);
        scaleImage(work, src.view(), out.data(), dw, dh);
        EXPECT_EQ(out, referenceScale(src, dw, dh)) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

TEST(ScaleImage, OneByOneEnlargedStaysOneColour) {
    ArgbImage src = picture(1, 1, [](int, int) { return 0x80FF4010u; });
    std::vector<uint32_t> out(6 * 4, 0);
    ScaleWork work;
    scaleImage(work, src.view(), out.data(), 6, 4);
    // Both neighbours clamp to the single pixel, and weights totalling 64 return each channel
    // unchanged, A included.
    for (uint32_t p : out) EXPECT_EQ(p, 0x80FF4010u);
}

TEST(ScaleImage, ZeroSizedDestinationDoesNothing) {
    ArgbImage src = picture(4, 4, [](int, int) { return 1u; });
    // The destination is a single variable, so even one written pixel would show.
    uint32_t sentinel = 0xDEADBEEF;
    ScaleWork work;
    scaleImage(work, src.view(), &sentinel, 0, 4);
    scaleImage(work, src.view(), &sentinel, 4, 0);
    EXPECT_EQ(sentinel, 0xDEADBEEF);
}

TEST(MakeStripes, DividesTheWidthAmongTheColours) {
    ArgbImage img = makeStripes(">100,10,#FF0000#0000FF");
    ASSERT_EQ(img.width(), 100);
    ASSERT_EQ(img.height(), 10);
    EXPECT_EQ(img.row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(img.row(9)[49], 0xFFFF0000u);
    EXPECT_EQ(img.row(5)[50], 0xFF0000FFu);
    EXPECT_EQ(img.row(5)[99], 0xFF0000FFu);

    // Skipping the 'x' makes "1x0" read as 10, and spaces or a tab may separate colours. Stripe k
    // starts at k x 10 / 3, so the last one takes the remainder and is 4 wide.
    ArgbImage three = makeStripes(">1x0,2, #010203 #040506\t#070809");
    ASSERT_EQ(three.width(), 10);  // 'x' is ignored
    EXPECT_EQ(three.row(1)[2], 0xFF010203u);
    EXPECT_EQ(three.row(1)[3], 0xFF040506u);  // 1 x 10 / 3 = 3
    EXPECT_EQ(three.row(1)[6], 0xFF070809u);  // 2 x 10 / 3 = 6
    EXPECT_TRUE(makeStripes(">0,5,#FFFFFF").empty());
    // These numbers do not fit in 32 bits and must give an empty picture, not a wrapped size.
    EXPECT_TRUE(makeStripes(">99999999999,99999999999,#FFFFFF").empty());
    // Width alone is not the reason for refusal here, since 16383 is accepted below with a height
    // of 2.
    EXPECT_TRUE(makeStripes(">16000,16000,#FFFFFF").empty());
    EXPECT_EQ(makeStripes(">16383,2,#FFFFFF").width(), 16383);
}

}  // namespace
