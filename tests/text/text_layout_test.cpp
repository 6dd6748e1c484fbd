// The layout arithmetic of TextFont, line breaking before closing marks, the
// marks turned in vertical writing, glyph rectangles and the history ring.
#include <gtest/gtest.h>

#include "text/text_font.h"
#include "text/text_history.h"
#include "text/text_layout.h"

namespace {

// Gives the tests a plain grid of 26-pixel glyphs in cells 26 wide and 28 high, so a line has 2
// spare pixels of height. That difference is the ruby room expected further down, and the origin
// stays where the constructor put it, which the tests that set no top_x or top_y count on.
TextFont windowFont(int columns, int lines) {
    TextFont f;
    f.font_size_x = f.font_size_y = 26;
    f.pitch_x = 26;
    f.pitch_y = 28;
    f.columns = columns;
    f.lines = lines;
    return f;
}

// The layout functions read text as unsigned bytes, so that a lead byte such as 0x81 compares as
// 129 and not as a negative char.
const unsigned char* bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

}  // namespace

// Splits the record into what reset() keeps, here colour and font size, and what it puts back:
// position, offsets, ruby, newline and direction flags, shadow and transparency.
TEST(TextFontRecord, ConstructorAndResetGiveTheDocumentedValues) {
    TextFont f;
    EXPECT_EQ(f.ttf_font, nullptr);
    EXPECT_EQ(f.color, (Rgb{255, 255, 255}));
    EXPECT_EQ(f.off_color, (Rgb{170, 170, 170}));
    EXPECT_EQ(f.nofile_color, (Rgb{85, 85, 153}));
    EXPECT_TRUE(f.is_bold && f.is_shadow && f.window_transparent);
    EXPECT_FALSE(f.backslash_newline || f.ruby_on);

    // The fields that reset() must restore are first moved away from their restored values, so a
    // reset that skipped one of them would fail below.
    f.color = Rgb{1, 2, 3};
    f.font_size_x = 30;
    f.pos_x = 8;
    f.line_offset_y = 3;
    f.ruby_offset_y = 2;
    f.ruby_on = f.backslash_newline = true;
    f.vertical = 1;
    f.is_shadow = f.window_transparent = false;
    f.reset();
    EXPECT_EQ(f.color, (Rgb{1, 2, 3})) << "colours stay";
    EXPECT_EQ(f.font_size_x, 30) << "sizes stay";
    EXPECT_EQ(f.pos_x, 0);
    EXPECT_EQ(f.line_offset_y, 0);
    EXPECT_EQ(f.ruby_offset_y, 0);
    EXPECT_FALSE(f.ruby_on || f.backslash_newline);
    EXPECT_EQ(f.vertical, 0);
    EXPECT_TRUE(f.is_shadow && f.window_transparent);
}

// Positions count half cells, so 23 columns hold 46 of them and a full-width character advances by
// 2.
TEST(TextFontRecord, A23ColumnLineIsFullAfter46HalfCells) {
    TextFont f = windowFont(23, 16);
    for (int i = 0; i < 23; i++) {
        // The check comes before the advance: the last pass still finds room at half cell 44, and
        // the line is full only once the position reaches 46.
        EXPECT_FALSE(f.isLineFull(0)) << i;
        f.advance(2);
    }
    EXPECT_TRUE(f.isLineFull(0));
    // moveTo takes whole cells, so column 22 becomes half cell 44, and -1 leaves the line alone.
    // One cell is still free there, which is why the answer depends on how far ahead isLineFull is
    // asked to look.
    f.moveTo(22, -1);
    EXPECT_FALSE(f.isLineFull(0));
    EXPECT_TRUE(f.isLineFull(2));
}

// In vertical writing columns counts the lines and lines counts the cells in a line. The first
// line is the rightmost, at half cell (10 - 1) * 2 = 18, and newLine() subtracts 2 from pos_x.
TEST(TextFontRecord, VerticalWritingRunsRightToLeft) {
    TextFont f = windowFont(10, 16);
    f.setVertical(1);
    EXPECT_EQ(f.pos_x, 18);
    EXPECT_EQ(f.pos_y, 0);
    EXPECT_EQ(f.remainingLines(), 10);
    f.advance(2);
    EXPECT_EQ(f.pos_y, 2) << "characters go down";
    f.newLine();
    EXPECT_EQ(f.pos_x, 16);
    EXPECT_EQ(f.pos_y, 0);
    EXPECT_EQ(f.remainingLines(), 9);
    // Sixteen full-width steps bring pos_y to 32 half cells, the end of a line of 16 cells.
    for (int i = 0; i < 16; i++) f.advance(2);
    EXPECT_TRUE(f.isLineFull(0)) << "lines counts the cells of a vertical line";
}

// Follows one position from half cells to pixels: the origin plus pitch times half cells divided
// by 2, plus the line offset. Row 3 is pos_y 6 and gives 16 + 28 * 6 / 2 = 100.
TEST(TextFontRecord, PositionsInHalfCellsBecomeGamePixels) {
    TextFont f = windowFont(23, 16);
    f.top_x = 21;
    f.top_y = 16;
    f.moveTo(-1, 3);
    EXPECT_EQ(f.pos_x, 0) << "-1 keeps the column";
    EXPECT_EQ(f.pos_y, 6);
    f.advance(3);  // a one-byte character after a full-width one
    EXPECT_EQ(f.glyphX(), 21 + 26 * 3 / 2);
    EXPECT_EQ(f.glyphY(), 16 + 28 * 3);
    EXPECT_EQ(f.remainingLines(), 13);
    // The line offset is in pixels, not half cells, and comes on top of the column: 21 + 39 + 5 =
    // 65.
    f.addLineOffset(5);
    EXPECT_EQ(f.glyphX(), 21 + 39 + 5);
    f.newLine();
    EXPECT_EQ(f.glyphX(), 21) << "the line offset ends with the line";
    EXPECT_EQ(f.pos_y, 8);
    EXPECT_TRUE(f.isLineStart());
}

// Ruby room is what the pitch leaves over the glyph size, 28 - 26 = 2 pixels, and it pushes the
// glyphs down to leave space above. clearPage() resets the position but must keep this room, or
// the second page would sit higher than the first.
TEST(TextFontRecord, RubyRoomMovesEveryLineAndSurvivesClearPage) {
    TextFont f = windowFont(23, 16);
    f.setRubyOn(true);
    EXPECT_EQ(f.ruby_offset_y, 2);
    EXPECT_EQ(f.glyphY(), 2);
    f.advance(4);
    f.clearPage();
    EXPECT_EQ(f.ruby_offset_y, 2);
    EXPECT_EQ(f.pos_x, 0);

    // In vertical writing the room is taken on x and is negative: 26 - 30 = -4 moves the glyphs
    // left and frees 4 pixels on their right, the side where placeRuby puts the ruby.
    TextFont v = windowFont(10, 16);
    v.pitch_x = 30;
    v.setVertical(1);
    v.setRubyOn(true);
    EXPECT_EQ(v.ruby_offset_x, 26 - 30) << "beside the line in vertical writing";
    EXPECT_EQ(v.ruby_offset_y, 0);
}

// The length goes to columns in horizontal writing and to lines in vertical writing, while the
// other dimension becomes 1.
TEST(TextFontRecord, SetLineLengthMakesOneLine) {
    TextFont f = windowFont(23, 16);
    f.setLineLength(7);
    EXPECT_EQ(f.columns, 7);
    EXPECT_EQ(f.lines, 1);
    f.setVertical(1);
    f.setLineLength(4);
    EXPECT_EQ(f.lines, 4);
    EXPECT_EQ(f.columns, 1);
}

// Ruby over a base run: (base_len, ruby_len, ruby size) -> ruby pitch, top, margin.
TEST(PlaceRuby, NarrowRubyIsSpreadAndWideRubyOverhangs) {
    // Widths are base_len * 26 against ruby_len * 13. A narrower ruby gets k pixels on both sides
    // of each character, so its pitch is 13 + 2 * 2 = 17 in the first row. A wider one overhangs
    // by the margin: 52 over 26 gives 27 / 2 = 13.
    struct Case {
        int base_len, ruby_len, base_pos;
        int pitch_x, top_x, margin, base_offset;
    } cases[] = {
        {2, 3, 0, 17, 21 + 2, 0, 0},    // 39 < 52: k = (3 + 52 - 39) / 6 = 2
        {1, 4, 0, 13, 21, 13, 13},      // (52 - 26 + 1) / 2
        {2, 4, 4, 13, 21 + 52, 0, 0},   // equal widths: margin (0 + 1) / 2 = 0
        {1, 0, 0, 13, 21, 0, 0},        // no ruby characters: k is 0
    };
    for (const Case& c : cases) {
        TextFont base = windowFont(23, 16);
        base.top_x = 21;
        base.top_y = 40;
        base.pos_x = c.base_pos;
        // The ruby font starts as a copy of the base, so it inherits the origin and position that
        // placeRuby works from; only its size differs.
        TextFont ruby = base;
        ruby.font_size_x = ruby.font_size_y = 13;
        // placeRuby changes both fonts: the ruby becomes a one-line window of its own over the
        // base run, and the base may get a line offset.
        int margin = ruby.placeRuby(base, c.base_len, c.ruby_len);
        EXPECT_EQ(margin, c.margin) << c.base_len << "/" << c.ruby_len;
        EXPECT_EQ(ruby.pitch_x, c.pitch_x);
        EXPECT_EQ(ruby.pitch_y, 13);
        EXPECT_EQ(ruby.top_x, c.top_x);
        EXPECT_EQ(ruby.top_y, 40 - 13);
        EXPECT_EQ(ruby.columns, c.ruby_len);
        EXPECT_EQ(ruby.lines, 1);
        EXPECT_EQ(ruby.pos_x, 0);
        // In the overhanging row the base itself moves 13 pixels right, so the ruby can begin at
        // the window's left edge, 21, instead of 13 pixels outside it.
        EXPECT_EQ(base.line_offset_x, c.base_offset);
    }
}

TEST(PlaceRuby, ARunThatDoesNotFitTakesANewLineFirst) {
    // Horizontal: base_len + pos_x / 2 >= columns - 1 breaks.
    struct Case {
        // With 23 columns the limit is 22: column 19 with two characters gives 21 and stays,
        // column 20 with two gives 22 and breaks.
        int column, base_len;
        bool breaks;
    } cases[] = {{19, 2, false}, {20, 2, true}, {20, 1, false}, {21, 1, true}, {19, 3, true}};
    for (const Case& c : cases) {
        TextFont base = windowFont(23, 16);
        base.moveTo(c.column, 1);
        TextFont ruby = base;
        ruby.font_size_x = ruby.font_size_y = 13;
        ruby.placeRuby(base, c.base_len, 2);
        EXPECT_EQ(base.pos_y, c.breaks ? 4 : 2) << c.column << "+" << c.base_len;
        const int k = (2 + 26 * c.base_len - 26) / 4;  // two ruby characters of 13 spread over the base
        // The ruby must be placed after the break, from the base's new position. For a base of two
        // characters k is 28 / 4 = 7, so the ruby starts at 7 on the new line, or at 26 * 19 + 7
        // where the run stays.
        EXPECT_EQ(ruby.top_x, (c.breaks ? 0 : 26 * c.column) + k);
    }
    // Vertical: base_len + pos_y / 2 > lines breaks, one cell later.
    TextFont base = windowFont(10, 16);
    base.setVertical(1);
    // Cell 14 is pos_y 28, and -1 keeps the rightmost line that setVertical chose.
    base.moveTo(-1, 14);
    TextFont ruby = base;
    ruby.font_size_x = ruby.font_size_y = 13;
    ruby.placeRuby(base, 2, 2);
    EXPECT_EQ(base.pos_x, 18) << "14 + 2 fits 16 cells";
    EXPECT_EQ(ruby.top_x, base.glyphX() + 26) << "ruby beside the line";
    EXPECT_EQ(ruby.columns, 1);
    EXPECT_EQ(ruby.lines, 2);
    base.moveTo(-1, 15);
    // This copy keeps the full glyph size, because only the move of the base to the next line is
    // checked.
    TextFont ruby2 = base;
    ruby2.placeRuby(base, 2, 2);
    EXPECT_EQ(base.pos_x, 16) << "15 + 2 does not";
}

// The rectangle spans from a remembered start to the current position. Within one line it is 3
// cells * 24 + 1 = 73 pixels wide, but once the text reaches a second line the start column no
// longer matters and the full 20 columns are taken.
TEST(TextRect, CoversTheTextWrittenSinceTheStart) {
    TextFont f = windowFont(20, 5);
    f.top_x = 8;
    f.top_y = 16;
    f.pitch_x = 24;
    // One line: from the start column to the position, one pixel wider.
    f.moveTo(2, 1);
    // The start is held by value, so the advances and the line break that follow do not move it.
    TextPosition start = f.position();
    f.advance(6);
    ClipRect r = f.textRect(start, 1, 1);
    EXPECT_EQ(r.x, 8 + 48);
    EXPECT_EQ(r.w, 3 * 24 + 1);
    EXPECT_EQ(r.y, 16 + 28);
    EXPECT_EQ(r.h, 28);
    // Several lines: the whole width.
    f.newLine();
    f.advance(2);
    r = f.textRect(start, 1, 1);
    EXPECT_EQ(r.x, 8);
    EXPECT_EQ(r.w, 20 * 24);
    EXPECT_EQ(r.h, 2 * 28);
    // Scaled by num/den, each value on its own.
    r = f.textRect(start, 424, 640);
    // The divisions truncate separately: x is 3392 / 640 = 5 and y is 18656 / 640 = 29, while the
    // width 480 comes out at exactly 318.
    EXPECT_EQ(r.x, 8 * 424 / 640);
    EXPECT_EQ(r.w, 480 * 424 / 640);
    EXPECT_EQ(r.y, 44 * 424 / 640);
}

// Vertical lines are counted from the start leftwards. From column 9 to column 7 that is three
// lines, so x is taken from the leftmost one and the width is 3 * 26 = 78.
TEST(TextRect, VerticalTextCountsTheLinesItCovers) {
    TextFont f = windowFont(10, 8);
    f.top_x = 100;
    f.setVertical(1);  // pos_x 18
    TextPosition start = f.position();
    f.advance(4);
    ClipRect r = f.textRect(start, 1, 1);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.h, 2 * 28 + 1);
    EXPECT_EQ(r.x, 100 + 9 * 26);
    EXPECT_EQ(r.w, 26);
    // textRect is not a pure query in vertical writing: it stores the number of covered lines in
    // columns. The next clearPage() depends on it and starts at (3 - 1) * 2 = 4 instead of 18.
    EXPECT_EQ(f.columns, 1);
    f.newLine();
    f.newLine();
    f.advance(2);
    r = f.textRect(start, 1, 1);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.h, 8 * 28);
    EXPECT_EQ(r.x, 100 + 7 * 26);
    EXPECT_EQ(r.w, 3 * 26);
    EXPECT_EQ(f.columns, 3) << "a later clearPage starts at the rightmost line";
    f.clearPage();
    EXPECT_EQ(f.pos_x, 4);
}

// A positive offset only widens the rectangle, while a negative one also moves its corner: dx -2
// turns x 10, width 30 into x 8, width 32, so the right edge stays at 40.
TEST(TextRect, ShadowWidensTowardItsOffset) {
    TextFont f;
    struct Case {
        int dx, dy;
        ClipRect expected;
    } cases[] = {{1, 1, {10, 20, 31, 41}}, {-2, 3, {8, 20, 32, 43}}, {0, -1, {10, 19, 30, 41}}};
    for (const Case& c : cases) {
        ClipRect r{10, 20, 30, 40};
        f.addShadow(r, c.dx, c.dy);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
    // Without a shadow the offsets must be ignored, or the width here would be 35.
    f.is_shadow = false;
    ClipRect r{10, 20, 30, 40};
    f.addShadow(r, 5, 5);
    EXPECT_EQ(r.w, 30);
}

TEST(Kinsoku, ClosingMarksMoveWithTheCharacterBeforeThem) {
    // 、 = 81 41, 。 = 81 42, 」 = 81 76, あ = 82 A0.
    struct Case {
        // The column is where the next character goes, and the marks follow it. A break is due
        // when the column plus the number of closing marks reaches 23: 21 + 1 still fits, 21 + 2
        // does not.
        int column;
        const char* after;  // the text after the character drawn next
        bool breaks;
    } cases[] = {
        {22, "\x81\x41", true},                // 、 would fall into column 24
        {21, "\x81\x41", false},
        {21, "\x81\x41\x81\x42", true},        // two marks need two cells
        {20, "\x81\x41\x81\x42", false},
        {22, "\x82\xA0", false},               // not a closing mark
        {22, "", false},
        {21, "\x81\x41\x81\x76\x81\x42", true},
        {22, "\x81\x48", true}, {22, "\x81\x49", true}, {22, "\x81\x5B", true}, {22, "\x81\x78", true},
        {22, "\x81\x43", false},               // ， is not among them
    };
    for (const Case& c : cases) {
        TextFont f = windowFont(23, 16);
        f.moveTo(c.column, 0);
        EXPECT_EQ(kinsokuBreak(f, bytes(c.after)), c.breaks) << c.column << " " << c.after;
    }
}

TEST(VerticalWriting, MarksAndOneByteCharactersAreTurned) {
    struct Case {
        // These are Shift-JIS codes. Both one-byte rows turn, while two-byte codes turn only in
        // certain ranges, and several rows sit on either side of a range's end, such as 0x815D and
        // 0x815E or 0x817A and 0x817B.
        int code;
        bool one_byte, rotated;
    } cases[] = {
        {'A', true, true},     {0xB1, true, true},    {0x8150, false, true}, {0x8151, false, true},
        {0x815B, false, true}, {0x815D, false, true}, {0x815E, false, false}, {0x815F, false, false},
        {0x8160, false, true}, {0x8164, false, true}, {0x8165, false, false}, {0x8169, false, true},
        {0x817A, false, true}, {0x817B, false, false}, {0x8180, false, true}, {0x82A0, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(rotatesInVertical(c.code, c.one_byte), c.rotated) << std::hex << c.code;
    // The range is probed at 0x8141 and 0x8144 and just past its end at 0x8145.
    EXPECT_TRUE(isVerticalSmallMark(0x8141));
    EXPECT_TRUE(isVerticalSmallMark(0x8144));
    EXPECT_FALSE(isVerticalSmallMark(0x8145));
}

TEST(GlyphPlacement, RectangleFollowsTheMetrics) {
    GlyphMetrics m;
    m.min_x = 1;
    m.max_x = 15;
    m.min_y = -2;
    m.max_y = 13;
    m.ascent = 15;
    m.image_w = 14;
    m.image_h = 16;
    // The ascent gives the baseline and max_y the glyph's top above it, so y is 50 + 15 - 13 = 52,
    // and x is 100 + 1.
    ClipRect r = glyphRect(100, 50, m, false, 0);
    EXPECT_EQ(r.x, 101);
    EXPECT_EQ(r.y, 52);
    EXPECT_EQ(r.w, 14);
    EXPECT_EQ(r.h, 16);
    r = glyphRect(100, 50, m, true, 0);
    EXPECT_EQ(r.x, 101 - 2 - 1) << "turned: x += min y - min x";
    EXPECT_EQ(r.w, 16);
    EXPECT_EQ(r.h, 14);
    // The last argument shifts the glyph right and up by the same amount: 101 + 8 and 52 - 8.
    r = glyphRect(100, 50, m, false, 8);
    EXPECT_EQ(r.x, 109);
    EXPECT_EQ(r.y, 44);
}

// The current page takes one slot of the ring, so a ring of 3 can look back at two finished pages.
// pageBack() answers with a ring index, or -1 when it is asked to go further than that.
TEST(TextHistoryRing, PagesAreKeptUpToTheRingSize) {
    TextHistory h;
    h.build(3);
    h.clearCurrent(10);
    EXPECT_EQ(h.pageBack(0), h.currentIndex());
    EXPECT_EQ(h.pageBack(1), -1) << "only the current page";
    for (int i = 0; i < 4; i++) {
        // The character must go in before advance(), since an empty page does not move on.
        // clearCurrent() then empties the slot just entered, which may still hold an old page once
        // the ring has wrapped.
        h.append(static_cast<char>('a' + i));
        h.advance();
        h.clearCurrent(10);
    }
    // Pages a, b, c, d filled in a ring of 3: a and b are dropped, c and d lie before the current page.
    EXPECT_NE(h.pageBack(2), -1);
    EXPECT_EQ(h.pageBack(3), -1);
    EXPECT_EQ(h.page(h.pageBack(1)).contents(), "d");
    EXPECT_EQ(h.page(h.pageBack(2)).contents(), "c");
    EXPECT_EQ(h.pageBackClamped(10), h.pageBack(2));

    // An empty page does not move on.
    int here = h.currentIndex();
    // The last clearCurrent() of the loop left this page empty, so the index must stay.
    h.advance();
    EXPECT_EQ(h.currentIndex(), here);

    h.flush();
    EXPECT_EQ(h.pageBack(1), -1);
    EXPECT_EQ(h.current().length, 0);
}

// Text beyond the capacity is cut off and what fits is kept; a capacity of 0 accepts nothing.
TEST(TextHistoryRing, AppendingStopsAtTheCapacity) {
    TextHistory h;
    h.clearCurrent(3);
    h.append("abcdef", 6);
    EXPECT_EQ(h.current().contents(), "abc");
    h.clearCurrent(0);
    h.append('x');
    EXPECT_EQ(h.current().length, 0);
}

// Each line has room for two bytes per cell and one more: 23 * 2 + 1 = 47 bytes in horizontal
// writing, 16 * 2 + 1 = 33 in vertical writing, where the cells of a line come from the second
// argument.
TEST(TextHistoryRing, CapacityFollowsTheGrid) {
    EXPECT_EQ(pageCapacity(23, 16, false), 16 * 47);
    EXPECT_EQ(pageCapacity(10, 16, true), 10 * 33);
    EXPECT_EQ(pageCapacity(0, 16, false), 0);
    EXPECT_EQ(pageCapacity(-5, 16, false), 0);
    // The product here is about 2 * 10^12, more than a 32-bit int holds, so the limit has to apply
    // before the result is narrowed.
    EXPECT_EQ(pageCapacity(1000000, 1000000, false), MAX_PAGE_CAPACITY);
}
