/*
 * Checks the routines that draw 16-bit pixels by setting their results against slower arithmetic
 * spelled out here, or against values worked out by hand. The checks build on each other: blend565
 * is held to a component-wise model first, and later tests then use blend565 itself to compute
 * what rows, sprites and glyphs must give. Canvas supplies a target with its pixel storage, and
 * solidSprite and transformedSprite fill a SpriteInfo with known colours. The prepared-glyph tests
 * draw the same glyph by the plain and the prepared route on equal targets and compare both pixels
 * and alpha. Random data comes from generators with fixed seeds, so a failing trial comes back on
 * the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/blend.h"

namespace {

// The blend written per component: d + floor((s - d) x f / 32).
uint16_t componentBlend(uint16_t d, uint16_t s, int f) {
    // Works on signed ints, because sc - dc is negative whenever the source component is darker
    // than the destination.
    auto mix = [&](int dc, int sc) {
        int t = (sc - dc) * f;
        // Integer division in C++ rounds toward zero, so a negative t needs its own form to round
        // down. For t = -1, plain division gives 0, while -((1 + 31) / 32) gives -1; for t = -32
        // both give -1.
        return dc + (t >= 0 ? t / 32 : -((-t + 31) / 32));
    };
    // Red and blue have 5 bits and green has 6, hence the mask 63 for green and 31 for blue; red
    // is the top field and needs no mask after the shift.
    int r = mix(d >> 11, s >> 11), g = mix((d >> 5) & 63, (s >> 5) & 63), b = mix(d & 31, s & 31);
    return uint16_t(r << 11 | g << 5 | b);
}

TEST(Blend, SpreadFormEqualsTheComponentFormForEveryFactor) {
    // Each component of the spread form is independent of the others, so every
    // pairing of component values is covered by walking them together.
    for (int f = 0; f <= 32; f++)
        for (int d = 0; d < 64; d++)
            for (int s = 0; s < 64; s++) {
                // Green takes d from 0 to 63 directly, while red and blue take its low five bits
                // and so go through their 32 values twice.
                uint16_t dp = uint16_t((d & 31) << 11 | d << 5 | (d & 31));
                // Source blue runs against source red, so within one pixel one component can rise
                // while the other falls. A borrow or carry leaking from one field into its
                // neighbour would then show.
                uint16_t sp = uint16_t((s & 31) << 11 | s << 5 | (31 - (s & 31)));
                ASSERT_EQ(blend565(dp, sp, uint32_t(f)), componentBlend(dp, sp, f)) << f << " " << d << " " << s;
            }
}

TEST(Blend, SpreadFormEqualsTheComponentFormOnRandomPixels) {
    std::mt19937 rng(11);
    for (int i = 0; i < 2000000; i++) {
        uint16_t d = uint16_t(rng()), s = uint16_t(rng());
        // Modulo 33, not 32, because the factor 32 (the source alone) belongs to the range.
        int f = int(rng() % 33);
        ASSERT_EQ(blend565(d, s, uint32_t(f)), componentBlend(d, s, f)) << d << " " << s << " " << f;
    }
}

TEST(Blend, SpreadFormKnownValues) {
    // The two ends of the factor range must be exact: 32 gives the source and 0 leaves the
    // destination, with no rounding loss.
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
            // Lengths run from 0 to 39, so empty rows and rows of uneven length are covered as
            // well.
            int n = int(rng() % 40);
            std::vector<uint16_t> dst(static_cast<size_t>(n)), src(static_cast<size_t>(n));
            std::vector<uint8_t> alpha(static_cast<size_t>(n));
            for (int i = 0; i < n; i++) {
                dst[i] = uint16_t(rng());
                src[i] = uint16_t(rng());
                int kind = int(rng() % 4);  // runs of opaque and clear pixels matter
                alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
            }
            // Every fifth trial is opaque over its whole length, which random alpha would hardly
            // ever produce on a longer row.
            if (trial % 5 == 0) std::fill(alpha.begin(), alpha.end(), 255);
            std::vector<uint16_t> expected = dst;
            for (int i = 0; i < n; i++) {
                uint32_t a = alpha[i];
                // Full opacity over full alpha needs its own case, since the formula below stops
                // short of 32: (256 x 255) >> 11 is 31, which would leave a trace of the
                // destination.
                if (a == 255 && opacity == 256)
                    expected[i] = src[i];
                else if (a != 0)
                    expected[i] = blend565(expected[i], src[i], (uint32_t(opacity) * a) >> 11);
            }
            // Blends into dst in place, so the expected row had to be computed from a copy taken
            // before this call.
            blendRow(dst.data(), src.data(), alpha.data(), n, opacity);
            ASSERT_EQ(dst, expected) << "opacity " << opacity;
        }
    }
}

// Owns the pixels and a surface that points into them. Copying a Canvas would leave the copy's
// surface pointing at the first one's pixels, and resizing the vector could leave the surface
// pointing at freed memory; tests that assign to pixels keep the size for this reason.
struct Canvas {
    // The surface takes pixels.data(), which works because pixels is declared before surface and
    // members are initialised in declaration order.
    explicit Canvas(int w, int h, uint16_t fill = 0) : pixels(size_t(w) * h, fill), surface{pixels.data(), w, h, w} {}
    uint16_t at(int x, int y) const { return pixels[size_t(y) * surface.w + x]; }
    std::vector<uint16_t> pixels;
    Surface16 surface;
};

// Here w is the width of the whole image with its cells side by side, not of one cell: w = 6 with
// 3 cells makes cells of 2 columns. The colour function gets coordinates in that whole image. It
// is a plain function pointer, so only lambdas without captures can be passed.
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
    // The 4 x 4 sprite placed at 2, 2 covers columns and rows 2 to 5, so 5, 5 is its last pixel
    // and 6, 6 the first one beyond it.
    EXPECT_EQ(c.at(2, 2), 0xFFFF);
    EXPECT_EQ(c.at(5, 5), 0xFFFF);
    EXPECT_EQ(c.at(6, 6), 0x0000);
    Canvas d(8, 8);
    blendSprite(sp, d.surface, 0, 0, d.surface.area(), 255);
    // (255 x 255) >> 11 is 31, so white over black gives the components 30, 61, 30 instead of full
    // white.
    EXPECT_EQ(d.at(0, 0), blend565(0, 0xFFFF, 31));
    EXPECT_NE(d.at(0, 0), 0xFFFF);
}

TEST(BlendSprite, DrawsTheCurrentCellClippedToClipAndSurface) {
    SpriteInfo sp;
    // Three cells of 2 columns: colour = cell number + 1.
    solidSprite(sp, 6, 3, 3, 255, [](int x, int) -> uint16_t { return uint16_t(x / 2 + 1); });
    // Cell 2 holds source columns 4 and 5, whose colour is 3. Drawn at x = -1, column 4 falls off
    // the left side and column 5 lands on screen column 0.
    sp.cell = 2;
    Canvas c(4, 4);
    blendSprite(sp, c.surface, -1, 2, ClipRect{0, 0, 100, 3}, 256);
    // Only column 0 (source column 5) and row 2 (source row 0) are inside.
    EXPECT_EQ(c.at(0, 2), 3);
    // Column 1 lies past the end of the cell, and row 3 below is cut by the clip, which ends
    // before the surface does.
    EXPECT_EQ(c.at(1, 2), 0);
    EXPECT_EQ(c.at(0, 3), 0);
    // A rect wider than the image never reads past it.
    sp.rect.w = 50;
    sp.rect.h = 50;
    Canvas e(64, 64);
    blendSprite(sp, e.surface, 0, 0, e.surface.area(), 256);
    // Drawn at 0, source columns 4 and 5 land on 0 and 1. Screen column 2 would need source column
    // 6, which the image does not have, so it keeps its 0.
    EXPECT_EQ(e.at(1, 0), 3);
    EXPECT_EQ(e.at(2, 0), 0);
}

TEST(BlendSprite, ClearPixelsLeaveTheDestination) {
    SpriteInfo sp;
    // The clear pixels are white over a different fill, so a blend that ignored alpha would be
    // seen at once.
    solidSprite(sp, 2, 2, 1, 0, [](int, int) -> uint16_t { return 0xFFFF; });
    Canvas c(2, 2, 0x1234);
    blendSprite(sp, c.surface, 0, 0, c.surface.area(), 256);
    EXPECT_EQ(c.at(1, 1), 0x1234);
}

// Builds an opaque one-cell sprite whose colour tells its source position: 1 + x + 100 * y is
// never 0, and it is unique while w is at most 100. Source pixel 3, 3 gives 304, for example.
// Centre, zoom and angle must be set before computeTransform, which is called last so that it
// works from them.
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
    // The 4 x 4 cell around 10, 10 covers 8 to 11, so this is source pixel 3, 3.
    EXPECT_EQ(c.at(11, 11), 1 + 3 + 300);
    EXPECT_EQ(c.at(7, 8), 0);
    EXPECT_EQ(c.at(12, 12), 0);
}

TEST(BlendTransformed, RotatedSpriteChangesNothingOutsideTheClip) {
    SpriteInfo sp;
    transformedSprite(sp, 40, 20, 50, 50, 100, 90);
    Canvas c(100, 100, 0x0F0F);
    // Turned by 90 degrees, the 40 x 20 sprite is about 20 wide and 40 high, so the clip's six
    // columns cut it on both sides.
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
    // Without this count a routine that drew nothing would pass. The largest sprite colour is 1 +
    // 39 + 1900 = 1940 and the fill 0x0F0F is 3855, so each opaque pixel drawn inside the clip
    // counts as a change.
    EXPECT_GT(changed_inside, 0);
}

TEST(BlendTransformed, SamplesThroughTheInverseMatrix) {
    SpriteInfo sp;
    transformedSprite(sp, 10, 10, 30, 30, 200, 0);
    Canvas c(60, 60);
    blendTransformed(sp, c.surface, 30, 30, c.surface.area(), 256);
    // inverse = 512: u = (512 x dx >> 10) + 5.
    for (int j = 20; j < 40; j++) {
        // The shift rounds down for negative offsets too: dx = -1 gives -512 >> 10 = -1 and u = 4.
        // Over the loop dx goes from -10 to 9, which takes u from 0 to 9, each source column
        // twice.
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
            // Zoom 0 has no area and must leave the canvas as filled. The other zooms have no
            // pixel check here; those pairs pass by running to the end.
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
        // Alpha grows by the coverage's share of what was still clear. From alpha 0, coverage 128
        // gives 255 - ((255 x 127) >> 8) = 129, and coverage 255 gives 255.
        uint32_t a2 = 255 - (((255 - a_before) * (255 - g)) >> 8);
        EXPECT_EQ(sp.alpha[size_t(y) * 8 + x], a2) << x << "," << y;
        // The colour weight is coverage relative to the new alpha, so that a faint edge on a clear
        // record still takes on the glyph's colour: coverage 1 gives alpha 2 and weight 32 / 2 =
        // 16. The divisor is not 0 for the coverages passed in.
        EXPECT_EQ(sp.image->row(y)[x], blend565(0, 0xFFFF, g * 32 / a2)) << x << "," << y;
    };
    expectPixel(5, 1, 255, 0);
    expectPixel(6, 1, 128, 0);
    expectPixel(5, 2, 1, 0);
    expectPixel(7, 2, 200, 0);
    // Coverage 0 has to be skipped, not put through the formula: 255 - ((255 x 255) >> 8) is 1,
    // which would leave a faint mark on a clear pixel.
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
    // Leaves just the top row from column 1 on. The clip hides pixels but does not shift the
    // glyph, so 1, 0 still takes coverage 10, factor 1.
    ClipRect clip{1, 0, 3, 1};
    blendGlyphOntoSurface(d.surface, 0, 0, glyph, Rgb{255, 255, 255}, &clip, true);
    EXPECT_EQ(d.at(0, 0), 0);
    // Factor 1 on black changes green alone: 63 / 32 is 1 and 31 / 32 is 0. That is enough to tell
    // it from an untouched pixel.
    EXPECT_EQ(d.at(1, 0), blend565(0, 0xFFFF, 1));
    EXPECT_EQ(d.at(1, 1), 0);
}

TEST(GlyphBlend, OntoSurfaceIgnoresFaintCoverage) {
    uint8_t cov[3] = {7, 8, 255};
    CoverageMap glyph{cov, 3, 1, 3};
    Canvas c(5, 5, 0x0841);
    // The glyph starts at column 3 of 5, so its third pixel, coverage 255, falls past the right
    // edge. On the bottom row that would be one element beyond the pixel storage.
    blendGlyphOntoSurface(c.surface, 3, 4, glyph, Rgb{255, 0, 0}, nullptr, false);
    EXPECT_EQ(c.at(3, 4), 0x0841);
    // 8 >> 3 is 1, the lowest factor with an effect. The fill has components 1, 2, 1, and rounding
    // down takes green to 1 and blue to 0, so the change shows; on black, red at factor 1 would
    // still give 0.
    EXPECT_EQ(c.at(4, 4), blend565(0x0841, 0xF800, 1));
    blendGlyphOntoSurface(c.surface, -10, -10, glyph, Rgb{255, 0, 0}, nullptr, false);  // wholly outside
}

TEST(ColourPasses, NegativeMonochromeAndShade) {
    Canvas c(3, 1);
    c.pixels = {0x0000, 0xFFFF, 0x8410};
    // The clip leaves out column 0 and reaches past the surface on the right and below, where it
    // must be cut.
    negativePass(c.surface, ClipRect{1, 0, 5, 5});
    EXPECT_EQ(c.at(0, 0), 0x0000);
    EXPECT_EQ(c.at(1, 0), 0x0000);
    EXPECT_EQ(c.at(2, 0), 0x7BEF);

    Rgb table[256];
    // Gives red and green different values for one grey level, so a wrong level or swapped
    // components would show.
    for (int i = 0; i < 256; i++) table[i] = Rgb{uint8_t(i), uint8_t(i * 128 >> 8), 0};
    Canvas m(2, 1);
    m.pixels = {0xFFFF, 0xF800};
    monochromePass(m.surface, m.surface.area(), table);
    // Components are widened by shifting only, so white counts as 248, 252, 248. The weights add
    // up to 256, and the levels come to 250 for white and 74 for pure red.
    int white = (77 * 248 + 151 * 252 + 28 * 248) >> 8, red = (77 * 248) >> 8;
    EXPECT_EQ(m.at(0, 0), rgbTo565(table[white]));
    EXPECT_EQ(m.at(1, 0), rgbTo565(table[red]));

    // The shades come to 15, 15 and 30: even a full window component darkens white by one step,
    // because 31 x 31 >> 5 is 30.
    Canvas s(1, 1, 0xFFFF);
    shadeArea(s.surface, s.surface.area(), Rgb{128, 64, 255});
    // ((W >> (8 - n)) x c) >> n: red (16 x 31) >> 5, green (16 x 63) >> 6, blue (31 x 31) >> 5.
    EXPECT_EQ(s.at(0, 0), uint16_t(((16 * 31) >> 5) << 11 | ((16 * 63) >> 6) << 5 | ((31 * 31) >> 5)));
}

}  // namespace

namespace {

// A glyph-like coverage map: an ink blob with faint edges and empty margins.
std::vector<uint8_t> randomCoverage(std::mt19937& rng, int w, int h) {
    std::vector<uint8_t> cov(size_t(w) * h);
    for (uint8_t& v : cov) {
        // A separate draw picks the kind, so that fully clear and fully covered pixels each make
        // up at least about a quarter.
        const uint32_t kind = rng() % 4;
        v = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
    }
    return cov;
}

// Both passes of a character drawn the plain way: the shadow in black, then
// the glyph in colour, onto the surface and into the record.
void drawPlain(const Surface16* surface, SpriteInfo* sp, int x, int y, const CoverageMap& glyph, bool rotated,
               bool shadow, int dx, int dy, Rgb colour, const ClipRect* clip) {
    // Starts at pass 1 when there is no shadow. The shadow has to go first, since the glyph must
    // lie over it where they overlap.
    for (int pass = shadow ? 0 : 1; pass < 2; pass++) {
        const int gx = pass == 0 ? x + dx : x, gy = pass == 0 ? y + dy : y;
        const Rgb c = pass == 0 ? Rgb{0, 0, 0} : colour;
        // Either target may be null, which lets a caller draw into the record alone.
        if (surface) blendGlyphOntoSurface(*surface, gx, gy, glyph, c, clip, rotated);
        if (sp) blendGlyphIntoSprite(*sp, gx, gy, glyph, c, clip, rotated);
    }
}

void drawPrepared(PreparedGlyph& p, const Surface16* surface, SpriteInfo* sp, int x, int y, const CoverageMap& glyph,
                  bool rotated, bool shadow, int dx, int dy, Rgb colour, const ClipRect* clip) {
    // ASSERT_TRUE returns from this helper only. The calling test goes on, and then fails when it
    // compares targets that were not drawn.
    ASSERT_TRUE(prepareGlyph(p, glyph, rotated, shadow, dx, dy, colour));
    if (surface) {
        // The surface takes two calls, with the shadow offset added here and black passed as
        // colour 0.
        if (shadow) blendPreparedOntoSurface(*surface, x + dx, y + dy, p, 0, clip);
        blendPreparedOntoSurface(*surface, x, y, p, rgbTo565(colour), clip);
    }
    // The record takes one call at the glyph's own corner: shadow and glyph, with the offset and
    // the colour, went into p when it was prepared.
    if (sp) blendPreparedIntoSprite(*sp, x, y, p, clip);
}

void randomFill(std::mt19937& rng, Canvas& c) {
    for (uint16_t& v : c.pixels) v = uint16_t(rng());
}

// The table below fills this by position, so a member added or moved here must be matched in every
// row there.
struct PreparedCase {
    const char* what;
    int w, h;
    bool rotated, shadow;
    int dx, dy;
    int x, y;               // glyph corner on the 40 x 30 targets
    bool clipped;           // a clip rectangle cuts the glyph
    int sprite_fill;        // 0 clear record, 1 a glyph drawn there already, 2 random pixels and alpha
    int cell;               // record cell drawn into (two cells)
};

}  // namespace

// Every way a prepared glyph is drawn gives what the plain blends give, pixel
// for pixel and alpha for alpha: clear and used records, turned glyphs, shadows
// either way, clips, the right edge of the surface, the second cell.
class PreparedGlyphBlendWidths : public ::testing::TestWithParam<bool> {
protected:
    // The width setting outlives a single test, so the value returned here is kept and put back in
    // TearDown; otherwise later tests would run with the width chosen here.
    void SetUp() override { was = useWideVectors(GetParam()); }
    void TearDown() override { useWideVectors(was); }
    bool was = false;
};

TEST_P(PreparedGlyphBlendWidths, GivesExactlyThePlainBlends) {
    // The sizes sit around multiples of 8 and at the borders. With its shadow, the glyph at the
    // right edge covers columns 22 to 38, so a step of eight pixels starting at 38 would pass the
    // last column, 39. The far shadow starts at column 11 of a glyph 9 wide, which leaves a gap
    // between them.
    const PreparedCase cases[] = {
        {"plain text glyph", 16, 16, false, true, 1, 1, 5, 6, false, 0, 0},
        {"wide glyph, three groups", 17, 15, false, true, 1, 1, 3, 2, false, 0, 0},
        {"no shadow", 15, 12, false, false, 0, 0, 4, 4, false, 0, 0},
        {"shadow up and left", 12, 14, false, true, -2, -3, 9, 9, false, 0, 0},
        {"far shadow", 9, 9, false, true, 11, 4, 2, 3, false, 0, 0},
        {"turned", 6, 12, true, true, 1, 1, 7, 5, false, 0, 0},
        {"over a glyph already drawn", 16, 16, false, true, 1, 1, 6, 7, false, 1, 0},
        {"over random pixels", 16, 16, false, true, 1, 1, 6, 7, false, 2, 0},
        {"clipped", 16, 16, false, true, 1, 1, 5, 6, true, 0, 0},
        {"at the right edge", 16, 10, false, true, 1, 1, 22, 3, false, 0, 0},
        {"half outside", 16, 16, false, true, 1, 1, -5, 20, false, 0, 0},
        {"second cell", 13, 11, false, true, 1, 1, 2, 2, false, 0, 1},
        {"second cell, its right edge", 17, 9, false, true, 1, 1, 22, 3, false, 0, 1},
        {"second cell, over a glyph", 16, 14, false, true, 1, 1, 20, 5, false, 1, 1},
        {"one pixel", 1, 1, false, true, 1, 1, 0, 0, false, 0, 0},
    };
    // One generator serves the whole table, so adding or moving a case changes the random data of
    // those after it. Both widths start from the same seed and see the same data.
    std::mt19937 rng(1234);
    const int cell_w = 40;
    for (const PreparedCase& k : cases) {
        for (int trial = 0; trial < 20; trial++) {
            std::vector<uint8_t> cov = randomCoverage(rng, k.w, k.h);
            const CoverageMap glyph{cov.data(), k.w, k.h, k.w};
            const Rgb colour{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            Canvas plain(cell_w, 30), fast(cell_w, 30);
            randomFill(rng, plain);
            // Both surfaces must start equal. The vectors have the same size, so fast.surface
            // still points at its own pixels afterwards.
            fast.pixels = plain.pixels;
            SpriteInfo sp_plain, sp_fast;
            solidSprite(sp_plain, 2 * cell_w, 30, 2, 0, [](int, int) -> uint16_t { return 0; });
            sp_plain.cell = k.cell;
            if (k.sprite_fill == 1) {
                std::vector<uint8_t> other = randomCoverage(rng, 16, 16);
                // The earlier glyph is shifted 9 right and 3 up, so the new one covers it in part
                // and meets both used and clear pixels.
                drawPlain(nullptr, &sp_plain, k.x + 9, k.y - 3, CoverageMap{other.data(), 16, 16, 16}, false, true,
                          1, 1, Rgb{200, 10, 90}, nullptr);
            } else if (k.sprite_fill == 2) {
                for (int y = 0; y < 30; y++)
                    for (int x = 0; x < 2 * cell_w; x++) {
                        sp_plain.image->row(y)[x] = uint16_t(rng());
                        // About two thirds of the alpha values are 0 while the pixels beneath hold
                        // random colours, so a clear pixel cannot be taken for a black one.
                        sp_plain.alpha[size_t(y) * 2 * cell_w + x] = rng() % 3 ? 0 : uint8_t(rng());
                    }
            }
            solidSprite(sp_fast, 2 * cell_w, 30, 2, 0, [](int, int) -> uint16_t { return 0; });
            sp_fast.cell = k.cell;
            // Copied after the filling, so that both records start with the same pixels and alpha,
            // whichever fill was used.
            for (int y = 0; y < 30; y++) {
                std::copy(sp_plain.image->row(y), sp_plain.image->row(y) + 2 * cell_w, sp_fast.image->row(y));
                std::copy(sp_plain.alpha + size_t(y) * 2 * cell_w, sp_plain.alpha + size_t(y + 1) * 2 * cell_w,
                          sp_fast.alpha + size_t(y) * 2 * cell_w);
            }
            const ClipRect clip{k.x + 3, k.y + 2, 7, 9};
            const ClipRect* c = k.clipped ? &clip : nullptr;
            drawPlain(&plain.surface, &sp_plain, k.x, k.y, glyph, k.rotated, k.shadow, k.dx, k.dy, colour, c);
            // Made new in each trial, so nothing prepared from an earlier glyph can be reused.
            PreparedGlyph p;
            drawPrepared(p, &fast.surface, &sp_fast, k.x, k.y, glyph, k.rotated, k.shadow, k.dx, k.dy, colour, c);
            ASSERT_EQ(fast.pixels, plain.pixels) << k.what << ", trial " << trial;
            // Goes over both cells, so a write that strays into the cell not being drawn also
            // fails.
            for (int y = 0; y < 30; y++)
                for (int x = 0; x < 2 * cell_w; x++) {
                    ASSERT_EQ(sp_fast.image->row(y)[x], sp_plain.image->row(y)[x])
                        << k.what << ", trial " << trial << " at " << x << "," << y;
                    ASSERT_EQ(sp_fast.alpha[size_t(y) * 2 * cell_w + x], sp_plain.alpha[size_t(y) * 2 * cell_w + x])
                        << k.what << ", trial " << trial << " at " << x << "," << y;
                }
        }
    }
}

// Covers each TEST_P of this suite, including the one that follows, once per width.
INSTANTIATE_TEST_SUITE_P(Vectors, PreparedGlyphBlendWidths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) { return param_info.param ? "Wide" : "Narrow"; });

// Shading and sprite rows of any length, with long clear runs, give the
// arithmetic pixel by pixel, with 8 or 16 pixels to an instruction.
TEST_P(PreparedGlyphBlendWidths, ShadingAndSpriteRowsMatchThePixelArithmetic) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 60; trial++) {
        const int w = 1 + int(rng() % 90), h = 1 + int(rng() % 4);
        // The canvas is larger than the area, so row 0 and the columns beside the area must come
        // through unchanged.
        Canvas c(w + 7, h + 2);
        randomFill(rng, c);
        std::vector<uint16_t> expected = c.pixels;
        const Rgb window{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        const ClipRect area{int(rng() % 7), 1, w, h + 5};  // past the bottom: clipped
        const uint32_t wr = window.r >> 3, wg = window.g >> 2, wb = window.b >> 3;
        for (int y = 1; y < c.surface.h; y++)
            for (int x = area.x; x < area.x + w; x++) {
                const uint32_t p = expected[size_t(y) * c.surface.w + x];
                // Each product is shifted back by the bits of its own component, 5 for red and
                // blue and 6 for green, so no component can spill into the next.
                expected[size_t(y) * c.surface.w + x] = uint16_t(((wr * (p >> 11)) >> 5) << 11 |
                                                                 ((wg * ((p >> 5) & 63)) >> 6) << 5 |
                                                                 ((wb * (p & 31)) >> 5));
            }
        shadeArea(c.surface, area, window);
        ASSERT_EQ(c.pixels, expected) << "trial " << trial;

        // A row of text layer: clear runs with a few glyph pixels.
        const int n = 1 + int(rng() % 200);
        std::vector<uint16_t> dst(static_cast<size_t>(n)), src(static_cast<size_t>(n));
        std::vector<uint8_t> alpha(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; i++) {
            dst[size_t(i)] = uint16_t(rng());
            src[size_t(i)] = uint16_t(rng());
            // About one pixel in 23 gets ink, which leaves clear runs that are often longer than
            // 16 pixels and start at uneven places.
            if (rng() % 23 == 0) alpha[size_t(i)] = uint8_t(rng());
        }
        // At opacity 256 the row factor (256 x a) >> 11 is the same as a >> 3, which is the form
        // used below.
        std::vector<uint16_t> row = dst;
        for (int i = 0; i < n; i++)
            if (alpha[size_t(i)] == 255) row[size_t(i)] = src[size_t(i)];
            else if (alpha[size_t(i)]) row[size_t(i)] = blend565(row[size_t(i)], src[size_t(i)], alpha[size_t(i)] >> 3);
        blendRow(dst.data(), src.data(), alpha.data(), n, 256);
        ASSERT_EQ(dst, row) << "trial " << trial;
    }
}

// A prepared glyph is made again for a new colour, shadow or turn, and not
// for the same ones; a glyph too large or without pixels is not prepared.
TEST(PreparedGlyphBlend, IsMadeAgainOnlyForWhatChanged) {
    std::mt19937 rng(7);
    std::vector<uint8_t> cov = randomCoverage(rng, 10, 12);
    const CoverageMap glyph{cov.data(), 10, 12, 10};
    PreparedGlyph p;
    ASSERT_TRUE(prepareGlyph(p, glyph, false, true, 1, 1, Rgb{255, 0, 0}));
    EXPECT_EQ(p.w, 10);
    // The patch is one column wider than the glyph because the shadow is shifted right by 1.
    EXPECT_EQ(p.patch_w, 11);
    // Kept for comparing addresses only. Once the glyph is prepared for other settings, this
    // pointer may no longer be valid.
    const uint16_t* patch = p.patch_pixels.data();
    ASSERT_TRUE(prepareGlyph(p, glyph, false, true, 1, 1, Rgb{255, 0, 0}));
    EXPECT_EQ(p.patch_pixels.data(), patch) << "nothing made again";
    ASSERT_TRUE(prepareGlyph(p, glyph, true, true, 1, 1, Rgb{255, 0, 0}));
    // The 10 x 12 glyph is 12 wide once turned.
    EXPECT_EQ(p.w, 12) << "turned";
    ASSERT_TRUE(prepareGlyph(p, glyph, true, false, 1, 1, Rgb{0, 255, 0}));
    // With no shadow the offset of 1 no longer widens the patch, so it equals the turned glyph's
    // width.
    EXPECT_EQ(p.patch_w, 12) << "no shadow";
    EXPECT_EQ(p.colour, rgbTo565(0, 255, 0));

    // One column over the limit and just 2 rows high, so it is the width alone that makes it too
    // large.
    std::vector<uint8_t> big(size_t(PREPARED_GLYPH_LIMIT + 1) * 2, 255);
    PreparedGlyph q;
    EXPECT_FALSE(prepareGlyph(q, CoverageMap{big.data(), PREPARED_GLYPH_LIMIT + 1, 2, PREPARED_GLYPH_LIMIT + 1},
                              false, true, 1, 1, Rgb{}));
    EXPECT_FALSE(prepareGlyph(q, CoverageMap{}, false, true, 1, 1, Rgb{}));
}
