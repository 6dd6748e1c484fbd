#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/blend.h"

namespace {

// The blend written per component: d + floor((s - d) x f / 32).
uint16_t componentBlend(uint16_t d, uint16_t s, int f) {
    auto mix = [&](int dc, int sc) {
        int t = (sc - dc) * f;
        return dc + (t >= 0 ? t / 32 : -((-t + 31) / 32));
    };
    int r = mix(d >> 11, s >> 11), g = mix((d >> 5) & 63, (s >> 5) & 63), b = mix(d & 31, s & 31);
    return uint16_t(r << 11 | g << 5 | b);
}

TEST(Blend, SpreadFormEqualsTheComponentFormForEveryFactor) {
    // Each component of the spread form is independent of the others, so every
    // pairing of component values is covered by walking them together.
    for (int f = 0; f <= 32; f++)
        for (int d = 0; d < 64; d++)
            for (int s = 0; s < 64; s++) {
                uint16_t dp = uint16_t((d & 31) << 11 | d << 5 | (d & 31));
                uint16_t sp = uint16_t((s & 31) << 11 | s << 5 | (31 - (s & 31)));
                ASSERT_EQ(blend565(dp, sp, uint32_t(f)), componentBlend(dp, sp, f)) << f << " " << d << " " << s;
            }
}

TEST(Blend, SpreadFormEqualsTheComponentFormOnRandomPixels) {
    std::mt19937 rng(11);
    for (int i = 0; i < 2000000; i++) {
        uint16_t d = uint16_t(rng()), s = uint16_t(rng());
        int f = int(rng() % 33);
        ASSERT_EQ(blend565(d, s, uint32_t(f)), componentBlend(d, s, f)) << d << " " << s << " " << f;
    }
}

TEST(Blend, SpreadFormKnownValues) {
    EXPECT_EQ(blend565(0x0000, 0xFFFF, 32), 0xFFFF);
    EXPECT_EQ(blend565(0xFFFF, 0x0000, 32), 0x0000);
    EXPECT_EQ(blend565(0x1234, 0xABCD, 0), 0x1234);
    // Half way from black to white: 15, 31, 15.
    EXPECT_EQ(blend565(0x0000, 0xFFFF, 16), (15 << 11) | (31 << 5) | 15);
}

TEST(Blend, RowMatchesPixelByPixelArithmetic) {
    std::mt19937 rng(3);
    for (int opacity : {256, 255, 200, 128, 1, 0}) {
        for (int trial = 0; trial < 50; trial++) {
            int n = int(rng() % 40);
            std::vector<uint16_t> dst(static_cast<size_t>(n)), src(static_cast<size_t>(n));
            std::vector<uint8_t> alpha(static_cast<size_t>(n));
            for (int i = 0; i < n; i++) {
                dst[i] = uint16_t(rng());
                src[i] = uint16_t(rng());
                int kind = int(rng() % 4);  // runs of opaque and clear pixels matter
                alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
            }
            if (trial % 5 == 0) std::fill(alpha.begin(), alpha.end(), 255);
            std::vector<uint16_t> expected = dst;
            for (int i = 0; i < n; i++) {
                uint32_t a = alpha[i];
                if (a == 255 && opacity == 256)
                    expected[i] = src[i];
                else if (a != 0)
                    expected[i] = blend565(expected[i], src[i], (uint32_t(opacity) * a) >> 11);
            }
            blendRow(dst.data(), src.data(), alpha.data(), n, opacity);
            ASSERT_EQ(dst, expected) << "opacity " << opacity;
        }
    }
}

struct Canvas {
    explicit Canvas(int w, int h, uint16_t fill = 0) : pixels(size_t(w) * h, fill), surface{pixels.data(), w, h, w} {}
    uint16_t at(int x, int y) const { return pixels[size_t(y) * surface.w + x]; }
    std::vector<uint16_t> pixels;
    Surface16 surface;
};

void solidSprite(SpriteInfo& sp, int w, int h, int cells, uint8_t a, uint16_t (*colour)(int x, int y)) {
    sp.cell_count = cells;
    sp.allocateImage(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            sp.image->row(y)[x] = colour(x, y);
            sp.alpha[size_t(y) * w + x] = a;
        }
}

TEST(BlendSprite, OpaqueCopiesAndOpacity255BlendsBy31) {
    SpriteInfo sp;
    solidSprite(sp, 4, 4, 1, 255, [](int, int) -> uint16_t { return 0xFFFF; });
    Canvas c(8, 8);
    blendSprite(sp, c.surface, 2, 2, c.surface.area(), 256);
    EXPECT_EQ(c.at(2, 2), 0xFFFF);
    EXPECT_EQ(c.at(5, 5), 0xFFFF);
    EXPECT_EQ(c.at(6, 6), 0x0000);
    Canvas d(8, 8);
    blendSprite(sp, d.surface, 0, 0, d.surface.area(), 255);
    EXPECT_EQ(d.at(0, 0), blend565(0, 0xFFFF, 31));
    EXPECT_NE(d.at(0, 0), 0xFFFF);
}

TEST(BlendSprite, DrawsTheCurrentCellClippedToClipAndSurface) {
    SpriteInfo sp;
    // Three cells of 2 columns: colour = cell number + 1.
    solidSprite(sp, 6, 3, 3, 255, [](int x, int) -> uint16_t { return uint16_t(x / 2 + 1); });
    sp.cell = 2;
    Canvas c(4, 4);
    blendSprite(sp, c.surface, -1, 2, ClipRect{0, 0, 100, 3}, 256);
    // Only column 0 (source column 5) and row 2 (source row 0) are inside.
    EXPECT_EQ(c.at(0, 2), 3);
    EXPECT_EQ(c.at(1, 2), 0);
    EXPECT_EQ(c.at(0, 3), 0);
    // A rect wider than the image never reads past it.
    sp.rect.w = 50;
    sp.rect.h = 50;
    Canvas e(64, 64);
    blendSprite(sp, e.surface, 0, 0, e.surface.area(), 256);
    EXPECT_EQ(e.at(1, 0), 3);
    EXPECT_EQ(e.at(2, 0), 0);
}

TEST(BlendSprite, ClearPixelsLeaveTheDestination) {
    SpriteInfo sp;
    solidSprite(sp, 2, 2, 1, 0, [](int, int) -> uint16_t { return 0xFFFF; });
    Canvas c(2, 2, 0x1234);
    blendSprite(sp, c.surface, 0, 0, c.surface.area(), 256);
    EXPECT_EQ(c.at(1, 1), 0x1234);
}

SpriteInfo& transformedSprite(SpriteInfo& sp, int w, int h, int cx, int cy, int zoom, int angle) {
    solidSprite(sp, w, h, 1, 255, [](int x, int y) -> uint16_t { return uint16_t(1 + x + 100 * y); });
    sp.transformed = true;
    sp.rect.x = int16_t(cx);
    sp.rect.y = int16_t(cy);
    sp.zoom_x = sp.zoom_y = zoom;
    sp.angle = angle;
    sp.computeTransform();
    return sp;
}

TEST(BlendTransformed, IdentityDrawsTheCellAroundItsCentre) {
    SpriteInfo sp;
    transformedSprite(sp, 4, 4, 10, 10, 100, 0);
    Canvas c(20, 20);
    blendTransformed(sp, c.surface, 10, 10, c.surface.area(), 256);
    // u = dx + w/2: screen column 8 is source column 0.
    EXPECT_EQ(c.at(8, 8), 1);
    EXPECT_EQ(c.at(11, 11), 1 + 3 + 300);
    EXPECT_EQ(c.at(7, 8), 0);
    EXPECT_EQ(c.at(12, 12), 0);
}

TEST(BlendTransformed, RotatedSpriteChangesNothingOutsideTheClip) {
    SpriteInfo sp;
    transformedSprite(sp, 40, 20, 50, 50, 100, 90);
    Canvas c(100, 100, 0x0F0F);
    ClipRect clip{45, 30, 6, 40};  // narrower than the turned sprite
    blendTransformed(sp, c.surface, 50, 50, clip, 256);
    int changed_inside = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) {
            bool inside = x >= clip.x && x < clip.right() && y >= clip.y && y < clip.bottom();
            if (!inside) {
                ASSERT_EQ(c.at(x, y), 0x0F0F) << x << "," << y;
            }
            changed_inside += inside && c.at(x, y) != 0x0F0F;
        }
    EXPECT_GT(changed_inside, 0);
}

TEST(BlendTransformed, SamplesThroughTheInverseMatrix) {
    SpriteInfo sp;
    transformedSprite(sp, 10, 10, 30, 30, 200, 0);
    Canvas c(60, 60);
    blendTransformed(sp, c.surface, 30, 30, c.surface.area(), 256);
    // inverse = 512: u = (512 x dx >> 10) + 5.
    for (int j = 20; j < 40; j++) {
        int dx = j - 30, u = ((512 * dx) >> 10) + 5;
        int dy = 33 - 30, v = ((512 * dy) >> 10) + 5;
        EXPECT_EQ(c.at(j, 33), uint16_t(1 + u + 100 * v)) << j;
    }
}

TEST(BlendTransformed, ZeroAndHugeZoomsAndAnglesStayInside) {
    for (int zoom : {0, 1, 7, 100000, 2000000000}) {
        for (int angle : {0, 30, 90, 359, -1000000, 2147483647}) {
            SpriteInfo sp;
            transformedSprite(sp, 16, 8, 20, 20, zoom, angle);
            Canvas c(40, 40, 0x5555);
            blendTransformed(sp, c.surface, 20, 20, c.surface.area(), 256);
            if (zoom == 0) {
                for (uint16_t p : c.pixels) ASSERT_EQ(p, 0x5555);
            }
        }
    }
}

TEST(GlyphBlend, IntoSpriteRaisesAlphaAndBlendsByCoverageOverAlpha) {
    SpriteInfo sp;
    solidSprite(sp, 8, 4, 2, 0, [](int, int) -> uint16_t { return 0; });
    sp.cell = 1;  // cell 1 starts at column 4
    uint8_t cov[2 * 3] = {255, 128, 0, 1, 64, 200};  // 3 wide, 2 high
    CoverageMap glyph{cov, 3, 2, 3};
    blendGlyphIntoSprite(sp, 1, 1, glyph, Rgb{255, 255, 255}, nullptr, false);
    auto expectPixel = [&](int x, int y, uint32_t g, uint32_t a_before) {
        uint32_t a2 = 255 - (((255 - a_before) * (255 - g)) >> 8);
        EXPECT_EQ(sp.alpha[size_t(y) * 8 + x], a2) << x << "," << y;
        EXPECT_EQ(sp.image->row(y)[x], blend565(0, 0xFFFF, g * 32 / a2)) << x << "," << y;
    };
    expectPixel(5, 1, 255, 0);
    expectPixel(6, 1, 128, 0);
    expectPixel(5, 2, 1, 0);
    expectPixel(7, 2, 200, 0);
    EXPECT_EQ(sp.alpha[1 * 8 + 7], 0);  // coverage 0 leaves the pixel
    EXPECT_EQ(sp.alpha[1 * 8 + 4], 0);  // left of the glyph
}

TEST(GlyphBlend, RotatedGlyphTurnsClockwiseAndClips) {
    uint8_t cov[2 * 3] = {10, 20, 30, 40, 50, 60};  // rows: 10 20 30 / 40 50 60
    CoverageMap glyph{cov, 3, 2, 3};
    Canvas c(4, 4);
    blendGlyphOntoSurface(c.surface, 0, 0, glyph, Rgb{255, 255, 255}, nullptr, true);
    // Destination row r, column c takes glyph column r, glyph row (1 - c).
    EXPECT_EQ(c.at(0, 0), blend565(0, 0xFFFF, 40 >> 3));
    EXPECT_EQ(c.at(1, 0), blend565(0, 0xFFFF, 10 >> 3));
    EXPECT_EQ(c.at(0, 2), blend565(0, 0xFFFF, 60 >> 3));
    EXPECT_EQ(c.at(2, 0), 0);  // 2 wide when rotated
    Canvas d(4, 4);
    ClipRect clip{1, 0, 3, 1};
    blendGlyphOntoSurface(d.surface, 0, 0, glyph, Rgb{255, 255, 255}, &clip, true);
    EXPECT_EQ(d.at(0, 0), 0);
    EXPECT_EQ(d.at(1, 0), blend565(0, 0xFFFF, 1));
    EXPECT_EQ(d.at(1, 1), 0);
}

TEST(GlyphBlend, OntoSurfaceIgnoresFaintCoverage) {
    uint8_t cov[3] = {7, 8, 255};
    CoverageMap glyph{cov, 3, 1, 3};
    Canvas c(5, 5, 0x0841);
    blendGlyphOntoSurface(c.surface, 3, 4, glyph, Rgb{255, 0, 0}, nullptr, false);
    EXPECT_EQ(c.at(3, 4), 0x0841);
    EXPECT_EQ(c.at(4, 4), blend565(0x0841, 0xF800, 1));
    blendGlyphOntoSurface(c.surface, -10, -10, glyph, Rgb{255, 0, 0}, nullptr, false);  // wholly outside
}

TEST(ColourPasses, NegativeMonochromeAndShade) {
    Canvas c(3, 1);
    c.pixels = {0x0000, 0xFFFF, 0x8410};
    negativePass(c.surface, ClipRect{1, 0, 5, 5});
    EXPECT_EQ(c.at(0, 0), 0x0000);
    EXPECT_EQ(c.at(1, 0), 0x0000);
    EXPECT_EQ(c.at(2, 0), 0x7BEF);

    Rgb table[256];
    for (int i = 0; i < 256; i++) table[i] = Rgb{uint8_t(i), uint8_t(i * 128 >> 8), 0};
    Canvas m(2, 1);
    m.pixels = {0xFFFF, 0xF800};
    monochromePass(m.surface, m.surface.area(), table);
    int white = (77 * 248 + 151 * 252 + 28 * 248) >> 8, red = (77 * 248) >> 8;
    EXPECT_EQ(m.at(0, 0), rgbTo565(table[white]));
    EXPECT_EQ(m.at(1, 0), rgbTo565(table[red]));

    Canvas s(1, 1, 0xFFFF);
    shadeArea(s.surface, s.surface.area(), Rgb{128, 64, 255});
    // ((W >> (8 - n)) x c) >> n: red (16 x 31) >> 5, green (16 x 63) >> 6, blue (31 x 31) >> 5.
    EXPECT_EQ(s.at(0, 0), uint16_t(((16 * 31) >> 5) << 11 | ((16 * 63) >> 6) << 5 | ((31 * 31) >> 5)));
}

}  // namespace
