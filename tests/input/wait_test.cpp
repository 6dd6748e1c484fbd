// Waits and timers on the virtual clock: what ends a wait, and the time the
// game reads afterwards.
#include <gtest/gtest.h>

#include "tests/input/virtual_game.h"

using korvane_test::VirtualGame;

namespace {

// One row of the table below. The reading in %0 is compared for equality, not within a range: a
// click at 300 inside a wait of 1000 must read exactly 300.
struct EndCase {
    const char* name;
    const char* command;  // waits, then the time is read into %0
    std::function<void(VirtualGame&)> input;
    int32_t time;  // %0 afterwards
};

}  // namespace

TEST(Waiting, WhatEndsEachWaitAndWhen) {
    const std::vector<EndCase> cases = {
        {"wait runs its time", "wait 1000", [](VirtualGame&) {}, 1000},
        {"wait ends early on a left click", "wait 1000", [](VirtualGame& g) { g.clickAt(300); }, 300},
        {"wait does not end on Return", "wait 1000", [](VirtualGame& g) { g.keyAt(300, SDLK_RETURN); }, 1000},
        {"wait does not end on Space", "wait 1000", [](VirtualGame& g) { g.keyAt(300, SDLK_SPACE); }, 1000},
        {"wait does not end on a right click", "wait 1000",
         [](VirtualGame& g) { g.clickAt(300, SDL_BUTTON_RIGHT); }, 1000},
        {"wait does not end on the wheel", "wait 1000",
         [](VirtualGame& g) { g.clickAt(300, SDL_BUTTON_WHEELDOWN); }, 1000},
        {"a left press alone does not end a wait", "wait 1000",
         [](VirtualGame& g) { g.at(300, makeMouseButtonEvent(true, SDL_BUTTON_LEFT, 0, 0)); }, 1000},
        {"wait of a negative time waits no time", "wait -5", [](VirtualGame&) {}, 0},
        {"wait of a huge time ends on a click", "wait 2000000000", [](VirtualGame& g) { g.clickAt(10); }, 10},
        {"wait 0 takes only what is queued", "wait 0", [](VirtualGame& g) { g.clickAt(50); }, 0},
        {"delay ends on Return", "delay 1000", [](VirtualGame& g) { g.keyAt(200, SDLK_RETURN); }, 200},
        {"delay ends on keypad Enter", "delay 1000", [](VirtualGame& g) { g.keyAt(200, SDLK_KP_ENTER); }, 200},
        {"delay ends on a left click", "delay 1000", [](VirtualGame& g) { g.clickAt(250); }, 250},
        {"delay runs its time", "delay 700", [](VirtualGame& g) { g.keyAt(900, SDLK_RETURN); }, 700},
        {"click waits for Space", "click", [](VirtualGame& g) { g.keyAt(5000, SDLK_SPACE); }, 5000},
        {"click ignores other keys and the right button", "click",
         [](VirtualGame& g) {
             // Neither x at 100 nor the right click at 200 may end the wait; the reading would
             // then be 100 or 200 instead of 300.
             g.keyAt(100, SDLK_x);
             g.clickAt(200, SDL_BUTTON_RIGHT);
             g.clickAt(300);
         },
         300},
        {"keypad 1 is the hardware Return", "click", [](VirtualGame& g) { g.keyAt(40, SDLK_KP1); }, 40},
        {"keypad 2 is the hardware Space", "click", [](VirtualGame& g) { g.keyAt(40, SDLK_KP2); }, 40},
        {"Right is the hardware Return", "click", [](VirtualGame& g) { g.keyAt(40, SDLK_RIGHT); }, 40},
        {"a Ctrl press ends any wait at once", "wait 1000",
         [](VirtualGame& g) { g.at(120, makeKeyEvent(true, SDLK_RCTRL)); }, 120},
        {"Left is the hardware left Ctrl", "wait 1000",
         [](VirtualGame& g) { g.at(80, makeKeyEvent(true, SDLK_LEFT)); }, 80},
        {"lrclick ends on the right button", "lrclick",
         [](VirtualGame& g) { g.clickAt(60, SDL_BUTTON_RIGHT); }, 60},
        {"with autoclick Return no longer ends a click", "autoclick 500:click",
         [](VirtualGame& g) {
             // Return at 100 ends a plain click but must not end this one. The left click comes
             // before 500, so a reading of 400 can only be its doing.
             g.keyAt(100, SDLK_RETURN);
             g.clickAt(400);
         },
         400},
        {"a joystick never ends a wait, and its Right is not Return", "click",
         [](VirtualGame& g) {
             // Both axes go far out, and axis 1 to -32768, whose negation does not fit in 16 bits.
             // Had one of these ended the wait, the reading would lie between 100 and 250.
             g.at(100, makeJoyAxisEvent(0, 30000));
             g.at(150, makeJoyAxisEvent(0, 0));
             g.at(200, makeJoyAxisEvent(1, -32768));
             g.at(250, makeJoyAxisEvent(7, 12345));  // an axis the loop does not know
             g.keyAt(600, SDLK_RETURN);
         },
         600},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        // The events must be queued before run(), which hands the list to the clock while the
        // engine starts up; later additions would not reach it.
        c.input(game);
        game.run("", std::string(c.command) + "\ngettimer %0\n");
        EXPECT_EQ(game.status(), 0);
        EXPECT_EQ(game.number(0), c.time);
        // A starved wait ends the game with status 0 and leaves %0 at 0, just what the rows
        // expecting 0 ask for. This check shows that their script got past the wait.
        EXPECT_FALSE(game.engine().engineClock().starved());
    }
}

// waittimer counts from the last resettimer, not from the call: with 300 ms gone, waittimer 1000
// waits 700 more. A target already passed leaves the timer at 1000. The second reset then starts
// the count for the last 40.
TEST(Waiting, TimerReadsAreExactOnTheVirtualClock) {
    VirtualGame game;
    game.run("",
             "gettimer %0\n"
             "wait 250\nresettimer\nwait 300\ngettimer %1\n"
             "waittimer 1000\ngettimer %2\n"
             "waittimer 500\ngettimer %3\n"  // already past: no wait
             "resettimer\nwaittimer 40\ngettimer %4\n");
    EXPECT_EQ(game.number(0), 0);  // the timer starts with the engine
    EXPECT_EQ(game.number(1), 300);
    EXPECT_EQ(game.number(2), 1000);
    EXPECT_EQ(game.number(3), 1000);
    EXPECT_EQ(game.number(4), 40);
    // resettimer leaves the clock itself alone: 250 ms before the first reset, 1000 up to the
    // second and 40 after it make 1290.
    EXPECT_EQ(game.engine().nowTicks(), 250u + 1000 + 40);
}

// A right click gives 0 and button -1; a left click and Return both give 1 and button 0, so a
// script cannot tell those two apart by these values.
TEST(Waiting, LrclickTellsTheRightClickApart) {
    struct {
        std::function<void(VirtualGame&)> input;
        int32_t getret;
        int button;
    } cases[] = {
        {[](VirtualGame& g) { g.clickAt(10, SDL_BUTTON_RIGHT); }, 0, -1},
        {[](VirtualGame& g) { g.clickAt(10); }, 1, 0},
        {[](VirtualGame& g) { g.keyAt(10, SDLK_RETURN); }, 1, 0},
    };
    for (auto& c : cases) {
        VirtualGame game;
        c.input(game);
        game.run("", "lrclick\n");
        EXPECT_EQ(game.engine().getretInt(), c.getret);
        EXPECT_EQ(game.engine().currentButton(), c.button);
    }
}

TEST(Waiting, AWaitWithNoWayToEndIsStarvedAndEndsTheGame) {
    VirtualGame game;
    game.run("", "click\nmov %0, 1\n");
    EXPECT_TRUE(game.engine().engineClock().starved());
    // The status is that of an ordinary end, so only starved() and the untouched %0 show that the
    // game stopped inside click.
    EXPECT_EQ(game.status(), 0);
    EXPECT_EQ(game.number(0), 0);
}

TEST(Waiting, ClosingTheWindowEndsTheGameAndSavesWhatEndSaves) {
    VirtualGame game;
    game.at(500, makeQuitEvent());
    game.run("globalon\n", "mov %200, 7\nclick\nmov %0, 1\n");
    EXPECT_EQ(game.status(), 0);
    EXPECT_EQ(game.number(0), 0);  // nothing after the wait ran
    // The quit event at 500 ended the wait, not a lack of further input.
    EXPECT_FALSE(game.engine().engineClock().starved());
    ASSERT_TRUE(game.session.game.exists("gloval.sav"));
    EXPECT_NE(game.session.game.readFile("gloval.sav").find(korvane_test::int32le(7)), std::string::npos);
    EXPECT_TRUE(game.session.game.exists("envdata"));
}

TEST(Waiting, AMillionQueuedMotionsAreOneAndTheWaitGoesOn) {
    VirtualGame game;
    for (int i = 0; i < 1000000; i++) game.at(0, makeMotionEvent(i % 400, i % 300));
    // Queued last at the same time 0, so every motion comes before it: when click ends, the
    // pointer must be at the final motion, (399, 99) in device pixels.
    game.keyAt(0, SDLK_RETURN);
    game.run("", "click\ngetmousepos %0, %1\ngettimer %2\n");
    const DeviceGeometry& g = game.engine().deviceGeometry();
    EXPECT_EQ(game.number(0), g.toScript(999999 % 400));
    EXPECT_EQ(game.number(1), g.toScript(999999 % 300));
    EXPECT_EQ(game.number(2), 0);
    EXPECT_EQ(game.engine().engineClock().pendingEvents(), 0u);
}

TEST(Pointer, MovesInScriptPixelsAndStaysOnTheScreen) {
    VirtualGame game;
    game.run("",
             "movemousecursor 80, 160\nwait 1\ngetmousepos %0, %1\n"
             "movemousecursor 5000, -300\nwait 1\ngetmousepos %2, %3\n");
    const DeviceGeometry& g = game.engine().deviceGeometry();
    // 80 becomes 80 * 424 / 640 = 53 device pixels and 53 becomes 80 again, with nothing lost to
    // rounding. Otherwise the readings could not be compared with the numbers the script passed.
    ASSERT_EQ(g.toScript(g.toDevice(80)), 80);  // 640 x 480 on 424 x 318: 80 and 160 map both ways
    EXPECT_EQ(game.number(0), 80);
    EXPECT_EQ(game.number(1), 160);
    EXPECT_EQ(game.number(2), g.toScript(g.device_width - 1));
    EXPECT_EQ(game.number(3), 0);
}

TEST(Waiting, APresentedFrameMovesTheVirtualTimeOncePerWait) {
    VirtualGame game;
    game.start();
    KorvaneLabel& e = game.engine();
    const uint32_t t0 = e.nowTicks();
    GraphicsState& g = e.graphicsState();
    g.update_display(ClipRect{0, 0, 10, 10});
    g.update_display(ClipRect{10, 10, 10, 10});  // the same frame
    EXPECT_EQ(e.nowTicks(), t0 + DEFAULT_FRAME_MS);
    // This release ends waitOnce at once, so none of its 1000 ms is added and the final sum holds
    // frame time alone.
    e.engineClock().inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 0, 0));
    game.call([&] {
        e.setEventMode(ANIMATE);
        e.waitOnce(1000);
    });
    // A wait lies between this update and the earlier two, so it counts as a new frame and adds a
    // second DEFAULT_FRAME_MS.
    g.update_display(ClipRect{0, 0, 10, 10});
    EXPECT_EQ(e.nowTicks(), t0 + 2 * DEFAULT_FRAME_MS);
}
