// Edit mode: the keys, the states and the captions they show, and the
// arithmetic of the number being typed.
#include <gtest/gtest.h>

#include "tests/input/virtual_game.h"

using korvane_test::VirtualGame;

namespace {

std::string windowCaption() {
    // SDL keeps ownership of both strings, so they are copied and not freed. Null stands for no
    // title and becomes an empty string.
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    return title ? title : "";
}

const std::string MENU = "[EDIT MODE]  MP3 vol (m)  SE vol (s)  Voice vol (v)  Numeric variable (n)";

}  // namespace

TEST(EditMode, KeysWalkTheStatesAndTheCaptionFollows) {
    VirtualGame game;
    game.configure = [](KorvaneLabel& e) { e.edit_enabled = true; };
    // The script sets the game's caption and gives %12 the value 7 before any key is pressed; the
    // steps below build on both.
    game.start("", "caption \"My Game\"\nmov %12, 7\n");
    KorvaneLabel& e = game.engine();
    // One key release and the caption expected right after it. The steps form a single session, so
    // their order matters: each starts from the state and number the one before it left.
    struct Step {
        SDLKey key;
        std::string caption;
    } steps[] = {
        {SDLK_z, MENU},
        {SDLK_n, "[EDIT MODE]  Variable Index?  %0"},
        {SDLK_1, "[EDIT MODE]  Variable Index?  %1"},
        {SDLK_2, "[EDIT MODE]  Variable Index?  %12"},
        {SDLK_RETURN, "[EDIT MODE]  Current %12=7  New value? 7"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current %12=7  New value? 0"},
        {SDLK_MINUS, "[EDIT MODE]  Current %12=7  New value? -0"},
        {SDLK_KP5, "[EDIT MODE]  Current %12=7  New value? -5"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current %12=7  New value? -0"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current %12=7  New value? 0"},  // the sign goes last
        {SDLK_MINUS, "[EDIT MODE]  Current %12=7  New value? -0"},
        {SDLK_4, "[EDIT MODE]  Current %12=7  New value? -4"},
        {SDLK_2, "[EDIT MODE]  Current %12=7  New value? -42"},
        {SDLK_KP_ENTER, MENU},
        {SDLK_m, "[EDIT MODE]  Current MP3 Volume=100  New value? 100"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current MP3 Volume=100  New value? 10"},
        {SDLK_RETURN, MENU},
        {SDLK_s, "[EDIT MODE]  Current Sound effect Volume=100  New value? 100"},
        {SDLK_ESCAPE, MENU},  // back to the menu, nothing set
        {SDLK_v, "[EDIT MODE]  Current Voice Volume=100  New value? 100"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current Voice Volume=100  New value? 10"},
        {SDLK_BACKSPACE, "[EDIT MODE]  Current Voice Volume=100  New value? 1"},
        {SDLK_5, "[EDIT MODE]  Current Voice Volume=100  New value? 15"},
        {SDLK_RETURN, MENU},
        {SDLK_ESCAPE, "My Game"},  // edit mode ends; the game's caption returns
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(SDL_GetKeyName(s.key));
        // The key is passed straight to handleKey, bypassing the event queue, so virtual time does
        // not move between steps.
        game.call([&] { e.handleKey(makeKeyEvent(false, s.key)); });
        EXPECT_EQ(windowCaption(), s.caption);
    }
    EXPECT_FALSE(e.editMode().on());
    // Return and Enter store the number, Escape drops it: %12 took -42 and the effect level kept
    // 100. The voice level went 100, 10, 1 by two Backspaces and then 15 by the digit.
    EXPECT_EQ(game.number(12), -42);
    EXPECT_EQ(e.environmentData().music_level, 10);
    EXPECT_EQ(e.environmentData().effect_level, 100);
    EXPECT_EQ(e.environmentData().voice_level, 15);
    EXPECT_EQ(e.nowTicks(), 100u);  // "Korvane" was shown for 100 ms
}

TEST(EditMode, OnlyWithTheSettingAndItTakesKeysAndMouseButtons) {
    for (bool enabled : {false, true}) {
        VirtualGame game;
        game.configure = [enabled](KorvaneLabel& e) { e.edit_enabled = enabled; };
        // With the setting on, 'z' opens edit mode, which swallows the click at 20; Escape at 40
        // leaves by 140, so the click at 300 is the first to reach the script. With it off, 'z'
        // does nothing and the click at 20 ends the wait.
        game.keyAt(10, SDLK_z);
        game.clickAt(20);                  // ignored in edit mode
        game.keyAt(30, SDLK_RETURN);       // edit mode's: the menu has nothing to set
        game.keyAt(40, SDLK_ESCAPE);       // leaves edit mode (100 ms of "Korvane")
        game.clickAt(300);
        game.run("", "click\ngettimer %0\n");
        // %0 holds the time at which the click command ended, which tells which click got through.
        EXPECT_EQ(game.number(0), enabled ? 300 : 20) << enabled;
    }
}

TEST(EditModeNumber, DigitsSignAndLimits) {
    EditMode m;
    m.enter();
    EXPECT_EQ(m.state, EDIT_MENU);
    // The smallest int is written as a subtraction because the literal 2147483648 does not fit an
    // int. It has no positive counterpart in int, so value() has to yield it without overflow.
    m.startWith(EDIT_VARIABLE_VALUE, -2147483647 - 1);
    EXPECT_EQ(m.sign, -1);
    EXPECT_EQ(m.value(), -2147483647 - 1);
    m.typeDigit(9);  // would leave the int range: dropped
    EXPECT_EQ(m.value(), -2147483647 - 1);
    m.startWith(EDIT_VARIABLE_VALUE, 0);
    m.typeMinus();
    // The first ten digits reach 2147483647; the eleventh would go beyond the range and is
    // dropped, not wrapped.
    for (int d : {2, 1, 4, 7, 4, 8, 3, 6, 4, 7, 9}) m.typeDigit(d);
    EXPECT_EQ(m.value(), -2147483647);
    // Starting from 3 counts as having a digit already, unlike starting from 0, where the minus
    // above was taken.
    m.startWith(EDIT_VARIABLE_VALUE, 3);
    m.typeMinus();  // only before the first digit
    EXPECT_EQ(m.value(), 3);
    m.startWith(EDIT_VARIABLE_NUMBER, 0);
    m.typeMinus();  // only for a value
    EXPECT_EQ(m.sign, 1);
    for (int i = 0; i < 12; i++) m.typeDigit(9);
    // Nine nines fit. A tenth would make 9999999999, above 2147483647, so it and the two after it
    // are dropped.
    EXPECT_EQ(m.value(), 999999999);
}
