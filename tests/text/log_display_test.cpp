// The log display played through the wheel, keys and clicks on the virtual
// clock: which page it shows in the log colour, its arrows, where it stops,
// and the game's page coming back when it closes.
#include "tests/input/menu_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace korvane_test;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb YELLOW{255, 255, 0};
constexpr int CLICK_WAIT = MENU_ALLOWED | ANIMATE | CLICK_ENDS;

// A w x h 24-bit BMP: its left half in one colour, its right half in another.
std::string halvesBmp(int w, int h, Rgb left, Rgb right) {
    const int row = (w * 3 + 3) / 4 * 4;
    const int size = 54 + row * h;
    std::string b(size_t(size), '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[size_t(at + i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(row * h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t at = size_t(54 + y * row + x * 3);
            const Rgb c = x < w / 2 ? left : right;
            b[at] = char(c.b);
            b[at + 1] = char(c.g);
            b[at + 2] = char(c.r);
        }
    return b;
}

std::string solidBmp(int w, int h, Rgb c) { return halvesBmp(w, h, c, c); }

// The four arrows, 32 x 32 script pixels each (21 x 21 on the device), in
// colours that RGB565 holds exactly.
constexpr Rgb UP_ON{248, 0, 0}, UP_OFF{128, 0, 0}, DOWN_ON{0, 252, 0}, DOWN_OFF{0, 128, 0};
const std::string ARROWS = "lookbackbutton \":c;uon.bmp\",\":c;uoff.bmp\",\":c;don.bmp\",\":c;doff.bmp\"\n";

void writeArrows(VirtualGame& game) {
    game.session.game.writeFile("uon.bmp", solidBmp(32, 32, UP_ON));
    game.session.game.writeFile("uoff.bmp", solidBmp(32, 32, UP_OFF));
    game.session.game.writeFile("don.bmp", solidBmp(32, 32, DOWN_ON));
    game.session.game.writeFile("doff.bmp", solidBmp(32, 32, DOWN_OFF));
}

// The text window of a reset covers the screen and one pixel more each way:
// the arrows sit in its right corners, the buttons are its top and bottom thirds.
constexpr int WINDOW_W = 425, WINDOW_H = 319;
constexpr int ARROW = 21;
const ClipRect UP_ARROW{WINDOW_W - ARROW, 0, ARROW, ARROW};
const ClipRect DOWN_ARROW{WINDOW_W - ARROW, WINDOW_H - ARROW, ARROW, ARROW};
int upThirdY() { return WINDOW_H / 6; }
int downThirdY() { return WINDOW_H * 5 / 6; }

enum class Arrow { None, Off, On };

// One history page as the log display shows it: its text from the window's
// corner in the log colour, and the arrows.
void expectScreen(const Shot* shot, const ExpectedScreen& expected, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(shot, nullptr);
    std::string first;
    EXPECT_EQ(differences(*shot, expected, &first), 0) << "first: " << first;
}

void expectLogPage(const Shot* shot, const std::string& text, Arrow up, Arrow down, const std::string& what) {
    ExpectedScreen s;
    if (up != Arrow::None) s.fill(up == Arrow::On ? UP_ON : UP_OFF, UP_ARROW);
    if (down != Arrow::None) s.fill(down == Arrow::On ? DOWN_ON : DOWN_OFF, DOWN_ARROW);
    s.text(text, 21, 16, 26, YELLOW);
    expectScreen(shot, s, what);
}

TEST(LogDisplay, OnTheFirstPageThereIsNothingToShowAndTheGameGoesOn) {
    VirtualGame game;
    MenuWatch watch(game);
    game.run("", "systemcall lookback\nmov %0, 1\n");
    EXPECT_EQ(game.number(0), 1);
    EXPECT_TRUE(watch.shotsOf(BUTTON_WAIT).empty());
}

TEST(LogDisplay, PagesBackAndForthWithTheArrowsAndTheWheel) {
    VirtualGame game;
    MenuWatch watch(game);
    writeArrows(game);
    for (uint32_t t : {100u, 200u, 300u}) game.clickAt(t);  // the three page waits
    wheelAt(game, 1000, true);                               // opens the log at う
    wheelAt(game, 1100, true);                               // い
    pointAndClick(game, 1200, 100, upThirdY());              // the up button: あ, the oldest
    wheelAt(game, 1300, true);                               // stays at あ
    pointAndClick(game, 1400, 100, downThirdY());            // the down button: い
    wheelAt(game, 1500, false, 100, downThirdY());           // う
    wheelAt(game, 1600, false, 100, downThirdY());           // the game's page is next: closed
    game.clickAt(2000);
    game.run("", ARROWS + "あ\\い\\う\\\nresettimer\nえ@\ngettimer %0\nmov %1, 1\n");
    EXPECT_EQ(game.number(1), 1);
    EXPECT_GT(game.number(0), 1600);  // the click wait went on after the log closed

    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 6u);
    // The pointer is at (0, 0) until the first click, inside the up button's
    // third: the up arrow there is drawn hovered.
    expectLogPage(shots[0], "う", Arrow::On, Arrow::None, "う, the newest kept page");
    expectLogPage(shots[1], "い", Arrow::On, Arrow::Off, "い");
    expectLogPage(shots[2], "あ", Arrow::None, Arrow::Off, "あ, the oldest");
    expectLogPage(shots[3], "あ", Arrow::None, Arrow::Off, "the wheel up at the oldest page");
    expectLogPage(shots[4], "い", Arrow::Off, Arrow::On, "い again, the pointer on the down button");
    expectLogPage(shots[5], "う", Arrow::Off, Arrow::None, "う again");

    // The game's page comes back in its own colour.
    const auto waits = watch.shotsOf(CLICK_WAIT);  // three page waits, the click wait twice
    ASSERT_EQ(waits.size(), 5u);
    ExpectedScreen page;
    page.text("え", 21, 16, 26, WHITE);
    expectScreen(waits[4], page, "the game's page after the log");
}

TEST(LogDisplay, OpenedAndClosedInEveryWay) {
    struct Case {
        const char* name;
        std::string script;  // shows い, the page before the current one, in the log
        bool open_with_key;  // 'h' instead of the wheel
        int close;           // mouse button, or 0 for Escape
    };
    const Case cases[] = {
        {"wheel, right click", "あ\\い\\う@\n", false, SDL_BUTTON_RIGHT},
        {"h, Escape", "あ\\い\\う@\n", true, 0},
        {"systemcall, right click", "あ\\い\\\nsystemcall lookback\n", false, SDL_BUTTON_RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        MenuWatch watch(game);
        const bool by_script = c.script.find("systemcall") != std::string::npos;
        game.clickAt(100);
        game.clickAt(200);
        if (!by_script) {
            if (c.open_with_key) game.keyAt(1000, SDLK_h);
            else wheelAt(game, 1000, true);
        }
        if (c.close) game.clickAt(2000, c.close);
        else game.keyAt(2000, SDLK_ESCAPE);
        if (!by_script) game.clickAt(3000);
        game.run("", c.script + "mov %0, 1\n");
        EXPECT_EQ(game.number(0), 1);
        const auto shots = watch.shotsOf(BUTTON_WAIT);
        ASSERT_EQ(shots.size(), 1u);
        // Without arrow pictures the log shows only the page.
        expectLogPage(shots[0], "い", Arrow::None, Arrow::None, "the log at い");
        EXPECT_FALSE(game.engine().systemMenuShown());
    }
}

TEST(LogDisplay, SixteenKeptPagesStopTheWayBackAtTheOldest) {
    // 20 pages of one character each, then the game's page: the ring of 17
    // keeps the last 16 before it, from the fifth page (お) on.
    const std::string kana = "あいうえおかきくけこさしすせそたちつてと";
    std::string script;
    VirtualGame game;
    MenuWatch watch(game);
    for (size_t i = 0; i < kana.size(); i += 3) {
        script += kana.substr(i, 3) + "\\";
        // Far enough apart that no click falls into the delay of a character.
        game.clickAt(uint32_t(500 + 500 * (i / 3)));
    }
    script += "な@\nmov %0, 1\n";
    for (uint32_t k = 0; k < 20; k++) wheelAt(game, 20000 + 100 * k, true);
    game.clickAt(23000, SDL_BUTTON_RIGHT);
    game.clickAt(24000);
    game.run("", script);
    EXPECT_EQ(game.number(0), 1);
    // The first notch opens the log, each further one moves a page back.
    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 20u);
    expectLogPage(shots[0], "と", Arrow::None, Arrow::None, "the newest kept page");
    expectLogPage(shots[15], "お", Arrow::None, Arrow::None, "the oldest kept page");
    expectLogPage(shots[19], "お", Arrow::None, Arrow::None, "still the oldest after 19 more steps");
}

TEST(LogDisplay, LogSpritesServeAsTheButtonsAndAreHiddenAfterwards) {
    VirtualGame game;
    MenuWatch watch(game);
    // Two cells of 32 x 32 script pixels: red normally, green under the pointer.
    game.session.game.writeFile("sp.bmp", halvesBmp(64, 32, Rgb{255, 0, 0}, Rgb{0, 255, 0}));
    for (uint32_t t : {100u, 200u, 300u}) game.clickAt(t);
    wheelAt(game, 1000, true);  // う: older pages only
    wheelAt(game, 1100, true);  // い: both ways
    game.clickAt(2000, SDL_BUTTON_RIGHT);
    game.clickAt(3000);
    game.run("lookbacksp 10, 11\n", "lsp 10, \":c/2,0,3;sp.bmp\", 560, 0\nlsp 11, \":c/2,0,3;sp.bmp\", 560, 400\n"
                                    "あ\\い\\う\\\nえ@\nmov %0, 1\n");
    EXPECT_EQ(game.number(0), 1);
    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 2u);
    // Inside the sprites at (560, 0) and (560, 400): device (371, 0) and (371, 265).
    const auto at = [](const Shot* s, int x, int y) { return s->pixels[size_t(y) * DEVICE_W + size_t(x)]; };
    // The sprites lie under the text window, shaded by its colour.
    const auto shaded = [](Rgb c) {
        ExpectedScreen e;
        e.fill(c);
        e.shade(Rgb{153, 153, 153});
        return e.surface.row(0)[0];
    };
    const uint16_t RED = shaded(Rgb{255, 0, 0}), GREEN = shaded(Rgb{0, 255, 0}), BLACK = 0;
    // The pointer at (0, 0) lies in the up button's third of the window.
    EXPECT_EQ(at(shots[0], 380, 10), GREEN);
    EXPECT_EQ(at(shots[0], 380, 275), BLACK) << "no newer page: the down sprite is hidden";
    EXPECT_EQ(at(shots[1], 380, 10), GREEN);
    EXPECT_EQ(at(shots[1], 380, 275), RED);
    const GraphicsState& g = game.engine().graphicsState();
    EXPECT_FALSE(g.sprites[10].shown);
    EXPECT_FALSE(g.sprites[11].shown);
}

TEST(LogDisplay, ARubyPageIsReplayedWithItsRubyInTheLogColour) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(100);
    wheelAt(game, 1000, true);
    game.clickAt(2000, SDL_BUTTON_RIGHT);
    game.clickAt(3000);
    game.run("rubyon\n", "(漢字/かんじ)\\あ@\n");
    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 1u);
    // Base 漢字 two pixels down for the ruby room, かんじ of size 13 above it
    // (as the window shows the page when it is written).
    ExpectedScreen page;
    page.glyph(0x6F22, 21, 18, 26, YELLOW);
    page.glyph(0x5B57, 47, 18, 26, YELLOW);
    page.glyph(0x304B, 23, 5, 13, YELLOW);
    page.glyph(0x3093, 40, 5, 13, YELLOW);
    page.glyph(0x3058, 57, 5, 13, YELLOW);
    expectScreen(shots[0], page, "the ruby page in the log");
}

}  // namespace
