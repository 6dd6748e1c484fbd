// Text shown by whole games, compared pixel for pixel with the glyphs drawn
// where the window's layout puts them. The expected screens are built here
// from the font directly: each glyph at its cell corner (top + pitch x
// half-cells / 2, scaled to the device), moved by its metrics, its shadow
// first.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "graphics/blend.h"
#include "tests/support/engine_session.h"
#include "tests/support/glyph_painter.h"

using namespace korvane_test;

namespace {

// The tables below fill this by position, so the order of the fields matters. Coordinates stay in
// game pixels, and the scaling to the 424 x 318 surface happens when the glyph is painted.
struct ExpectedGlyph {
    uint16_t code;       // UTF-16
    int x, y;            // game pixels: the cell corner
    int size;            // game pixels (the font's smaller size)
    Rgb colour;
    bool shadow;
    bool rotated;
};

// Holds the reference picture: a black surface of the device's size onto which the glyphs are
// painted one by one. The painter lives as long as the picture and serves all its glyphs.
class Expected {
public:
    Expected() { surface.create(424, 318); clear(); }
    void clear() {
        for (int y = 0; y < surface.h; y++)
            for (int x = 0; x < surface.w; x++) surface.row(y)[x] = 0;
    }
    // Glyphs are painted in the order of the table, so where a shadow or an edge overlaps a
    // neighbour, the later glyph lies on top, and a table has to list them in reading order.
    void draw(const ExpectedGlyph& g) {
        painter.paint(&surface, nullptr, g.code, g.x, g.y, g.size, g.colour, g.shadow, g.rotated);
    }
    OwnedSurface16 surface;

private:
    GlyphPainter painter;
};

// Pixels of the engine's screen that differ from the expected ones.
int differences(const Surface16& screen, const Surface16& expected, std::string* first) {
    // Walks the expected surface, so the screen must be at least as large. Only the first
    // difference is written to the string, which stays untouched when the pictures agree.
    int count = 0;
    for (int y = 0; y < expected.h; y++)
        for (int x = 0; x < expected.w; x++)
            if (screen.row(y)[x] != expected.row(y)[x]) {
                if (count++ == 0)
                    *first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                             std::to_string(screen.row(y)[x]) + " expected " + std::to_string(expected.row(y)[x]);
            }
    return count;
}

// A pixel counts as lit when its value is not 0, so black pixels of a shadow on the black
// background are not counted.
int litPixels(const Surface16& s) {
    int n = 0;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) n += s.row(y)[x] != 0;
    return n;
}

constexpr Rgb WHITE{255, 255, 255};

// The define part comes last and has a default, so most cases can leave it out.
struct ScreenCase {
    const char* name;
    std::string start;  // the script's game section
    std::vector<ExpectedGlyph> glyphs;
    std::string define = "";
};

// Runs one script in a fresh engine session and compares its final screen with the painted glyphs.
// A failed ASSERT leaves just this function, so the other cases of a table still run, and the
// trace names the case at fault.
void checkScreen(const ScreenCase& c) {
    SCOPED_TRACE(c.name);
    EngineSession s;
    // The define text is put directly before the game command, so it has to bring its own line
    // end, as "rubyon\n" does. The start text gets one added here.
    s.writeScript("*define\n" + c.define + "game\n*start\n" + c.start + "\nend\n");
    ASSERT_TRUE(s.run());
    ASSERT_EQ(s.exitStatus(), 0);
    Expected expected;
    for (const ExpectedGlyph& g : c.glyphs) expected.draw(g);
    const Surface16& screen = s.engine().graphicsState().screen;
    // The width is checked before the comparison, because the rows of the screen are then read
    // across the full expected width.
    ASSERT_EQ(screen.w, 424);
    std::string first;
    // Two black pictures would also match, so the expected one must hold more than 5 lit pixels
    // per glyph: three glyphs need at least 16.
    EXPECT_GT(litPixels(expected.surface), 5 * static_cast<int>(c.glyphs.size()));
    EXPECT_EQ(differences(screen, expected.surface, &first), 0) << "first: " << first;
}

}  // namespace

// The default window starts at (21, 16) with pitch 26 x 28, and locate counts cells from 0: "3,2"
// is 3 * 26 = 78 pixels right and 2 * 28 = 56 down. A one-byte character advances half a pitch, so
// the B after あA stands at 26 + 13 = 39.
TEST(TextScreen, HorizontalTextFollowsTheWindowGrid) {
    // In the setwindow case size 24 with spacing 0 and 4 gives pitch 24 x 28, so the second glyph
    // is at 8 + 24 = 32.
    const ScreenCase cases[] = {
        {"three characters from the window's corner (21, 16), pitch 26",
         "あいう",
         {{0x3042, 21, 16, 26, WHITE, true, false},
          {0x3044, 47, 16, 26, WHITE, true, false},
          {0x3046, 73, 16, 26, WHITE, true, false}}},
        {"locate moves to column 3 of line 2",
         "locate 3,2\nあ",
         {{0x3042, 21 + 78, 16 + 56, 26, WHITE, true, false}}},
        {"locate -1 keeps the column",
         "locate 4,0\nlocate -1,1\nう",
         {{0x3046, 21 + 104, 16 + 28, 26, WHITE, true, false}}},
        {"one-byte characters take half a cell",
         "あAB",
         {{0x3042, 21, 16, 26, WHITE, true, false},
          {'A', 21 + 26, 16, 26, WHITE, true, false},
          {'B', 21 + 39, 16, 26, WHITE, true, false}}},
        {"setwindow's grid, colour from #RRGGBB, no shadow",
         "setwindow 8,16,20,5,24,24,0,4,20,0,0,#000000,0,0,639,479\n#FF0000赤い",
         {{0x8D64, 8, 16, 24, Rgb{255, 0, 0}, false, false}, {0x3044, 32, 16, 24, Rgb{255, 0, 0}, false, false}}},
        {"a slash continues the next text line on the same window line",
         "あ/\nい",
         {{0x3042, 21, 16, 26, WHITE, true, false}, {0x3044, 47, 16, 26, WHITE, true, false}}},
        {"a line break starts the next text line at the window's left",
         "あ\nい",
         {{0x3042, 21, 16, 26, WHITE, true, false}, {0x3044, 21, 44, 26, WHITE, true, false}}},
    };
    for (const ScreenCase& c : cases) checkScreen(c);
}

TEST(TextScreen, LineBreaksKinsokuAndIndent) {
    // Five cells to a line, glyph size 26 with spacing 0 and 2, so the pitch is 26 x 28 and the
    // second line starts at y 28.
    const std::string window5 = "setwindow 0,0,5,4,26,26,0,2,0,0,0,#000000,0,0,639,479\n";
    // After four characters お would take the last cell and leave none for 、, so both go to the
    // next line. In the second case か is no closing mark, so お keeps the last cell at 104. The
    // indent shows only on the line made by the automatic break, where か starts at 26, not on the
    // first.
    const ScreenCase cases[] = {
        {"a 、 that would start a line takes the character before it along",
         window5 + "あいうえお、",
         {{0x3042, 0, 0, 26, WHITE, false, false},
          {0x3044, 26, 0, 26, WHITE, false, false},
          {0x3046, 52, 0, 26, WHITE, false, false},
          {0x3048, 78, 0, 26, WHITE, false, false},
          {0x304A, 0, 28, 26, WHITE, false, false},
          {0x3001, 26, 28, 26, WHITE, false, false}}},
        {"a full line breaks automatically, indented after indent 1",
         window5 + "indent 1\nあいうえおか",
         {{0x3042, 0, 0, 26, WHITE, false, false},
          {0x3044, 26, 0, 26, WHITE, false, false},
          {0x3046, 52, 0, 26, WHITE, false, false},
          {0x3048, 78, 0, 26, WHITE, false, false},
          {0x304A, 104, 0, 26, WHITE, false, false},
          {0x304B, 26, 28, 26, WHITE, false, false}}},
    };
    for (const ScreenCase& c : cases) checkScreen(c);
}

TEST(TextScreen, VerticalWritingRunsDownAndRightToLeft) {
    // 3 vertical lines of 4 cells at (100, 10), pitch 30 x 30: the first line
    // is the rightmost, x = 100 + 30 x 2.
    const std::string window = "setwindow 100,10,3,4,26,26,4,4,0,0,0,#000000,0,0,639,479\ntateyoko 1\n";
    // Cells follow each other 30 pixels down, from 10 to 100, and the fifth character returns to y
    // 10 one pitch to the left, 160 - 30 = 130. Characters that are turned in vertical writing
    // still take their place from the same cell corner.
    const ScreenCase cases[] = {
        {"kana down the first line, a one-byte character turned",
         window + "あいA",
         {{0x3042, 160, 10, 26, WHITE, false, false},
          {0x3044, 160, 40, 26, WHITE, false, false},
          {'A', 160, 70, 26, WHITE, false, true}}},
        {"a full vertical line goes on in the line to its left",
         window + "あいうえお",
         {{0x3042, 160, 10, 26, WHITE, false, false},
          {0x3044, 160, 40, 26, WHITE, false, false},
          {0x3046, 160, 70, 26, WHITE, false, false},
          {0x3048, 160, 100, 26, WHITE, false, false},
          {0x304A, 130, 10, 26, WHITE, false, false}}},
        {"the long mark is turned",
         window + "ー",
         {{0x30FC, 160, 10, 26, WHITE, false, true}}},
    };
    for (const ScreenCase& c : cases) checkScreen(c);
}

// Checks both sides of the ruby switch with the same text, so the difference comes from the define
// section alone.
TEST(TextScreen, RubySitsOverItsBase) {
    // Base 漢字 at pitch 26 with ruby room 28 - 26 = 2; ruby かんじ of size 13
    // spread over the 52 pixels of the base: k = (3 + 52 - 39) / 6 = 2, pitch
    // 17, starting 2 pixels in, 13 pixels above the base line.
    const ScreenCase with_ruby{"rubyon",
                               "(漢字/かんじ)",
                               {{0x6F22, 21, 18, 26, WHITE, true, false},
                                {0x5B57, 47, 18, 26, WHITE, true, false},
                                {0x304B, 23, 5, 13, WHITE, true, false},
                                {0x3093, 40, 5, 13, WHITE, true, false},
                                {0x3058, 57, 5, 13, WHITE, true, false}},
                               "rubyon\n"};
    // The ruby room lowers the base from 16 to 18, and the ruby top is 18 - 13 = 5. Its characters
    // follow at 23, 40 and 57.
    checkScreen(with_ruby);
    const ScreenCase without{"rubyoff: only the base",
                             "(漢字/かんじ)",
                             {{0x6F22, 21, 16, 26, WHITE, true, false}, {0x5B57, 47, 16, 26, WHITE, true, false}}};
    // With ruby off no room is reserved, so the base stays at 16, and the reading after the slash
    // is not drawn.
    checkScreen(without);
}

// Uses start() and loop() separately instead of run(), because the background has to be put in
// place between them, once the engine's state exists.
TEST(TextScreen, APageWaitClearsTheWindow) {
    EngineSession s;
    s.writeScript("*define\ngame\n*start\nあいう\\\nend\n");
    ASSERT_EQ(s.start(), 0);
    // The black background a reset gives (until the image commands set it).
    SpriteInfo& bg = s.engine().graphicsState().background;
    ASSERT_TRUE(bg.allocateImage(424, 318));
    // Opaque black makes the screen count as unlit wherever no text is drawn.
    bg.fillImage(0, 0, 0, 255);
    s.loop();
    EXPECT_EQ(litPixels(s.engine().graphicsState().screen), 0) << "the new page is empty";
    // The text layer may have no image at all, so a default surface stands in for it instead of a
    // null pointer being read.
    EXPECT_EQ(litPixels(s.engine().graphicsState().text_layer.image ? *s.engine().graphicsState().text_layer.image
                                                                     : Surface16{}),
              0);
}
