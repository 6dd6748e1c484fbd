// Buttons and selections in the whole engine: scripts define buttons, the
// test then moves the pointer through the engine's hover update and looks at
// the records and at the composed screen. The waits of these scripts end as
// a click outside every button ends them (the results need no button hit):
// with the event loop's virtual clock such clicks are injected; without it a
// wait ends at once by itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>

#include "tests/support/engine_session.h"
#if __has_include("platform/clock.h")
#include "platform/clock.h"
#endif
#include "tests/support/game_fixture.h"

using korvane_test::EngineSession;
using korvane_test::GameDir;
using korvane_test::RunResult;
using korvane_test::runKorvane;

namespace {

constexpr uint16_t GREEN = 0x07E0;
constexpr uint16_t RED = 0xF800;
constexpr uint16_t BLUE = 0x001F;
constexpr uint16_t WHITE = 0xFFFF;
constexpr uint16_t GREY = 0x8410;

// Script coordinates (640 x 480) to device pixels (424 x 318).
int dev(int v) { return v * 424 / 640; }

void fillCells(SpriteInfo& sp, int cell_w, int h, std::initializer_list<uint16_t> colours) {
    sp.cell_count = int(colours.size());
    ASSERT_TRUE(sp.allocateImage(cell_w * sp.cell_count, h));
    int k = 0;
    for (uint16_t c : colours) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < cell_w; x++) sp.image->row(y)[k * cell_w + x] = c;
        k++;
    }
    std::fill(sp.alpha, sp.alpha + size_t(sp.image->w) * h, uint8_t(255));
}

// A game whose script runs to its end; the engine then stays for direct calls.
class ButtonGame {
public:
#if __has_include("platform/clock.h")
    ButtonGame() {
        session.configure = [](KorvaneLabel& e) {
            e.useVirtualClock();
            for (int i = 0; i < 16; i++) e.engineClock().inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 0, 0));
        };
    }
#endif
    // Runs "*define" define "game *start" start "end"; prepare sees the
    // engine before the script starts (sprites a test needs; lsp is not ours).
    void run(const std::string& define, const std::string& start,
             const std::function<void(GraphicsState&)>& prepare = nullptr) {
        session.writeScript("*define\n" + define + "game\n*start\n" + start + "end\n");
        ASSERT_EQ(session.start(), 0);
        GraphicsState& g = graphics();
        fillCells(g.background, 424, 318, {GREEN});
        g.dirty.fillAll(424, 318);
        if (prepare) prepare(g);
        if (before_loop) before_loop(engine());
        session.loop();
        ASSERT_EQ(session.exitStatus(), 0);
        // What the next refresh would show.
        g.presentDirty(g.currentRefreshMode(), nullptr, true, false);
    }
    KorvaneLabel& engine() { return session.engine(); }
    GraphicsState& graphics() { return engine().graphicsState(); }
    const ButtonState& buttons() { return engine().buttonState(); }
    uint16_t pixel(int x, int y) { return graphics().composite().row(y)[x]; }
    uint16_t screenPixel(int x, int y) { return graphics().screen.row(y)[x]; }
    int32_t number(int n) { return engine().scriptSource().variableAt(n).number; }
    std::string text(int n) { return engine().scriptSource().variableAt(n).text; }
    void hover(int x, int y) { engine().updateHoveredButton(x, y); }

    EngineSession session;
    std::function<void(KorvaneLabel&)> before_loop;
};

// A 100 x 50 button sheet (66 x 33 on the device): red left half, blue right half, as a BMP file.
void writeSheet(const GameDir& game) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 100, 50, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_TRUE(s);
    SDL_Rect left{0, 0, 50, 50}, right{50, 0, 50, 50};
    SDL_FillRect(s, &left, 0xFF0000);
    SDL_FillRect(s, &right, 0x0000FF);
    std::vector<char> bytes(100 * 50 * 4 + 1024);
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), int(bytes.size()));
    SDL_SaveBMP_RW(s, rw, 0);
    const size_t size = size_t(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    game.writeFile("sheet.bmp", std::string(bytes.data(), size));
}

RunResult runGame(const std::string& start) {
    GameDir game;
    game.writeScript("*define\ngame\n*start\n" + start);
    return runKorvane(game.playArgs());
}

TEST(ImageButtons, RegionOfTheSheetIsTheHoveredLookAndTheNumberUnderThePointer) {
    ButtonGame game;
    writeSheet(game.session.game);
    game.run("", "btndef \"sheet.bmp\"\nbtn 1, 160, 80, 80, 40, 80, 0\n");
    const ButtonState& b = game.buttons();
    ASSERT_EQ(b.button_list.count(), 1);
    const ButtonEntry& e = b.button_list.at(0);
    EXPECT_EQ(e.kind, IMAGE_BUTTON);
    EXPECT_EQ(e.select_rect.x, dev(160));
    EXPECT_EQ(e.select_rect.w, dev(80));
    ASSERT_TRUE(e.picture.image);
    // Loose pictures are scaled to the device like the coordinates; the region
    // runs past the sheet and is clipped to it.
    EXPECT_EQ(e.picture.image->w, dev(100) - dev(80));
    EXPECT_EQ(e.show, SHOW_NOTHING);

    const int x = dev(160) + 2, y = dev(80) + 2;
    EXPECT_EQ(game.pixel(x, y), GREEN);
    game.hover(x, y);
    EXPECT_EQ(game.engine().hoveredButton(), 1);
    EXPECT_EQ(game.pixel(x, y), BLUE);
    EXPECT_EQ(game.screenPixel(x, y), BLUE);  // presented, not only composed
    // The part of the region beyond the sheet shows the scene.
    EXPECT_EQ(game.pixel(dev(160) + dev(80) - 2, y), GREEN);
    game.hover(0, 0);
    EXPECT_EQ(game.engine().hoveredButton(), 0);
    EXPECT_EQ(game.pixel(x, y), GREEN);
}

TEST(ImageButtons, BtndefClearOrAnEmptyTagDeletesEveryButton) {
    for (const char* clear : {"btndef clear", "btndef \"\"", "btndef \"clear\""}) {
        ButtonGame game;
        writeSheet(game.session.game);
        game.run("", std::string("btndef \"sheet.bmp\"\nbtn 1, 0, 0, 10, 10, 0, 0\nbtn 2, 0, 0, 10, 10, 0, 0\n") +
                         clear + "\nbtn 3, 0, 0, 10, 10, 0, 0\n");
        ASSERT_EQ(game.buttons().button_list.count(), 1) << clear;
        EXPECT_EQ(game.buttons().button_list.at(0).number, 3);
        EXPECT_FALSE(game.buttons().button_list.at(0).picture.image) << clear;  // no sheet any more
        EXPECT_FALSE(game.graphics().btndef_picture.image);
    }
}

TEST(ImageButtons, RegionsOffTheSheetOrTheScreenGetNoPictureButKeepTheirHitRectangle) {
    ButtonGame game;
    writeSheet(game.session.game);
    game.run("", "btndef \"sheet.bmp\"\n"
                 "btn 1, 0, 0, 40, 40, 900, 900\n"
                 "btn 2, 5000, 5000, 40, 40, 0, 0\n"
                 "btn 3, -2000000000, 2000000000, 2000000000, 2000000000, -2000000000, 0\n"
                 "btn 4, 0, 100, -40, 40, 0, 0\n");
    const ButtonList& list = game.buttons().button_list;
    ASSERT_EQ(list.count(), 4);
    for (int i = 0; i < 4; i++) EXPECT_FALSE(list.at(i).picture.image) << list.at(i).number;
    EXPECT_EQ(list.at(3).select_rect.w, dev(40));
    game.hover(5, 5);
    EXPECT_EQ(game.engine().hoveredButton(), 1);
    EXPECT_EQ(game.pixel(5, 5), GREEN);  // hovered, but with nothing to draw
    game.hover(5, dev(100) + 5);
    EXPECT_EQ(game.engine().hoveredButton(), 0);
}

void prepareSprites(GraphicsState& g) {
    fillCells(g.sprites[5], 20, 10, {RED, BLUE});
    g.sprites[5].rect = Rect16{100, 50, 20, 10};
    fillCells(g.sprites[6], 20, 10, {WHITE});
    g.sprites[6].rect = Rect16{200, 50, 20, 10};
    g.sprites[7].cell_count = 1;  // a tag was read, but no picture came of it
}

TEST(SpriteButtons, CellChecksAndSpriteNumbersDecideWhichButtonsAreMade) {
    ButtonGame game;
    game.run("",
             "spbtn 5, 1\ncellcheckspbtn 6, 2\nspbtn 7, 3\nspbtn 8, 4\nspbtn -1, 5\nspbtn 1000, 6\n"
             "existspbtn 6, 7\nspbtn 2147483647, 8\n",
             prepareSprites);
    const ButtonList& list = game.buttons().button_list;
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0).number, 7);
    EXPECT_EQ(list.at(1).number, 3);
    EXPECT_EQ(list.at(2).number, 1);
    EXPECT_TRUE(list.at(1).select_rect.empty());  // sprite 7 has no picture: never hit
    EXPECT_EQ(list.at(2).select_rect.x, 100);
    EXPECT_EQ(list.at(2).select_rect.w, 20);
    EXPECT_TRUE(game.graphics().sprites[5].shown);
    EXPECT_FALSE(game.graphics().sprites[7].shown);
}

TEST(SpriteButtons, HoverSwitchesTheSpriteToItsSecondCellAndBack) {
    ButtonGame game;
    game.run("", "spbtn 5, 1\nspbtn 6, 2\n", prepareSprites);
    game.hover(105, 55);
    EXPECT_EQ(game.engine().hoveredButton(), 1);
    EXPECT_EQ(game.graphics().sprites[5].cell, 1);
    EXPECT_EQ(game.pixel(105, 55), BLUE);
    game.hover(205, 55);  // straight onto the other button
    EXPECT_EQ(game.engine().hoveredButton(), 2);
    EXPECT_EQ(game.graphics().sprites[5].cell, 0);
    EXPECT_EQ(game.pixel(105, 55), RED);
    EXPECT_EQ(game.pixel(205, 55), WHITE);  // one cell: the look stays
    EXPECT_EQ(game.engine().buttonCount(), 2);
    EXPECT_EQ(game.engine().buttonCorner(0).x, 200);
    EXPECT_EQ(game.engine().buttonCorner(1).y, 50);
}

TEST(SpriteButtons, HoverChangeRedrawsOnlyTheTwoLooksThatChanged) {
    ButtonGame game;
    game.run("", "spbtn 5, 1\nspbtn 6, 2\n", prepareSprites);
    int64_t area = 0;
    int rects = 0;
    game.graphics().update_display = [&](const ClipRect& r) {
        area += int64_t(r.w) * r.h;
        rects++;
    };
    game.hover(105, 55);
    game.hover(205, 55);
    EXPECT_EQ(rects, 3);  // the first look, then the old and the new one
    EXPECT_EQ(area, 3 * 20 * 10);
    game.hover(206, 56);  // still the same button
    EXPECT_EQ(rects, 3);
}

TEST(SpriteButtons, ClearingTheSpriteDeletesItsButtonsAndTheHoverWithThem) {
    ButtonGame game;
    game.run("", "spbtn 5, 1\nexbtn 5, 2, \"p6\"\nspbtn 6, 3\n", prepareSprites);
    game.hover(105, 55);
    EXPECT_EQ(game.engine().hoveredButton(), 2);
    game.engine().deleteButtonsOfSprite(5);
    EXPECT_EQ(game.engine().hoveredButton(), 0);
    ASSERT_EQ(game.buttons().button_list.count(), 1);
    EXPECT_EQ(game.buttons().button_list.at(0).number, 3);
    game.engine().deleteButtonsOfSprite(-1);
    game.engine().deleteButtonsOfSprite(123456);
    EXPECT_EQ(game.buttons().button_list.count(), 1);
}

void prepareExbtnSprites(GraphicsState& g) {
    prepareSprites(g);
    for (int n = 10; n <= 12; n++) {
        fillCells(g.sprites[n], 10, 10, {GREY, WHITE});
        g.sprites[n].rect = Rect16{int16_t(n * 20), 150, 10, 10};
        g.sprites[n].shown = true;
    }
}

TEST(ExbtnButtons, TagProgramOfTheHoveredButtonRunsAfterTheDefaultTag) {
    ButtonGame game;
    game.run("", "exbtn_d \"p10p11c12\"\nexbtn 5, 1, \"c10-11p12,1\"\nexbtn -1, 2, \"p10\"\n", prepareExbtnSprites);
    const SpriteInfo* sp = game.graphics().sprites.get();
    game.hover(105, 55);
    EXPECT_EQ(game.engine().hoveredButton(), 1);
    EXPECT_FALSE(sp[10].shown);
    EXPECT_FALSE(sp[11].shown);
    EXPECT_TRUE(sp[12].shown);
    EXPECT_EQ(sp[12].cell, 1);
    EXPECT_EQ(game.pixel(245, 155), WHITE);
    EXPECT_EQ(game.pixel(205, 155), GREEN);  // sprite 10 gone from the screen too
    game.hover(0, 0);
    EXPECT_TRUE(sp[10].shown);
    EXPECT_TRUE(sp[11].shown);
    EXPECT_FALSE(sp[12].shown);
    EXPECT_EQ(game.pixel(205, 155), GREY);
    EXPECT_EQ(game.pixel(245, 155), GREEN);
}

TEST(ExbtnButtons, DefaultTagRunsOnlyAfterAnExbtnAndAButtonWaitEndsThat) {
    ButtonGame game;
    game.run("", "exbtn_d \"c10\"\nspbtn 5, 1\n", prepareExbtnSprites);
    game.hover(105, 55);
    EXPECT_TRUE(game.graphics().sprites[10].shown);  // no exbtn: the default tag does not run

    ButtonGame waited;
    waited.run("", "exbtn_d \"c10\"\nexbtn 5, 1, \"\"\nbtnwait2 %0\nspbtn 6, 2\n", prepareExbtnSprites);
    EXPECT_FALSE(waited.graphics().sprites[10].shown);  // run as the wait began
    waited.graphics().sprites[10].shown = true;
    waited.hover(205, 55);
    EXPECT_TRUE(waited.graphics().sprites[10].shown);  // the wait ended what the exbtn started
}

TEST(ExbtnButtons, SpstrRunsAProgramAtOnceAndFailedCellChecksStillReadTheTag) {
    ButtonGame game;
    game.run("", "spstr \"c10m11,300,240s3,(missing.wav)\"\ncellcheckexbtn 6, 1, \"c11\"\nmov %0, 7\n",
             prepareExbtnSprites);
    EXPECT_FALSE(game.graphics().sprites[10].shown);
    EXPECT_EQ(game.graphics().sprites[11].rect.x, dev(300));
    EXPECT_EQ(game.graphics().sprites[11].rect.y, dev(240));
    EXPECT_EQ(game.buttons().button_list.count(), 0);  // sprite 6 has one cell
    EXPECT_EQ(game.number(0), 7);                       // the tag was read as its argument
}

TEST(ButtonWaits, EndWithoutInputKeepTheButtonsAndClearTheLimitsOfTheWait) {
    ButtonGame game;
    game.run("", "mov %0, 99\nspbtn 5, 1\nbtntime 2000\nbtndown 1\nbtnwait %0\nbtntime2 500\n"
                 "textbtnwait %1\ngetbtntimer %2\nselectbtnwait %3\nbtnwait2 %4\n",
             prepareSprites);
    const ButtonState& b = game.buttons();
    EXPECT_EQ(game.number(0), 0);  // nothing was clicked
    EXPECT_EQ(game.number(1), 0);
    EXPECT_GE(game.number(2), 0);
    EXPECT_EQ(game.number(3), 0);
    EXPECT_EQ(b.button_list.count(), 1);  // btnwait deletes only after a chosen button
    EXPECT_EQ(b.button_time_limit, 0);
    EXPECT_FALSE(b.exbtn_used);
    EXPECT_EQ(b.button_list.at(0).show, SHOW_NOTHING);
}

TEST(ButtonWaits, TextButtonWaitWhileSkippingEndsAtOnceWithZero) {
    // The default tag would hide sprite 10 as the wait begins; skipping, the
    // wait never begins.
    const std::string script = "mov %0, 9\nexbtn_d \"c10\"\nexbtn 5, 1, \"\"\ntextbtnwait %0\n";
    ButtonGame skipping;
    skipping.before_loop = [](KorvaneLabel& e) { e.setSkipFlags(SKIP_ON); };
    skipping.run("", script, prepareExbtnSprites);
    EXPECT_EQ(skipping.number(0), 0);
    EXPECT_TRUE(skipping.graphics().sprites[10].shown);
    EXPECT_EQ(skipping.engine().skipFlags() & SKIP_ON, SKIP_ON);
    EXPECT_FALSE(skipping.buttons().exbtn_used);

    ButtonGame waiting;
    waiting.run("", script, prepareExbtnSprites);
    EXPECT_EQ(waiting.number(0), 0);
    EXPECT_FALSE(waiting.graphics().sprites[10].shown);
}

TEST(ButtonWaits, WaitsWithNoButtonsAtAllEndLikeAnyOther) {
    ButtonGame game;
    game.run("", "mov %0, 5\nbtnwait %0\nbtnwait2 %1\ntextbtnwait %2\nselectbtnwait %3\nmov %4, 1\n");
    EXPECT_EQ(game.number(0), 0);
    EXPECT_EQ(game.number(4), 1);
    game.hover(10, 10);
    EXPECT_EQ(game.engine().hoveredButton(), 0);
}

TEST(ButtonWaits, TextButtonsOfCselbtnShowDuringTheWaitAndHoverInTheirOnColour) {
    ButtonGame game;
    game.run("selectcolor #FF0000, #0000FF\n",
             "csel \"はい\", *yes, \"\", *empty, \"いいえ\", *no\n"
             "*customsel\ncselbtn 0, 10, 100, 200\ncselbtn 1, 11, 0, 0\ncselbtn 7, 12, 0, 0\n"
             "cselbtn 2, 13, 100, 260\nbtnwait2 %0\n");
    const ButtonList& list = game.buttons().button_list;
    ASSERT_EQ(list.count(), 2);  // the empty and the missing choice make none
    const ButtonEntry& yes = list.at(1);
    EXPECT_EQ(yes.kind, TEXT_BUTTON);
    EXPECT_EQ(yes.number, 10);
    EXPECT_EQ(yes.sprite_no, 0);
    EXPECT_EQ(yes.select_rect.x, dev(100));
    EXPECT_EQ(yes.select_rect.y, dev(200));
    EXPECT_EQ(yes.select_rect.w, dev(4 * 26 / 2 + 1) + 1);  // two characters, and the shadow
    EXPECT_EQ(list.at(0).number, 13);
    // The glyphs switch colour with the hover; selectcolor gave red for on,
    // blue for off. Pixels of the glyphs themselves (not their edges or the
    // shadow) are counted inside each button.
    const auto count = [&](const ClipRect& r, uint16_t colour) {
        int n = 0;
        for (int y = r.y; y < r.bottom(); y++)
            for (int x = r.x; x < r.right(); x++) n += game.pixel(x, y) == colour;
        return n;
    };
    const ClipRect yes_rect = yes.select_rect, no_rect = list.at(0).select_rect;
    EXPECT_EQ(count(yes_rect, RED) + count(yes_rect, BLUE), 0);  // the wait is over: not shown
    game.hover(dev(100) + 2, dev(200) + 2);
    EXPECT_EQ(game.engine().hoveredButton(), 10);
    EXPECT_GT(count(yes_rect, RED), 10);
    EXPECT_EQ(count(yes_rect, BLUE), 0);
    game.hover(dev(100) + 2, dev(260) + 2);
    EXPECT_EQ(game.engine().hoveredButton(), 13);
    EXPECT_GT(count(yes_rect, BLUE), 10);
    EXPECT_EQ(count(yes_rect, RED), 0);
    EXPECT_GT(count(no_rect, RED), 10);
}

TEST(CustomSelections, CselKeepsTheChoicesForTheScriptAndCselgotoJumps) {
    ButtonGame game;
    game.run("",
             "csel \"はい\", *yes,\n  \"\", *empty\n , \"いいえ\", *no\n"
             "*customsel\ngetcselnum %0\ngetcselstr $1, 2\ngetcselstr $2, 1\ncselgoto 2\nmov %3, 1\n"
             "*no\ngetcselnum %4\nmov %5, 1\n");
    EXPECT_EQ(game.number(0), 3);
    EXPECT_EQ(korvane_test::utf8(game.text(1)), "いいえ");
    EXPECT_EQ(game.text(2), "");
    EXPECT_EQ(game.number(3), 0);  // jumped over
    EXPECT_EQ(game.number(4), 0);  // cselgoto freed the choices
    EXPECT_EQ(game.number(5), 1);
}

TEST(CustomSelections, TenThousandChoicesAndOneLongerThanTheScreen) {
    std::string script = "csel ";
    for (int i = 0; i < 10000; i++) script += "\"c" + std::to_string(i) + "\", *l" + std::to_string(i % 3) + ",\n";
    script += "\"" + std::string(2000, 'W') + "\", *l0\n";
    script += "*customsel\ngetcselnum %0\nfor %1 = 0 to 10000\ncselbtn %1, %1 + 1, 600, %1 * 30\nnext\n";
    ButtonGame game;
    game.run("", script);
    EXPECT_EQ(game.number(0), 10001);
    const ButtonList& list = game.buttons().button_list;
    ASSERT_EQ(list.count(), 10001);
    // The one on the screen is there; those far below it have no picture.
    game.hover(dev(600) + 1, dev(30 * 3) + 1);
    EXPECT_EQ(game.engine().hoveredButton(), 4);
    EXPECT_FALSE(list.at(0).picture.image);
    EXPECT_GT(list.at(0).select_rect.w, 424);  // the long one runs past the screen's edge
}

TEST(Selections, SelectionWithoutAnyTextIsPassedOverAcrossItsContinuedLines) {
    ButtonGame game;
    testing::internal::CaptureStderr();
    game.run("", "select \"\", *a,\n  \"\", *b\n, \"\", *c\nmov %0, 1\nselnum %1, \"\", \"\"\nmov %2, 1\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.number(0), 1);
    EXPECT_EQ(game.number(2), 1);
    EXPECT_EQ(game.buttons().button_list.count(), 0);
    EXPECT_TRUE(game.buttons().choice_list.empty());
    EXPECT_NE(err.find("select: no choice has a text"), std::string::npos) << err;
}

TEST(Selections, BadArgumentListsEndWithTheirParseErrors) {
    struct Case {
        const char* script;
        const char* label;
        int line;
        const char* message;
    } cases[] = {
        {"select \"a\", *a, \"b\"\n", "start", 1, "select: comma is needed here."},
        {"select \"a\"\n", "start", 1, "select: comma is needed here."},
        {"select \"a\",, *a\n", "start", 1, "select: double comma."},
        {"select \"a\", *a,\n, \"b\", *b\n", "start", 1, "select: double comma."},
        {"selgosub \"a\" *a\n", "start", 1, "select: comma is needed here."},
        {"selnum %0, \"a\",\n,\"b\"\n", "start", 1, "select: double comma."},
        {"csel \"a\", *a\n*customsel\ngetcselstr $0, 1\n", "customsel", 1, "getcselstr: no select link"},
        {"csel \"a\", *a\n*customsel\ngetcselstr $0, -1\n", "customsel", 1, "getcselstr: no select link"},
        {"cselgoto 0\n", "start", 1, "cselgoto: no select link"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(c.script);
        EXPECT_EQ(r.exit_status, 255) << c.script;
        EXPECT_EQ(r.err, " *** Parse error at " + std::string(c.label) + ":" + std::to_string(c.line) + " [" +
                             c.message + "] ***\n")
            << c.script;
    }
}

TEST(Selections, ChoiceWithAMissingLabelIsAScriptErrorWhenJumpedTo) {
    RunResult r = runGame("csel \"a\", *nowhere\n*customsel\ncselgoto 0\n");
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_NE(r.err.find("Label \"nowhere\" is not found."), std::string::npos) << r.err;
}

}  // namespace
