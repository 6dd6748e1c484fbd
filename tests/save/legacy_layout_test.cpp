// Bodies of the older layout, put together by hand field by field.
#include "save/legacy_layout.h"
#include "tests/save/legacy_body.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer is local, and the result is returned even when the body is refused, so callers look
// at ok before they rely on the fields.
LegacySavedGame read(const std::string& body, int version, bool* ok) {
    SaveBuffer buffer;
    buffer.load(body);
    LegacySavedGame g;
    *ok = readLegacySavedGame(buffer, version, g);
    return g;
}

TEST(LegacyLayout, EachVersionReadsItsFields) {
    // These versions include each number at which legacyBody adds or changes a field, and 0 for a
    // body with none of the additions.
    for (int V : {0, 100, 101, 102, 103, 104, 105, 107}) {
        bool ok = false;
        const LegacySavedGame g = read(legacyBody(V, {{"start", 3, 4}}, -1, 0, "m.mp3"), V, &ok);
        ASSERT_TRUE(ok) << V;
        EXPECT_EQ(g.direction, V >= 107 ? 1 : 0) << V;
        ASSERT_EQ(g.pages.size(), 2u);
        EXPECT_EQ(g.pages[0], "AB\x88\x9f\n") << V;  // the full-width space only counts
        // Each cell is two bytes, and a zero byte adds no character. The cells \0x and yz
        // therefore give xyz.
        EXPECT_EQ(g.pages[1], "xyz") << V;
        EXPECT_EQ(g.font_size_x, 24);
        // Before version 100 the body has a single font size, and the height takes the width's 24.
        EXPECT_EQ(g.font_size_y, V >= 100 ? 22 : 24) << V;
        EXPECT_EQ(g.columns, 3);
        EXPECT_EQ(g.cursor_x, 1);
        EXPECT_EQ(g.wait_time, 40);
        EXPECT_EQ(g.shaded, 1);
        EXPECT_EQ(g.window_red, 0x11);
        EXPECT_EQ(g.window_blue, 0x33);
        EXPECT_EQ(g.window_width, 640);
        EXPECT_EQ(g.text_wait_kind, 1);
        // Before version 103 the field is not in the body, and the reader gives 1 instead.
        EXPECT_EQ(g.erase_text_window, V >= 103 ? 2 : 1) << V;
        ASSERT_EQ(g.positions.size(), 1u);
        EXPECT_EQ(g.positions[0].label, "start");
        EXPECT_EQ(g.positions[0].line, 3);
        EXPECT_EQ(g.positions[0].offset, 4);
        EXPECT_EQ(g.event_flags, 0x12);
        // Variables 0 to 199 whatever the global border.
        EXPECT_EQ(g.variables.size(), 200u);
        EXPECT_EQ(g.variables[0].number, 5);
        EXPECT_EQ(g.variables[1].text, std::string("v1"));
        EXPECT_EQ(g.monochrome, V >= 101 ? 1 : 0) << V;
        // From version 101 on a second colour triple, 4 5 6, follows the first, and the red value
        // comes from it. Older bodies have only 1 2 3.
        EXPECT_EQ(g.monochrome_red, V >= 101 ? 4 : 1) << V;
        EXPECT_EQ(g.negative_mode, V >= 104 ? 1 : 0) << V;
        EXPECT_EQ(g.background_red, 0x80);
        EXPECT_EQ(g.background_is_picture, 0);
        EXPECT_EQ(g.figure_tags[1], std::string("c.bmp"));
        EXPECT_EQ(g.sprites[7].tag, std::string(":c;s.bmp"));
        EXPECT_EQ(g.sprites[7].x, 10);
        EXPECT_EQ(g.sprites[7].visible, 1);
        // The track is stored as one byte, so -1 is 0xFF in the body and has to be read back with
        // its sign.
        EXPECT_EQ(g.cd_track, -1);
        EXPECT_EQ(g.music_name, std::string("m.mp3"));
        EXPECT_EQ(g.rmode, 1);
        EXPECT_EQ(g.text_shown, 1) << V;
    }
}

TEST(LegacyLayout, AChainOfThreeGivesTwoReturnsAndThePosition) {
    bool ok = false;
    const LegacySavedGame g = read(legacyBody(105, {{"a", 1, 0}, {"b", 2, 5}, {"c", 0, 9}}, -2, 1, "x.mid"), 105, &ok);
    ASSERT_TRUE(ok);
    // The byte after each chain entry is 1 while another follows and 0 after the last, so three
    // entries are read, in the order in which they were written.
    ASSERT_EQ(g.positions.size(), 3u);
    EXPECT_EQ(g.positions[0].label, "a");
    EXPECT_EQ(g.positions[1].offset, 5);
    EXPECT_EQ(g.positions[2].label, "c");
    EXPECT_EQ(g.cd_track, -2);
    EXPECT_EQ(g.play_once, 1);
}

TEST(LegacyLayout, PageCountsBeyondTheDataAreRefused) {
    for (int32_t pages : {-1, 1000000}) {
        Bytes b;
        // Version 100 has no direction field, so the page count is the first thing in the body.
        b.i(pages).i(3).i(2).i(0).i(0);
        bool ok = true;
        read(b.s, 100, &ok);
        EXPECT_FALSE(ok) << pages;
    }
    Bytes cells;
    // 0x10000 times 0x10000 is 2 to the power 32, which wraps to 0 in 32 bits. A size check done
    // in 32 bits would let this page through.
    cells.i(1).i(0x10000).i(0x10000).i(0).i(0);
    bool ok = true;
    read(cells.s, 100, &ok);
    EXPECT_FALSE(ok);
    // Cut inside a page's cells: the page claims more than is left.
    const std::string body = legacyBody(105, {{"a", 1, 0}}, -1, 0, "");
    // The page count and the first page take 4 + 16 + 12 = 32 bytes. Cutting at 40 leaves the
    // second page its size of 3 by 2 but none of its 12 cell bytes.
    read(body.substr(0, 40), 105, &ok);
    EXPECT_FALSE(ok);
    // Cut after the pages: the rest reads as 0 and none.
    for (size_t cut : {size_t(0), size_t(60), size_t(100), body.size() / 2, body.size() - 3}) {
        // With nothing left the page count itself reads as 0, which is a valid body without pages.
        // The two pages end at 4 + 2 * 28 = 60, and the last cut drops the two closing bytes,
        // rmode among them.
        const LegacySavedGame g = read(body.substr(0, cut), 105, &ok);
        EXPECT_TRUE(ok) << cut;
        EXPECT_EQ(g.rmode, 0) << cut;  // past the cut: 0
    }
}

// In the first two cases 2 * x + 1 bytes of line y are kept: 3 for column 1 and 1 for column 0. A
// column past the end stops before the line end, and a line past the end keeps the whole text.
TEST(LegacyLayout, ThePageIsCutAtTheCursor) {
    struct Case {
        const char* text;
        int x, y;
        const char* kept;
    } cases[] = {
        {"abcdef\nghijkl\n", 1, 1, "abcdef\nghi"},
        {"abcdef\nghijkl\n", 0, 0, "a"},
        {"abcdef\nghijkl\n", 10, 0, "abcdef"},
        {"abc\n", 1, 5, "abc\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(cutAtCursor(c.text, c.x, c.y), c.kept) << c.text << c.x << c.y;
}

// In these cases the mode has 0x20 only when neither 0x02 nor 0x10 is set in the flags. Flag 0x01
// adds 1, 0x04 gives 0x104 and 0x08 gives 0x108, so 0x08 alone makes 0x108 + 0x20 = 0x128.
TEST(LegacyLayout, TheEventModeComesFromTheFlagsByte) {
    struct Case {
        int flags, mode;
    } cases[] = {
        {0x02, 0}, {0x12, 0}, {0x00, 0x20}, {0x10, 0}, {0x14, 0x104}, {0x08, 0x128}, {0x01, 0x21},
    };
    for (const Case& c : cases) EXPECT_EQ(legacyEventMode(uint8_t(c.flags)), c.mode) << c.flags;
}

}  // namespace
