// A button wait that takes the text window away does so on the screen at
// once, not patch by patch as hovers refresh parts of it.
#include <gtest/gtest.h>

#include "graphics/pixel.h"
#include "tests/input/virtual_game.h"

using namespace korvane_test;

TEST(ButtonWindow, BtnwaitShowsTheSceneWithoutTheTextWindowAtOnce) {
    VirtualGame game;
    std::vector<uint16_t> at_wait;
    game.configure = [&](KorvaneLabel& e) {
        EngineClock& clock = e.engineClock();
        // At each wait for input: the screen as it is, then a click.
        clock.setStarvedHook([&e, &clock, &at_wait] {
            const Surface16& screen = e.graphicsState().screen;
            at_wait.push_back(screen.row(100)[200]);
            clock.inject(makeMouseButtonEvent(true, SDL_BUTTON_LEFT, 0, 0));
            clock.inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 0, 0));
            return true;
        });
    };
    // A click while the characters still come shows the rest of the line at once.
    game.at(40, makeMouseButtonEvent(true, SDL_BUTTON_LEFT, 0, 0));
    game.at(40, makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 0, 0));
    game.run("", "bg white,1\nあいうえおかきくけこさしすせそ@\nbtnwait %0\n");
    ASSERT_EQ(at_wait.size(), 2u);
    const uint16_t white = rgbTo565(255, 255, 255);
    EXPECT_NE(at_wait[0], white) << "the text window shades the scene at the click wait";
    EXPECT_EQ(at_wait[1], white) << "the button wait shows the scene without the window";
}
