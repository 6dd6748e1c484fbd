// Keys and mouse buttons in each kind of wait, the skip and automatic modes,
// the one-shot key flags, traps, and the input commands.
#include <gtest/gtest.h>

#include "tests/input/virtual_game.h"

using korvane_test::VirtualGame;

namespace {

// MENU_ALLOWED is what sets this wait apart from CHARACTER_WAIT: with it Escape, the right button
// and the wheel can ask for a system menu.
constexpr int CLICK_WAIT = MENU_ALLOWED | ANIMATE | CLICK_ENDS;  // '@' and '\' of the text
constexpr int CHARACTER_WAIT = ANIMATE | CLICK_ENDS;
constexpr int BUTTON_WAIT_MODE = BUTTON_WAIT | ANIMATE;  // btnwait

// Most keys act when let go, so the cases inject releases; Ctrl and Shift are tracked by presses
// as well.
SDL_Event release(SDLKey key) { return makeKeyEvent(false, key); }
SDL_Event mouseUp(int button) { return makeMouseButtonEvent(false, button, 5, 6); }

// One row of the table: script lines for the define block, the event mode, the queued input and
// the outcome. With ends false, button and request are not compared and their zeros are
// placeholders.
struct HandlerCase {
    const char* name;
    const char* define;
    int mode;
    std::vector<SDL_Event> input;
    bool ends;
    int button;   // current_button when it ends
    int request;  // system_menu_request
    std::function<void(KorvaneLabel&)> setup = nullptr;
    // -1 sets no time limit, so a wait that no input ends runs out of events; a value of 0 or more
    // would end it by time instead.
    int timeout = -1;
};

// One wait (without the system menu) in the mode, with the input queued; a
// wait that does not end starves and ends the game.
void runHandlerCase(const HandlerCase& c) {
    SCOPED_TRACE(c.name);
    VirtualGame game;
    // Has to be set before start, which runs the setup on the engine.
    game.configure = c.setup;
    game.start(c.define);
    KorvaneLabel& e = game.engine();
    // Queued before the wait begins, so the wait finds the input at time 0.
    for (const SDL_Event& ev : c.input) e.engineClock().inject(ev);
    // Empty when the call came back, and holding a value when the game ended inside it. That is
    // how a wait that starves is told from one that ends.
    const std::optional<int> stopped = game.call([&] {
        e.setEventMode(c.mode);
        e.waitOnce(c.timeout);
    });
    EXPECT_EQ(!stopped.has_value(), c.ends);
    // The game has ended in this case, so the button and the request say nothing about the wait.
    if (!c.ends) return;
    EXPECT_EQ(e.currentButton(), c.button);
    EXPECT_EQ(e.systemMenuRequest(), c.request);
}

// With this line in the define block, Escape and the right button request 7, the right-click menu,
// in place of 6, the window erase.
const char* const RMENU = "rmenu \"save\",save\n";

}  // namespace

TEST(KeysAndButtons, ResultsAndMenuRequestsInEachKindOfWait) {
    // Changes a setting of the engine rather than the script. Without it, wheel down and 'l' leave
    // a click wait running.
    auto wheelDownAdvances = [](KorvaneLabel& e) { e.wheel_down_advances = true; };
    // The cases come in pairs that differ in one thing, such as a define line, the mode or the
    // channel, so a failure points at that one. A timeout gives -2 in a plain wait, -5 after
    // usewheel and 0 after autoclick. In the last case 'a' turns automatic mode on, the first
    // Return merely stops it, and the second ends the wait.
    const std::vector<HandlerCase> cases = {
        {"Escape in a click wait asks for the window erase", "", CLICK_WAIT, {release(SDLK_ESCAPE)}, true, -1, 6},
        {"Escape in a click wait opens the right-click menu", RMENU, CLICK_WAIT, {release(SDLK_ESCAPE)}, true, -1, 7},
        {"Escape with useescspc", "useescspc\n", CLICK_WAIT, {release(SDLK_ESCAPE)}, true, -10, 0},
        {"Escape in a button wait", "", BUTTON_WAIT_MODE, {release(SDLK_ESCAPE)}, true, -1, 0},
        {"Escape in a plain wait does nothing", "", ANIMATE, {release(SDLK_ESCAPE)}, false, 0, 0},
        {"right click in a click wait", "", CLICK_WAIT, {mouseUp(SDL_BUTTON_RIGHT)}, true, -1, 6},
        {"right click in a click wait with a menu", RMENU, CLICK_WAIT, {mouseUp(SDL_BUTTON_RIGHT)}, true, -1, 7},
        {"right click in a button wait opens nothing", RMENU, BUTTON_WAIT_MODE, {mouseUp(SDL_BUTTON_RIGHT)}, true,
         -1, 0},
        {"right click in a character wait does nothing", "", CHARACTER_WAIT, {mouseUp(SDL_BUTTON_RIGHT)}, false, 0,
         0},
        {"wheel up in a click wait opens the history", "", CLICK_WAIT, {mouseUp(SDL_BUTTON_WHEELUP)}, true, -2, 5},
        {"'h' in a click wait opens the history", "", CLICK_WAIT, {release(SDLK_h)}, true, -2, 5},
        {"wheel down in a click wait", "", CLICK_WAIT, {mouseUp(SDL_BUTTON_WHEELDOWN)}, false, 0, 0},
        {"wheel down advances when asked to", "", CLICK_WAIT, {mouseUp(SDL_BUTTON_WHEELDOWN)}, true, 0, 0,
         wheelDownAdvances},
        {"'l' advances as the wheel does", "", CLICK_WAIT, {release(SDLK_l)}, true, 0, 0, wheelDownAdvances},
        {"wheel up in a button wait with usewheel", "usewheel\n", BUTTON_WAIT_MODE, {mouseUp(SDL_BUTTON_WHEELUP)},
         true, -2, 0},
        {"wheel down in a button wait with usewheel", "usewheel\n", BUTTON_WAIT_MODE,
         {mouseUp(SDL_BUTTON_WHEELDOWN)}, true, -3, 0},
        {"'l' in a button wait with usewheel", "usewheel\n", BUTTON_WAIT_MODE, {release(SDLK_l)}, true, -3, 0},
        {"the wheel in a button wait without usewheel", "", BUTTON_WAIT_MODE,
         {mouseUp(SDL_BUTTON_WHEELUP), mouseUp(SDL_BUTTON_WHEELDOWN)}, false, 0, 0},
        {"Return in a button wait reports the button under the pointer", "", BUTTON_WAIT_MODE,
         {release(SDLK_RETURN)}, true, 0, 0},
        {"Space in a button wait with useescspc", "useescspc\n", BUTTON_WAIT_MODE, {release(SDLK_SPACE)}, true, -11,
         0},
        {"Space in a button wait", "", BUTTON_WAIT_MODE, {release(SDLK_SPACE)}, true, 0, 0},
        {"'k' with no buttons moves nothing", "", BUTTON_WAIT_MODE, {release(SDLK_k), release(SDLK_j)}, false, 0, 0},
        {"Return in a plain wait", "", ANIMATE, {release(SDLK_RETURN)}, false, 0, 0},
        {"a left click ends a button wait with no button under it", "", BUTTON_WAIT_MODE,
         {mouseUp(SDL_BUTTON_LEFT)}, true, 0, 0},
        {"a wait that runs out", "", ANIMATE, {}, true, -2, 0, nullptr, 100},
        {"a wait that runs out with usewheel", "usewheel\n", BUTTON_WAIT_MODE, {}, true, -5, 0, nullptr, 100},
        {"a wait that runs out with autoclick", "autoclick 500\n", ANIMATE, {}, true, 0, 0, nullptr, 100},
        {"the voice ends a voice wait", "", CLICK_WAIT | VOICE_WAIT, {makeUserEvent(CHANNEL_END_EVENT, 0)}, true, -2,
         0},
        {"another channel does not", "", CLICK_WAIT | VOICE_WAIT, {makeUserEvent(CHANNEL_END_EVENT, 4)}, false, 0, 0},
        {"the voice without a voice wait", "", CLICK_WAIT, {makeUserEvent(CHANNEL_END_EVENT, 0)}, false, 0, 0},
        {"a voice wait's time runs out when no voice plays", "", CLICK_WAIT | VOICE_WAIT, {}, true, -2, 0, nullptr,
         50},
        {"sound and animation events never end a wait", "", CLICK_WAIT,
         {makeUserEvent(MUSIC_END_EVENT), makeUserEvent(CD_TRACK_END_EVENT), makeUserEvent(ANIMATION_EVENT),
          makeUserEvent(WAIT_TIMER_EVENT)},
         false, 0, 0},
        {"any key first only stops automatic mode", "mode_ext\n", CHARACTER_WAIT,
         {release(SDLK_a), release(SDLK_RETURN), release(SDLK_RETURN)}, true, 0, 0},
    };
    for (const HandlerCase& c : cases) runHandlerCase(c);
}

TEST(KeysAndButtons, OneShotKeysGiveTheirResultsOnce) {
    struct FlagCase {
        const char* command;
        SDLKey key;
        int result;
    } cases[] = {
        {"getzxc", SDLK_z, -51},        {"getzxc", SDLK_x, -52},        {"getzxc", SDLK_c, -53},
        {"gettab", SDLK_TAB, -20},      {"getpageup", SDLK_PAGEUP, -12}, {"getpage", SDLK_PAGEDOWN, -13},
        {"getinsert", SDLK_INSERT, -50}, {"getfunction", SDLK_F1, -21},  {"getfunction", SDLK_F5, -25},
        {"getfunction", SDLK_F12, -32}, {"getenter", SDLK_RETURN, -19}, {"getcursor", SDLK_UP, -40},
        {"getcursor", SDLK_DOWN, -42},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.command);
        VirtualGame game;
        // The command goes into the start block, so its flag is on before the key is injected.
        game.start("", std::string(c.command) + "\n");
        KorvaneLabel& e = game.engine();
        e.engineClock().inject(release(c.key));
        // False means the wait came back because of the key; had the key been ignored, the wait
        // would have starved and ended the game.
        EXPECT_FALSE(game.call([&] {
            e.setEventMode(BUTTON_WAIT_MODE);
            e.waitOnce(-1);
        }));
        EXPECT_EQ(e.currentButton(), c.result);
        // After the button wait the key is an ordinary key again.
        e.clearOneShotKeyFlags();
        e.engineClock().inject(release(c.key));
        // The outcome depends on the key, so it is kept and judged below rather than expected
        // here.
        std::optional<int> stopped = game.call([&] { e.waitOnce(-1); });
        if (c.key == SDLK_RETURN) {
            EXPECT_EQ(e.currentButton(), 0);  // Return is a plain click again
        } else {
            // With its flag cleared the key no longer ends a button wait, so the wait starves and
            // a value comes back.
            EXPECT_TRUE(stopped.has_value()) << "the key still ended the wait";
        }
        // The game that ended in that wait leaves none running.
        e.engineClock().inject(release(SDLK_ESCAPE));
        // Checks that the engine can still wait after such an end: Escape ends a button wait with
        // -1.
        EXPECT_FALSE(game.call([&] { e.waitOnce(-1); }));
        EXPECT_EQ(e.currentButton(), -1);
    }
}

TEST(KeysAndButtons, ForcedShortcutsKeepGetenterAndGetcursorOff) {
    for (const char* command : {"getenter", "getcursor"}) {
        VirtualGame game;
        game.configure = [](KorvaneLabel& e) { e.force_button_shortcuts = true; };
        game.start("", std::string(command) + "\n");
        KorvaneLabel& e = game.engine();
        // Up comes first: if getcursor were in force it would end the wait with -40. It is
        // ignored, and Return then gives 0, the plain click, instead of getenter's -19.
        e.engineClock().inject(release(SDLK_UP));
        e.engineClock().inject(release(SDLK_RETURN));
        EXPECT_FALSE(game.call([&] {
            e.setEventMode(BUTTON_WAIT_MODE);
            e.waitOnce(-1);
        }));
        EXPECT_EQ(e.currentButton(), 0) << command;
    }
}

TEST(KeysAndButtons, ReturnEndsOneClickWaitUntilTheLatchIsCleared) {
    VirtualGame game;
    game.start();
    KorvaneLabel& e = game.engine();
    e.engineClock().inject(release(SDLK_RETURN));
    EXPECT_FALSE(game.call([&] {
        // The mode stays set for the second wait of this game, which does not set it again.
        e.setEventMode(CHARACTER_WAIT);
        e.waitOnce(-1);
    }));
    // The latch is set by the key and makes later key clicks count for nothing until it is
    // cleared, so a key cannot run through several waits.
    EXPECT_TRUE(e.keyClickLatch());
    EXPECT_TRUE(e.skipFlags() & SKIP_TO_WAIT);  // a character wait: the rest of the text at once
    // Cleared by hand so that the flag seen after the second wait must come from the left click.
    e.setSkipFlags(0);
    // A second Return goes nowhere; a left click still ends the wait.
    e.engineClock().inject(release(SDLK_RETURN));
    e.engineClock().inject(mouseUp(SDL_BUTTON_LEFT));
    EXPECT_FALSE(game.call([&] { e.waitOnce(-1); }));
    // An empty queue shows that the latched Return was taken and dropped, and that it was the
    // click behind it that ended the wait.
    EXPECT_EQ(e.engineClock().pendingEvents(), 0u);
    EXPECT_TRUE(e.skipFlags() & SKIP_TO_WAIT);
    // In a click wait (after the latch was cleared) the key sets no SKIP_TO_WAIT.
    VirtualGame click;
    // A second game starts with the latch clear, so Space counts as a fresh key click here.
    click.start();
    KorvaneLabel& c = click.engine();
    c.engineClock().inject(release(SDLK_SPACE));
    EXPECT_FALSE(click.call([&] {
        c.setEventMode(CLICK_WAIT);
        c.waitOnce(-1);
    }));
    EXPECT_EQ(c.currentButton(), 0);
    // In a click wait the text is already complete, so the key just ends it and leaves the flag
    // off.
    EXPECT_EQ(c.skipFlags() & SKIP_TO_WAIT, 0);
}

TEST(KeysAndButtons, CtrlIsTrackedAndEndsTheWaitWhenPressed) {
    VirtualGame game;
    game.start();
    KorvaneLabel& e = game.engine();
    // A press, not a release: Ctrl acts the moment it goes down.
    e.engineClock().inject(makeKeyEvent(true, SDLK_LCTRL));
    EXPECT_FALSE(game.call([&] {
        e.setEventMode(ANIMATE);
        e.waitOnce(1000);
    }));
    // A bit mask: 2 is the left Ctrl key and 1 the right one.
    EXPECT_EQ(e.ctrlKeys(), 2);
    // The limit was 1000, so a time of 0 proves that the key ended the wait and not the timer.
    EXPECT_EQ(e.nowTicks(), 0u);
    e.engineClock().inject(makeKeyEvent(true, SDLK_RSHIFT));
    e.engineClock().inject(makeKeyEvent(false, SDLK_LCTRL));
    // Neither pressing Shift nor letting Ctrl go ends a wait. Both are tracked while the wait runs
    // its full 300.
    EXPECT_FALSE(game.call([&] { e.waitOnce(300); }));
    EXPECT_EQ(e.ctrlKeys(), 0);
    // Bit 1 is the right Shift key, as with Ctrl; the release of the left Ctrl cleared its own bit
    // alone.
    EXPECT_EQ(e.shiftKeys(), 1);
    EXPECT_EQ(e.nowTicks(), 300u);
}

TEST(Modes, SkipOnePageAndAutomaticModeKeys) {
    // A script, the timed input for it, and what must be left at the end: the printed text, some
    // variables and the ONE_PAGE flag.
    struct ModeCase {
        const char* name;
        const char* define;
        const char* start;
        std::function<void(VirtualGame&)> input;
        std::string out;
        std::vector<std::pair<int, int32_t>> vars;
        int one_page;
    } cases[] = {
        {"'s' turns skipping on and ends the wait", "", "click\nisskip %0\nclick\nisskip %1\n",
         [](VirtualGame& g) {
             // Skipping is on when the first isskip runs, so %0 is 1. The click at 20 ends the
             // second wait and turns skipping off, so %1 is 0.
             g.keyAt(10, SDLK_s);
             g.clickAt(20);
         },
         "toggle skip to true\n", {{0, 1}, {1, 0}}, 0},
        {"skipoff", "", "click\nskipoff\nisskip %0\n", [](VirtualGame& g) { g.keyAt(10, SDLK_s); }, "toggle skip to true\n",
         {{0, 0}}, 0},
        {"'o' ends the wait when it turns one-page on", "", "click\ngettimer %0\nclick\ngettimer %1\n",
         [](VirtualGame& g) {
             // Turning the mode on at 10 ends the first wait, hence %0 is 10. Turning it off at 20
             // leaves the second wait running until Return at 30, hence %1 is 30.
             g.keyAt(10, SDLK_o);
             g.keyAt(20, SDLK_o);
             g.keyAt(30, SDLK_RETURN);
         },
         "toggle draw one page flag to true\ntoggle draw one page flag to false\n", {{0, 10}, {1, 30}}, 0},
        {"'a' without mode_ext does nothing", "", "click\ngettimer %0\nisskip %1\n",
         [](VirtualGame& g) {
             // Nothing is printed and the wait goes on, so %0 shows the 20 of the Return key.
             g.keyAt(10, SDLK_a);
             g.keyAt(20, SDLK_RETURN);
         },
         "", {{0, 20}, {1, 0}}, 0},
        {"'a' with mode_ext", "mode_ext\n", "click\nisskip %0\nclick\ngettimer %1\nisskip %2\n",
         [](VirtualGame& g) {
             // isskip gives 2 for automatic mode, where skipping gives 1. %1 is 30 because the
             // Return at 20 is used up by stopping the mode.
             g.keyAt(10, SDLK_a);
             g.keyAt(20, SDLK_RETURN);  // only stops automatic mode
             g.keyAt(30, SDLK_RETURN);
         },
         "change to automode\n", {{0, 2}, {1, 30}, {2, 0}}, 0},
        {"a mouse button also stops automatic mode first", "automode\n", "click\nclick\ngettimer %0\n",
         [](VirtualGame& g) {
             // 'a' is accepted here after automode, without mode_ext. The click at 20 stops the
             // mode and does not end a wait, so the script gets past both click commands at 30.
             g.keyAt(10, SDLK_a);
             g.clickAt(20);
             g.clickAt(30);
         },
         "change to automode\n", {{0, 30}}, 0},
        {"'s' and 'o' do nothing in a plain wait", "", "wait 100\nisskip %0\n",
         [](VirtualGame& g) {
             // A plain wait takes no mode keys: the output stays empty and isskip reads 0 once the
             // 100 have passed.
             g.keyAt(10, SDLK_s);
             g.keyAt(20, SDLK_o);
         },
         "", {{0, 0}}, 0},
        {"speed keys", "", "click\n",
         [](VirtualGame& g) {
             // Checks just that the speed keys print nothing and do not upset the wait; the speed
             // they choose has its own test below.
             g.keyAt(10, SDLK_3);
             g.keyAt(20, SDLK_0);
             g.keyAt(30, SDLK_RETURN);
         },
         "", {}, 0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        // The input has to be scheduled before run, which plays the whole script to its end.
        c.input(game);
        game.run(c.define, c.start);
        EXPECT_EQ(game.out, c.out);
        for (const auto& [var, value] : c.vars) EXPECT_EQ(game.number(var), value) << "%" << var;
        // Masked, because skipFlags holds other mode bits too.
        EXPECT_EQ(game.engine().skipFlags() & ONE_PAGE, c.one_page);
    }
}

TEST(Modes, SpeedKeysChooseTheTextSpeed) {
    VirtualGame game;
    game.keyAt(10, SDLK_3);
    game.keyAt(20, SDLK_0);
    game.keyAt(30, SDLK_RETURN);
    game.run("", "click\n");
    EXPECT_EQ(game.engine().environmentData().speed_index, 0);  // '3' chose 2, '0' stepped on to 0
}

TEST(Modes, ShiftQEndsTheGame) {
    VirtualGame game;
    // No release follows, so Shift still counts as held when 'q' arrives at 20.
    game.at(10, makeKeyEvent(true, SDLK_LSHIFT));
    game.keyAt(20, SDLK_q);
    game.run("", "click\nmov %0, 1\n");
    EXPECT_EQ(game.status(), 0);
    // The line after the click never ran: the game ended inside the wait.
    EXPECT_EQ(game.number(0), 0);
    // A game also ends when its input runs dry, so this tells the key's doing from a starved wait.
    EXPECT_FALSE(game.engine().engineClock().starved());
}

TEST(Traps, JumpFromAnyWaitAndDisarm) {
    struct TrapCase {
        const char* name;
        const char* arm;
        const char* wait;
        std::function<void(VirtualGame&)> input;
        int32_t trapped;  // %1: the trap label ran
        int32_t went_on;  // %0: the line after the wait ran
        std::string out;
    } cases[] = {
        {"left click", "trap *caught", "click", [](VirtualGame& g) { g.clickAt(10); }, 1, 0, ""},
        {"Return in a plain wait", "trap *caught", "wait 1000", [](VirtualGame& g) { g.keyAt(10, SDLK_RETURN); }, 1,
         0, ""},
        {"a right click is not the left trap", "trap *caught", "click",
         [](VirtualGame& g) {
             // The right click at 10 neither springs the left trap nor lets the script go on; if
             // it ended the wait, %0 would become 1.
             g.clickAt(10, SDL_BUTTON_RIGHT);
             g.clickAt(20);
         },
         1, 0, ""},
        {"lr_trap and the right button", "lr_trap *caught", "click",
         [](VirtualGame& g) { g.clickAt(10, SDL_BUTTON_RIGHT); }, 1, 0, ""},
        {"lr_trap and Escape", "lr_trap *caught", "click", [](VirtualGame& g) { g.keyAt(10, SDLK_ESCAPE); }, 1, 0,
         ""},
        {"trap off", "lr_trap *caught\ntrap off", "click", [](VirtualGame& g) { g.clickAt(10); }, 0, 1, ""},
        {"an argument that is neither", "trap \"x\"", "click", [](VirtualGame& g) { g.clickAt(10); }, 0, 1,
         "trapCommand: [x] is not supported\n"},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        c.input(game);
        // The end command keeps the script from running on into *caught, so %1 becomes 1 by a jump
        // alone. Of %0 and %1 exactly one is set in each case.
        game.run("", std::string(c.arm) + "\n" + c.wait + "\nmov %0, 1\nend\n*caught\nmov %1, 1\n");
        EXPECT_EQ(game.number(1), c.trapped);
        EXPECT_EQ(game.number(0), c.went_on);
        EXPECT_EQ(game.out, c.out);
    }
}

TEST(InputCommands, StateReadsAndTheDefaultText) {
    VirtualGame game;
    game.clickAt(10);
    game.run("",
             "isfull %0\nisdown %1\nispage %2\n"
             "input $1, \"name?\", \"Alice\", 10, 20\n"
             "input $2, \"t\", \"b\", 1, 2, 3, 4, 5, 6\n"
             "input $3\n"
             "mov %3, 9\n");
    EXPECT_EQ(game.number(0), 0);
    EXPECT_EQ(game.number(1), 0);
    EXPECT_EQ(game.number(2), 0);
    // No typing takes place: the command stores its third argument, the default, and says so in
    // the output.
    EXPECT_EQ(game.text(1), "Alice");
    EXPECT_EQ(game.text(2), "b");
    // With the text and the default both left out, the variable gets an empty string.
    EXPECT_EQ(game.text(3), "");
    EXPECT_EQ(game.number(3), 9);  // the short argument list did not reach into the next line
    EXPECT_EQ(game.out,
              "*** inputCommand(): $1 is set to the default value: Alice\n"
              "*** inputCommand(): $2 is set to the default value: b\n"
              "*** inputCommand(): $3 is set to the default value: \n");
}

TEST(InputCommands, InputIntoANumberIsAParseError) {
    korvane_test::GameDir dir;
    // The whole script is written out here, the define block included. The faulty command is the
    // first line after *start, which is why the message names start:1.
    dir.writeScript("*define\ngame\n*start\ninput %1, \"t\", \"d\", 1, 1\nend\n");
    korvane_test::RunResult r = korvane_test::runKorvane(dir.playArgs());
    // The wrong variable type stops the program with an error status and a message on the error
    // stream; it is not passed over with a warning as an unsupported trap argument is.
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.err, " *** Parse error at start:1 [input: no string variable.] ***\n");
}
