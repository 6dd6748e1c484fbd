// The glyph cache renders a character only when it is not among the last 30.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "tests/support/game_fixture.h"
#include "text/glyph_cache.h"
#include "text/text_font.h"

using namespace korvane_test;

namespace {

// Drives the glyph cache and the font cache with a real font and judges them by their counters and
// by pixel pointers. SetUp finds the font's path; a test opens fonts through its own FontCache
// and, where it wants glyphs, hands them to its own GlyphCache, so the counts start from zero.
// misses() counts characters that are not among the last 30, while renders() counts just those the
// store could not supply either.
class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TTF_Init returns 0 on success. A fatal failure in SetUp keeps GoogleTest from running
        // the test body, so no font is opened without the library.
        ASSERT_EQ(TTF_Init(), 0);
        path = testFontPath();
    }
    std::string path;
};

}  // namespace

TEST_F(GlyphCacheTest, ARepeatedCharacterIsRenderedOnce) {
    FontCache fonts;
    TTF_Font* font = fonts.open(path, 26, 424, 640);
    ASSERT_NE(font, nullptr);
    GlyphCache cache;
    const RenderedGlyph& a = cache.glyph(0x3042, font);
    ASSERT_NE(a.coverage.pixels, nullptr);
    EXPECT_GT(a.coverage.w, 0);
    // The pointer is copied because a and again may refer to the same entry; comparing through
    // both references would then compare the entry with itself.
    const uint8_t* pixels = a.coverage.pixels;
    const RenderedGlyph& again = cache.glyph(0x3042, font);
    EXPECT_EQ(again.coverage.pixels, pixels) << "the same image, not rendered again";
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 1u);
}

TEST_F(GlyphCacheTest, TheLeastRecentlyUsedGlyphMakesRoom) {
    FontCache fonts;
    TTF_Font* font = fonts.open(path, 26, 1, 1);
    ASSERT_NE(font, nullptr);
    GlyphCache cache;
    // Fills the 30 places with 0x3042 to 0x305F, so 0x3042 is the oldest until it is used again
    // below.
    for (int i = 0; i < GlyphCache::SIZE; i++) cache.glyph(static_cast<uint16_t>(0x3042 + i), font);
    EXPECT_EQ(cache.misses(), 30u);
    cache.glyph(0x3042, font);  // used again: now the most recent
    EXPECT_EQ(cache.hits(), 1u);
    cache.glyph(0x4E00, font);  // the 31st character pushes out 0x3043, the oldest
    cache.glyph(0x3042, font);
    EXPECT_EQ(cache.hits(), 2u);
    // 0x3043 has to miss: 30 first uses, then 0x4E00, then this one make 32.
    cache.glyph(0x3043, font);
    EXPECT_EQ(cache.misses(), 32u);
}

TEST_F(GlyphCacheTest, GlyphsOfAnotherSizeAreTheirOwnEntries) {
    FontCache fonts;
    TTF_Font* small = fonts.open(path, 13, 1, 1);
    TTF_Font* large = fonts.open(path, 26, 1, 1);
    ASSERT_TRUE(small && large);
    GlyphCache cache;
    // glyph() returns a reference, so the width is copied out before the next call can touch the
    // entries.
    const int small_w = cache.glyph(0x6F22, small).coverage.w;
    const int large_w = cache.glyph(0x6F22, large).coverage.w;
    EXPECT_EQ(cache.misses(), 2u);
    EXPECT_LT(small_w, large_w);
    EXPECT_EQ(cache.glyph(0, large).coverage.pixels, nullptr) << "code 0 draws nothing";
}

TEST_F(GlyphCacheTest, FontsAreOpenedOncePerSizeKey) {
    FontCache fonts;
    TTF_Font* a = fonts.open(path, 26, 424, 640);
    TTF_Font* b = fonts.open(path, 26, 424, 640);
    EXPECT_EQ(a, b);
    EXPECT_EQ(fonts.openCount(), 1);
    // 26 x 30 and 30 x 26 both have to come to key 26, the smaller side, and so find the font that
    // is already open.
    TextFont wide, tall;
    wide.font_size_x = 26;
    wide.font_size_y = 30;
    tall.font_size_x = 30;
    tall.font_size_y = 26;
    EXPECT_EQ(wide.openFont(fonts, path, 424, 640), a) << "key 26 for 26 x 30";
    EXPECT_EQ(tall.openFont(fonts, path, 424, 640), a);
    EXPECT_EQ(fonts.openCount(), 1);
}

TEST_F(GlyphCacheTest, AFailedOpenIsNotRetried) {
    FontCache fonts;
    EXPECT_EQ(fonts.open("/nonexistent/font.ttf", 20, 1, 1), nullptr);
    EXPECT_EQ(fonts.open("/nonexistent/font.ttf", 20, 1, 1), nullptr);
    EXPECT_EQ(fonts.openCount(), 0) << "the missing file is not opened, and not asked for again";
    // Sizes of 0, below 0 and very large still give a font (or none), never a crash.
    for (int key : {0, -5, 1000}) {
        TTF_Font* f = fonts.open(path, key, 424, 640);
        // The file exists here, so a null for one of these keys is a failure.
        EXPECT_NE(f, nullptr) << key;
    }
}

// A glyph pushed out of the last 30 comes back from the store: the renderer
// is not asked again, and it is the same coverage.
TEST_F(GlyphCacheTest, AGlyphPushedOutOfTheLast30IsNotRenderedAgain) {
    FontCache fonts;
    TTF_Font* font = fonts.open(path, 26, 424, 640);
    ASSERT_NE(font, nullptr);
    GlyphCache cache;
    const RenderedGlyph& first = cache.glyph(0x6F22, font);
    ASSERT_NE(first.coverage.pixels, nullptr);
    // The bytes are copied, one per pixel and w * h in all, because the entry is about to be
    // pushed out of the last 30.
    const std::vector<uint8_t> pixels(first.coverage.pixels,
                                      first.coverage.pixels + size_t(first.coverage.w) * first.coverage.h);
    const int w = first.coverage.w, advance = first.advance;
    for (int i = 0; i < GlyphCache::SIZE; i++) cache.glyph(static_cast<uint16_t>(0x3042 + i), font);
    // One render for 0x6F22 and 30 for the characters that push it out.
    EXPECT_EQ(cache.renders(), 31u);
    const uint64_t misses = cache.misses();
    const RenderedGlyph& again = cache.glyph(0x6F22, font);
    EXPECT_EQ(cache.misses(), misses + 1) << "no longer among the last 30";
    EXPECT_EQ(cache.renders(), 31u) << "but not rendered again";
    // A different width ends the test here, before std::equal walks the new image for as many
    // bytes as were copied.
    ASSERT_EQ(again.coverage.w, w);
    EXPECT_EQ(again.advance, advance);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), again.coverage.pixels));
    EXPECT_EQ(cache.storedGlyphs(), 31u);
}

// Over its budget the store keeps only the last 30; those stay valid, the
// others are rendered again when they come back.
TEST_F(GlyphCacheTest, TheStoreKeepsTheLast30WhenItIsFull) {
    FontCache fonts;
    TTF_Font* font = fonts.open(path, 26, 424, 640);
    ASSERT_NE(font, nullptr);
    GlyphCache cache(40000);  // about 30 glyphs of this size
    for (int i = 0; i < 80; i++) cache.glyph(static_cast<uint16_t>(0x4E00 + i), font);
    // The store may run over its budget by 8 * 64 * 64 = 32768 bytes, so up to 72768 are accepted.
    EXPECT_LE(cache.storedBytes(), size_t(40000) + 8 * 64 * 64);
    EXPECT_GE(cache.storedGlyphs(), size_t(GlyphCache::SIZE));
    const uint64_t renders = cache.renders();
    // Goes from the newest, 79, down to 50: exactly the last 30 of the 80 characters. Each one is
    // still kept, so asking for it pushes none of the others out.
    for (int i = 79; i >= 80 - GlyphCache::SIZE; i--) {
        const RenderedGlyph& g = cache.glyph(static_cast<uint16_t>(0x4E00 + i), font);
        EXPECT_NE(g.coverage.pixels, nullptr);
    }
    EXPECT_EQ(cache.renders(), renders) << "the last 30 are kept";
    // The first of the 80 characters, long out of the last 30, so the store has let it go.
    cache.glyph(0x4E00, font);
    EXPECT_EQ(cache.renders(), renders + 1) << "a dropped glyph is rendered again";
}
