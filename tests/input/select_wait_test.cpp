// Selections and button waits ended by injected pointer input on the virtual
// clock. They need the event loop's virtual game; without it this file has
// no tests.
#if __has_include("tests/input/virtual_game.h")
#include "tests/input/virtual_game.h"

#include <gtest/gtest.h>

namespace {

using korvane_test::VirtualGame;

// Script coordinates (640 x 480) to device pixels.
int dev(int v) { return v * 424 / 640; }

// The choices start at the sentence font's top-left (21, 16), one line of
// 28 pixels each: a point inside choice line k (from 0).
int lineY(int k) { return dev(16 + 28 * k) + 4; }
const int CHOICE_X = dev(21) + 4;

void clickAt(VirtualGame& game, uint32_t t, int x, int y) {
    game.at(t, makeMotionEvent(x, y));
    game.clickAt(t + 5, SDL_BUTTON_LEFT, x, y);
}

TEST(SelectWaits, ChoosingTheLastChoiceJumpsToItsLabelPastTheEmptyOne) {
    VirtualGame game;
    clickAt(game, 10, 2, 2);                        // outside the choices: no choice yet
    clickAt(game, 20, CHOICE_X, lineY(1));          // "No" is the second line, button 3
    game.run("", "select \"Yes\", *a, \"\", *b, \"No\", *c\nmov %0, 1\nend\n*a\nmov %0, 2\nend\n*b\nend\n*c\nmov %0, 3\n");
    EXPECT_EQ(game.number(0), 3);
    EXPECT_EQ(game.engine().buttonState().button_list.count(), 0);
    EXPECT_TRUE(game.engine().buttonState().choice_list.empty());
}

TEST(SelectWaits, SelnumStoresTheIndexAndGoesOnAfterItsContinuedArguments) {
    VirtualGame game;
    clickAt(game, 10, CHOICE_X, lineY(1));
    game.run("", "selnum %0, \"A\",\n \"B\"\nmov %1, 7\n");
    EXPECT_EQ(game.number(0), 1);
    EXPECT_EQ(game.number(1), 7);
}

TEST(SelectWaits, SelgosubReturnsAfterTheSelection) {
    VirtualGame game;
    clickAt(game, 10, CHOICE_X, lineY(0));
    game.run("", "selgosub \"A\", *sub, \"B\", *other\nmov %1, %0 + 10\nend\n*sub\nmov %0, 5\nreturn\n*other\nend\n");
    EXPECT_EQ(game.number(1), 15);
}

TEST(SelectWaits, RightClickDoesNotChooseAndTheSelectionGoesOnWaiting) {
    VirtualGame game;
    game.clickAt(10, SDL_BUTTON_RIGHT, CHOICE_X, lineY(0));
    clickAt(game, 20, CHOICE_X, lineY(0));
    game.run("", "selnum %0, \"A\", \"B\"\n");
    EXPECT_EQ(game.number(0), 0);
}

TEST(ButtonWaitResults, ClickOnASpriteButtonReportsItsNumberAndBtnwaitDeletesTheButtons) {
    VirtualGame game;
    clickAt(game, 10, 2, 2);
    clickAt(game, 20, 110, 58);
    // A two-cell text sprite at (106, 53) in device pixels, 26 x 13 or more.
    game.run("", "lsp 5, \":s/20,20,0;#FF0000#00FF00AB\", 160, 80\n"
                 "spbtn 5, 7\nbtnwait2 %0\nbtnwait %1\ngetbtntimer %2\nmov %3, 1\n");
    EXPECT_EQ(game.number(0), 0);  // outside every button: 0, the buttons stay
    EXPECT_EQ(game.number(1), 7);
    EXPECT_EQ(game.engine().buttonState().button_list.count(), 0);
    EXPECT_EQ(game.number(3), 1);
}

TEST(ButtonWaitResults, TimeLimitGivesMinusTwoOnceAndTheNextWaitHasNone) {
    VirtualGame game;
    clickAt(game, 5000, 2, 2);
    game.run("", "btntime 2000\nbtnwait2 %0\ngetbtntimer %1\nbtnwait2 %2\n");
    EXPECT_EQ(game.number(0), -2);
    EXPECT_EQ(game.number(1), 2000);
    EXPECT_EQ(game.number(2), 0);  // the click at 5000, not a second limit
}

}  // namespace
#endif
