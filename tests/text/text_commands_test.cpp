// Whole games: what the history commands read back, the window and sprite
// commands' records, skipping, hooks and page tags.
#include <gtest/gtest.h>

#include "tests/support/engine_run.h"
#include "tests/support/engine_session.h"
#include "text/text_history.h"

using namespace korvane_test;

namespace {

// Plays short scripts and checks what they leave behind: script variables, the sentence font, the
// window layer, sprites and screen pixels. Tests that mainly read variables use
// runScriptInProcess; those that look at the engine's state in detail, or have to change it before
// the script plays, use an EngineSession. In the second kind, start() comes first, then the change
// to the background or the skip flags, then loop(), which plays the script. In the scripts, getlog
// and checkpage count pages backwards, with 0 as the current one.
std::string spaces(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "\x81\x40";
    return s;
}

// Counts the non-black pixels in columns x0 up to but not including x1, over the full height. x1
// is clipped to the surface's width, but x0 is not clipped, so it must not be negative.
int litPixels(const ReadSurface16& s, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < s.h; y++)
        for (int x = x0; x < x1 && x < s.w; x++) n += s.row(y)[x] != 0;
    return n;
}

}  // namespace

TEST(TextHistoryCommands, PagesReadBackAsTheyWereShown) {
    EngineRun run = runScriptInProcess(
        "*define\ngame\n*start\n"
        "あいう@えお\\\n"
        "かき\\\n"
        "く(漢字/かんじ)け\n"
        "gettext $0\n"
        "getlog $1,0\ngetlog $2,1\ngetlog $3,2\ngetlog $4,3\n"
        "checkpage %0,2\ncheckpage %1,3\ncheckpage %2,0\ncheckpage %3,-1\n"
        "lookbackflush\n"
        "getlog $5,0\ncheckpage %4,1\n"
        "end\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.text(0), sjis("く(漢字/)け")) << "ruby off: the ruby text is not logged";
    // getlog includes the newline that ended the line, which gettext leaves out. The two older
    // pages were closed by a page wait before their line ended, so they have none.
    EXPECT_EQ(run.text(1), sjis("く(漢字/)け\n"));
    EXPECT_EQ(run.text(2), sjis("かき"));
    EXPECT_EQ(run.text(3), sjis("あいうえお"));
    // Three pages exist, numbered 0 to 2; asking for a fourth gives empty text rather than an
    // error.
    EXPECT_EQ(run.text(4), "");
    EXPECT_EQ(run.number(0), 1);
    EXPECT_EQ(run.number(1), 0);
    // 0 and negative distances count as pages that exist.
    EXPECT_EQ(run.number(2), 1);
    EXPECT_EQ(run.number(3), 1);
    EXPECT_EQ(run.text(5), "") << "after lookbackflush";
    EXPECT_EQ(run.number(4), 0);
}

TEST(TextHistoryCommands, RubyIsLoggedWhenItIsDrawn) {
    EngineRun run = runScriptInProcess("*define\nrubyon\ngame\n*start\n(漢字/かんじ)です\ngettext $0\nend\n");
    EXPECT_EQ(run.text(0), sjis("(漢字/かんじ)です"));
}

TEST(TextHistoryCommands, ThePageRingKeepsMaxkaisoupagePages) {
    // Four pages go into a ring of three (2 + 1), so あ is overwritten and い becomes the oldest.
    EngineRun run = runScriptInProcess(
        "*define\nmaxkaisoupage 2\ngame\n*start\nあ\\\nい\\\nう\\\nえ\ngetlog $0,2\ngetlog $1,3\ncheckpage %0,2\n"
        "checkpage %1,3\nend\n");
    EXPECT_EQ(run.text(0), sjis("い"));
    EXPECT_EQ(run.text(1), "") << "three pages kept: the current one and two before it";
    EXPECT_EQ(run.number(0), 1);
    EXPECT_EQ(run.number(1), 0);
}

TEST(TextHistoryCommands, MaxkaisoupageAtTheEndsOfTheRangeKeepsABoundedRing) {
    // The ring holds the given number plus the current page, kept between 1 and MAX_KEPT_PAGES:
    // 9998 gives 9999, and -1 gives 1 instead of 0.
    const struct {
        const char* pages;
        int ring;
    } cases[] = {
        {"2147483647", MAX_KEPT_PAGES},  // the stored number plus 1 would overflow
        {"2147483646", MAX_KEPT_PAGES},  // no ring of two thousand million pages
        {"9998", 9999}, {"0", 1}, {"-1", 1}, {"-2147483647", 1},
    };
    for (const auto& c : cases) {
        EngineRun run = runScriptInProcess(std::string("*define\nmaxkaisoupage ") + c.pages +
                                           "\ngame\n*start\nあ\\\nい\\\nう\ngetlog $0,1\nend\n");
        ASSERT_TRUE(run.exit_status.has_value()) << c.pages;
        EXPECT_EQ(run.engine->textState().history.pageCount(), c.ring) << c.pages;
        // On the third page, one page back is い. A ring of 1 holds only the current page, so there
        // the answer is empty.
        EXPECT_EQ(run.text(0), c.ring > 2 ? sjis("い") : "") << c.pages;
    }
}

TEST(TextHooks, NameTagsGoToThePageAndToGettag) {
    // The hook counts its calls in %10 to tell the two lines apart. gettag splits the tag at '/':
    // the first call gets 太郎 and 3; the second finds one piece for two variables.
    EngineRun run = runScriptInProcess(
        "*define\npretextgosub *hook\ngame\n*start\n"
        "[太郎/3]こんにちは\\\n"
        "[3]はい\n"
        "gettaglog $0,0\ngettaglog $1,1\ngettaglog $6,9\n"
        "getlog $7,1\n"
        "end\n"
        "*hook\ninc %10\nif %10==1 gettag $2,%0\nif %10==2 gettag %1,$3\nreturn\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.number(10), 2) << "the hook ran once per line";
    EXPECT_EQ(run.text(2), sjis("太郎"));
    EXPECT_EQ(run.number(0), 3);
    EXPECT_EQ(run.number(1), 3);
    EXPECT_EQ(run.text(3), "") << "the pieces ran out";
    EXPECT_EQ(run.text(0), "3");
    EXPECT_EQ(run.text(1), sjis("太郎/3"));
    // getlog gives empty text for a page that is too far back; gettaglog gives the oldest page's
    // tag instead.
    EXPECT_EQ(run.text(6), sjis("太郎/3")) << "stops at the oldest page";
    EXPECT_EQ(run.text(7), sjis("こんにちは")) << "the tag is not part of the text";
}

TEST(TextHooks, WithPagetagOnlyThePagesFirstLineRunsTheHook) {
    EngineRun run = runScriptInProcess(
        "*define\npagetag\npretextgosub *hook\ngame\n*start\n"
        "[A]あい\n"
        "[B]うえ\n"
        "getlog $0,0\nend\n"
        "*hook\ninc %5\nreturn\n");
    // [A] runs the hook, while [B] stays in the page as plain text. A window line has 23 cells: あい
    // leaves 21 to pad. [B] is three half cells and うえ two whole ones, 3.5 together, so 20 spaces
    // are the first number that reaches the end.
    EXPECT_EQ(run.number(5), 1);
    // Lines of a tagged page are padded to the end of the window line.
    EXPECT_EQ(run.text(0), sjis("あい") + spaces(21) + "[B]" + sjis("うえ") + spaces(20));
}

TEST(TextHooks, TextgosubRunsAtEachWaitAndTexecClearsAfterAPageWait) {
    EngineRun run = runScriptInProcess(
        "*define\ntextgosub *hook\ngame\n*start\n"
        "あ@い\\う\n"
        "gettext $0\ngetlog $1,1\nend\n"
        "*hook\ninc %3\ntexec\nreturn\n");
    EXPECT_EQ(run.number(3), 2) << "one click wait, one page wait";
    EXPECT_EQ(run.text(0), sjis("う")) << "texec after the page wait started a new page";
    // あ and い share a page, so the texec after the click wait cleared nothing.
    EXPECT_EQ(run.text(1), sjis("あい"));
}

TEST(TextHooks, ClickstrWaitsAtItsCharactersAndPagesNearTheEnd) {
    // With 3 lines and clickstr_lines 2, a 。 on the first line waits as a
    // click wait; on the second it is a page wait.
    EngineRun run = runScriptInProcess(
        "*define\nclickstr \"。\",2\ngame\n*start\n"
        "setwindow 0,0,10,3,26,26,0,2,0,0,0,#000000,0,0,639,479\n"
        "あ。い\n"
        "う。え\n"
        "gettext $0\ngetlog $1,1\nend\n");
    // The first 。 left the page open, since い and the next line follow it; the second closed it
    // before its line ended.
    EXPECT_EQ(run.text(1), sjis("あ。い\nう。"));
    EXPECT_EQ(run.text(0), sjis("え"));
}

TEST(TextHooks, UnderscoreShowsAClickWaitCharacterWithoutItsWait) {
    EngineRun run = runScriptInProcess(
        "*define\nclickstr \"。\",0\ngame\n*start\n"
        "あ_。い_@う\ngettext $0\nend\n");
    EXPECT_EQ(run.text(0), sjis("あ。いう")) << "_@ swallows the '@'";
}

TEST(TextCommands, SetwindowSetsTheFontTheWindowAndEmptiesTheHistory) {
    EngineSession s;
    // あ is finished as a page before setwindow, so checkpage 1 would find it if the history were
    // not emptied.
    s.writeScript(
        "*define\ngame\n*start\nあ\\\n"
        "setwindow 8,16,20,5,24,24,0,4,20,0,1,#999999,0,0,639,479\n"
        "checkpage %0,1\nend\n");
    ASSERT_TRUE(s.run());
    const TextFont& f = s.engine().sentenceFont();
    EXPECT_EQ(f.top_x, 8);
    EXPECT_EQ(f.top_y, 16);
    EXPECT_EQ(f.columns, 20);
    EXPECT_EQ(f.lines, 5);
    EXPECT_EQ(f.pitch_x, 24);
    // The pitch is the size plus the spacing: 24 + 0 across and 24 + 4 down.
    EXPECT_EQ(f.pitch_y, 28);
    EXPECT_EQ(f.wait_time, 20);
    EXPECT_FALSE(f.is_bold);
    EXPECT_TRUE(f.is_shadow);
    EXPECT_TRUE(f.window_transparent);
    EXPECT_EQ(f.window_color, (Rgb{0x99, 0x99, 0x99}));
    const Rect16 w = s.engine().graphicsState().window_layer.rect;
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    // The corners are inclusive, so 0 to 639 is 640 script pixels, or 424 on the device; 480 * 424
    // / 640 gives the height of 318.
    EXPECT_EQ(w.w, 424);
    EXPECT_EQ(w.h, 318);
    EXPECT_EQ(s.engine().scriptSource().variableAt(0).number, 0);
    EXPECT_EQ(s.engine().graphicsState().display_state, 0);
}

TEST(TextCommands, TheWindowDarkensThePictureBehindIt) {
    EngineSession s;
    s.writeScript(
        "*define\ngame\n*start\nsetwindow 0,0,20,5,24,24,0,4,20,0,1,#999999,0,0,319,239\nあ\nend\n");
    ASSERT_EQ(s.start(), 0);
    // The white picture has to be in place after start() and before loop(), because the script
    // loads no background of its own.
    SpriteInfo& bg = s.engine().graphicsState().background;
    ASSERT_TRUE(bg.allocateImage(424, 318));
    bg.fillImage(255, 255, 255, 255);
    s.loop();
    const Surface16& screen = s.engine().graphicsState().screen;
    // White x 153 / 256 in each component, inside the window only.
    const uint16_t shaded = (((153 >> 3) * 31) >> 5) << 11 | (((153 >> 2) * 63) >> 6) << 5 | (((153 >> 3) * 31) >> 5);
    // The window ends at 320 * 424 / 640 = 212 across and 159 down, so (200, 150) is inside and
    // (300, 200) outside. The shaded white comes to 18, 37, 18 in RGB565, or 0x94B2.
    EXPECT_EQ(screen.row(150)[200], shaded);
    EXPECT_EQ(screen.row(200)[300], 0xFFFF);
    EXPECT_EQ(s.engine().graphicsState().display_state, TEXT_SHOWN);
}

TEST(TextCommands, PositionAndWindowCommands) {
    EngineRun run = runScriptInProcess(
        "*define\ngame\n*start\n"
        "locate 2,3\ngetcursorpos %0,%1\n"
        "locate -1,1\ngetcursorpos %2,%3\n"
        "textspeed 55\ntateyoko 1\ngetcursorpos %4,%5\n"
        "end\n");
    EXPECT_EQ(run.number(0), 21 + 52);
    EXPECT_EQ(run.number(1), 16 + 84);
    // A locate of -1 keeps the coordinate as it was, here column 2, while the other one still
    // changes.
    EXPECT_EQ(run.number(2), 21 + 52);
    EXPECT_EQ(run.number(3), 16 + 28);
    EXPECT_EQ(run.engine->sentenceFont().wait_time, 55);
    EXPECT_EQ(run.engine->sentenceFont().vertical, 1);
    EXPECT_EQ(run.number(4), 21 + 26 * 22) << "vertical writing starts at the rightmost line";
    EXPECT_EQ(run.number(5), 16);
}

TEST(TextCommands, InTextSpeedAndColourSequences) {
    // Speed and colour set inside a line outlast it: they are still in the font when the script
    // ends.
    EngineRun run = runScriptInProcess("*define\ngame\n*start\nあ!s30い#00FF00う\nend\n");
    EXPECT_EQ(run.engine->sentenceFont().wait_time, 30);
    EXPECT_EQ(run.engine->sentenceFont().color, (Rgb{0, 255, 0}));
    EngineRun back = runScriptInProcess("*define\ngame\n*start\nあ!s30い!sdう!w10え!d10お\ngettext $0\nend\n");
    // !sd puts the speed back to -1. The !w and !d pauses leave no trace in the text.
    EXPECT_EQ(back.engine->sentenceFont().wait_time, -1);
    EXPECT_EQ(back.text(0), sjis("あいうえお"));
}

TEST(TextCommands, BrAndTextclearAndPuttext) {
    // The '/' keeps the first line from adding its own newline, so br supplies the only one
    // between あ and い.
    EngineRun run = runScriptInProcess(
        "*define\ngame\n*start\nあ/\nbr\nい\ngettext $0\ngetlog $1,0\n"
        "textclear\ngetlog $2,1\n"
        "puttext \"うえ@お\"\ngettext $3\nend\n");
    EXPECT_EQ(run.text(1), sjis("あ\nい\n"));
    EXPECT_EQ(run.text(2), sjis("あ\nい\n")) << "textclear starts a new page";
    EXPECT_EQ(run.text(3), sjis("うえお"));
}

TEST(TextCommands, TextSpriteCellsTakeTheirColours) {
    EngineSession s;
    // The two colours make two cells, placed side by side in one image: 2 * 132 = 264 pixels wide.
    s.writeScript("*define\ngame\n*start\nstrsp 5,\"ABC\",0,0,10,2,20,20,0,0,0,0,\"#ff0000\",\"#00ff00\"\nend\n");
    ASSERT_TRUE(s.run());
    const SpriteInfo& sp = s.engine().graphicsState().sprites[5];
    ASSERT_NE(sp.image, nullptr);
    EXPECT_TRUE(sp.shown);
    EXPECT_EQ(sp.transparency, TEXT);
    EXPECT_EQ(sp.cell_count, 2);
    // The whole 10 x 2 area of 20-pixel cells, scaled: 200 x 40 -> 132 x 26 per cell.
    EXPECT_EQ(sp.rect.w, 132);
    EXPECT_EQ(sp.rect.h, 26);
    EXPECT_EQ(sp.image->w, 264);
    // Cell 1 starts a scaled cell width to the right (rounded through game
    // pixels, so it may reach one pixel into cell 0).
    int red = 0, green = 0, misplaced = 0, other = 0;
    for (int y = 0; y < sp.image->h; y++)
        for (int x = 0; x < sp.image->w; x++) {
            // Alpha holds the shape of the letters; where it is 0 the stored colour is not seen
            // and does not count.
            if (sp.alpha[y * sp.image->w + x] == 0) continue;
            uint16_t p = sp.image->row(y)[x];
            // In RGB565 the mask 0x07FF covers green and blue, so a non-zero pixel without them is
            // pure red; 0xF81F does the same for green. A mixture of the two lands in other.
            if (p != 0 && (p & 0x07FF) == 0) {
                red++;
                misplaced += x >= 132;
            } else if (p != 0 && (p & 0xF81F) == 0) {
                green++;
                misplaced += x < 131;
            } else {
                other += p != 0;
            }
        }
    // Without these minimums an empty image would pass the two zero checks below.
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(other, 0);
}

TEST(TextCommands, LogspLaysTextOutWithTheSentenceFont) {
    EngineSession s;
    s.writeScript("*define\ngame\n*start\nlogsp 7,\"あい\",10,20\nend\n");
    ASSERT_TRUE(s.run());
    const SpriteInfo& sp = s.engine().graphicsState().sprites[7];
    ASSERT_NE(sp.image, nullptr);
    // Integer division drops the fraction: 10 becomes 6 and 20 becomes 13.
    EXPECT_EQ(sp.rect.x, 10 * 424 / 640);
    EXPECT_EQ(sp.rect.y, 20 * 424 / 640);
    EXPECT_EQ(sp.cell_count, 1);
    // Two characters of pitch 26, one pixel more, and a line of 28 plus the shadow.
    EXPECT_EQ(sp.rect.w, 53 * 424 / 640 + 1);
    // 53 scales to 35 and 28 to 18; the added pixel covers the dropped fraction, for 36 x 19.
    EXPECT_EQ(sp.rect.h, 28 * 424 / 640 + 1);
}

TEST(TextSkipping, SkippedTextIsShownAtTheNextWait) {
    EngineSession s;
    s.writeScript("*define\ngame\n*start\nあいう@えお\nend\n");
    ASSERT_EQ(s.start(), 0);
    SpriteInfo& bg = s.engine().graphicsState().background;
    ASSERT_TRUE(bg.allocateImage(424, 318));
    // On a black background, each non-zero pixel that litPixels counts belongs to the text.
    bg.fillImage(0, 0, 0, 255);
    // Set before loop(), so that the first character is already skipped.
    s.engine().setSkipFlags(SKIP_ON);
    s.loop();
    const GraphicsState& g = s.engine().graphicsState();
    // あいう reach the screen at the '@'; えお only the composite.
    const int left = (21 + 78) * 424 / 640, right = (21 + 130) * 424 / 640;
    EXPECT_GT(litPixels(g.screen, 0, left), 50);
    // left is 99 * 424 / 640 = 65. Counting starts one column further on, which leaves room for
    // the edge of う.
    EXPECT_EQ(litPixels(g.screen, left + 1, 424), 0);
    // right is 151 * 424 / 640 = 100, the end of the fifth character. The same columns are empty
    // on the screen and filled in the composite, so えお was drawn but not yet copied over.
    EXPECT_GT(litPixels(g.composite(), left + 1, right + 1), 50);
    EXPECT_GT(g.dirty.covered_area, 0) << "their rectangles wait in the dirty region";
}
