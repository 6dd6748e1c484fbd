// The system menu played through injected right clicks, clicks and keys on
// the virtual clock: the screens it shows (compared with screens drawn from
// the font), the sounds it asks for, and the game going on where it waited.
#include "tests/input/menu_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace korvane_test;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb MENU_OFF{170, 170, 170};
constexpr Rgb MENU_NOFILE{85, 85, 153};
constexpr int CLICK_WAIT = MENU_ALLOWED | ANIMATE | CLICK_ENDS;

// Menu voices 0-6, each its own name.
const std::string MENU_VOICES =
    "menuselectvoice \"open.wav\",\"cancel.wav\",\"over.wav\",\"click.wav\",\"four.wav\",\"yes.wav\",\"no.wav\"\n";
const std::string SAVE_LOAD_MENU = "rmenu \"Save\",save,\"Load\",load\n";

// The right-click menu of SAVE_LOAD_MENU: 3 cells x 2 lines centred on the
// 640 x 480 screen, pitch 26 x 28: its corner is (281, 212).
constexpr int RMENU_X = (640 - 3 * 26) / 2, RMENU_Y = (480 - 2 * 28) / 2;
// A device point inside line k of that menu.
int rmenuLineX() { return dev(RMENU_X) + 4; }
int rmenuLineY(int k) { return dev(RMENU_Y + 28 * k) + 6; }

// The slot list for 9 slots and the slot word しおり: 19 cells x 11 lines,
// corner (73, 86); the title centred on line 0, slot i on line i + 1.
constexpr int LIST_X = (640 - 19 * 26) / 2, LIST_Y = (480 - 11 * 28) / 2;
int slotLineY(int slot) { return LIST_Y + 28 * (slot + 1); }

void expectScreen(const Shot* shot, const ExpectedScreen& expected, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(shot, nullptr);
    std::string first;
    EXPECT_EQ(differences(*shot, expected, &first), 0) << "first: " << first;
}


TEST(RightClickMenu, ShowsItsEntriesCentredAndCancellingResumesTheClickWait) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(1000, SDL_BUTTON_RIGHT);  // the menu
    game.clickAt(2000, SDL_BUTTON_RIGHT);  // cancelled
    game.clickAt(3000);                    // ends the click wait
    game.run(MENU_VOICES + SAVE_LOAD_MENU, "resettimer\nあ@\ngettimer %0\nmov %1, 1\n");
    EXPECT_EQ(game.number(1), 1);
    EXPECT_GE(game.number(0), 3000);  // the click wait went on until the third click
    EXPECT_LT(game.number(0), 3100);

    ExpectedScreen menu;  // black under the menu window stays black
    menu.text("Save", RMENU_X, RMENU_Y, 26, MENU_OFF);
    menu.text("Load", RMENU_X, RMENU_Y + 28, 26, MENU_OFF);
    const auto menus = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(menus.size(), 1u);
    expectScreen(menus[0], menu, "the right-click menu");

    // The click wait before and after the menu shows the same screen: あ at
    // the window's corner.
    const auto waits = watch.shotsOf(CLICK_WAIT);
    ASSERT_EQ(waits.size(), 2u);
    // As written, the character went straight onto the screen; after the
    // menu the screen is composed again with the page put back in the text layer.
    ExpectedScreen written, recomposed;
    written.direct = true;
    for (ExpectedScreen* page : {&written, &recomposed}) page->glyph(0x3042, 21, 16, 26, WHITE);
    expectScreen(waits[0], written, "the click wait");
    expectScreen(waits[1], recomposed, "the click wait resumed");
    EXPECT_EQ(watch.sounds, (std::vector<std::string>{"open.wav", "cancel.wav"}));
}

TEST(RightClickMenu, SaveEntryOpensTheSaveListWithNineEmptySlots) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(1000, SDL_BUTTON_RIGHT);
    pointAndClick(game, 2000, rmenuLineX(), rmenuLineY(0));  // "Save"
    game.clickAt(3000, SDL_BUTTON_RIGHT);                    // leaves the save list without saving
    game.clickAt(4000);
    game.run(MENU_VOICES + SAVE_LOAD_MENU, "resettimer\nあ@\ngettimer %0\n");
    EXPECT_GE(game.number(0), 4000);
    EXPECT_LT(game.number(0), 4100);

    const auto lists = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(lists.size(), 2u);
    // The pointer stayed where "Save" was clicked: over slot 3's line.
    const int pointer_y = (rmenuLineY(0) * 640 + 423) / 424;
    const int hovered = (pointer_y - LIST_Y) / 28 - 1;
    ASSERT_EQ(hovered, 3);
    ExpectedScreen list;
    list.text("＜セーブ＞", LIST_X + 26 * 7, LIST_Y, 26, WHITE);
    for (int slot = 1; slot <= 9; slot++) {
        const std::string digit = std::string("\xEF\xBC") + char(0x90 + slot);  // full-width digit
        list.text("しおり" + digit + "　－－－－－－－－－－－－", LIST_X, slotLineY(slot), 26,
                  slot == hovered ? WHITE : MENU_NOFILE);
    }
    expectScreen(lists[1], list, "the save list");
    // Onto "Save", its click, onto slot 3 of the list; no save voice.
    EXPECT_EQ(watch.sounds, (std::vector<std::string>{"open.wav", "over.wav", "click.wav", "over.wav"}));
}

TEST(RightClickMenu, AnEntryOutsideTheActionsOnlyClosesAndEscapeCancels) {
    struct Case {
        const char* name;
        std::string rmenu;
        bool escape;  // Escape instead of a click on the first entry
    };
    // "Nothing" makes a menu of 4 cells x 1 line, its corner at (268, 226).
    const Case cases[] = {
        {"an unknown action", "rmenu \"Nothing\",nothing\n", false},
        {"Escape", SAVE_LOAD_MENU, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        game.clickAt(1000, SDL_BUTTON_RIGHT);
        if (c.escape) game.keyAt(2000, SDLK_ESCAPE);
        else pointAndClick(game, 2000, dev(268) + 4, dev(226) + 6);
        game.clickAt(3000);
        game.run(c.rmenu, "resettimer\nあ@\ngettimer %0\n");
        EXPECT_GE(game.number(0), 3000);
        EXPECT_LT(game.number(0), 3100);
        EXPECT_FALSE(game.engine().systemMenuShown());
    }
}

TEST(WindowErase, RightClickWithoutAMenuShowsTheSceneUntilAClick) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(1000, SDL_BUTTON_RIGHT);  // the window goes
    game.clickAt(2000);                    // and comes back; the click wait goes on
    game.clickAt(3000);
    game.run("", "bg #3060C0, 1\nresettimer\nあ@\ngettimer %0\n");
    EXPECT_GT(game.number(0), 2500);
    EXPECT_LT(game.number(0), 3100);

    const auto erased = watch.shotsOf(ANIMATE | BUTTON_WAIT);
    ASSERT_EQ(erased.size(), 1u);
    ExpectedScreen scene;
    scene.fill(Rgb{0x30, 0x60, 0xC0});
    expectScreen(erased[0], scene, "the scene without the window");

    ExpectedScreen written, recomposed;
    written.direct = true;
    for (ExpectedScreen* page : {&written, &recomposed}) {
        page->fill(Rgb{0x30, 0x60, 0xC0});
        page->shade(Rgb{153, 153, 153});
        page->glyph(0x3042, 21, 16, 26, WHITE);
    }
    const auto waits = watch.shotsOf(CLICK_WAIT);
    ASSERT_EQ(waits.size(), 2u);
    expectScreen(waits[0], written, "before");
    expectScreen(waits[1], recomposed, "the window back");
}

TEST(WindowErase, RmodeZeroLeavesTheRightClickUnanswered) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(1000, SDL_BUTTON_RIGHT);
    game.clickAt(2000);
    game.run("", "rmode 0\nresettimer\nあ@\ngettimer %0\nrmode 1\n");
    EXPECT_GE(game.number(0), 2000);
    EXPECT_LT(game.number(0), 2100);
    EXPECT_TRUE(watch.shotsOf(ANIMATE | BUTTON_WAIT).empty());
}

// The yes/no dialog for reset: リセットします。よろしいですか？ is 32 bytes, a
// menu of 16 cells x 3 lines at (112, 198); はい at column 32 / 5 - 2 = 4,
// いいえ at 16 - 6 = 10, both on line 2.
constexpr int DIALOG_X = (640 - 16 * 26) / 2, DIALOG_Y = (480 - 3 * 28) / 2;

TEST(Confirmation, ResetDialogLayoutAndTheAnswers) {
    struct Case {
        const char* name;
        int button;  // mouse button of the answer
        int column;  // where it is clicked
        int global;  // %200 at the end: how often start ran
        const char* voice;
    };
    const Case cases[] = {
        {"yes resets: the game starts again", SDL_BUTTON_LEFT, 4, 2, "yes.wav"},
        {"no goes on", SDL_BUTTON_LEFT, 10, 1, "no.wav"},
        {"a right click counts as no", SDL_BUTTON_RIGHT, 4, 1, "no.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        MenuWatch watch(game);
        pointAndClick(game, 1000, dev(DIALOG_X + 26 * c.column) + 4, dev(DIALOG_Y + 56) + 6, c.button);
        game.run(MENU_VOICES, "add %200, 1\nmov %1, 5\nif %200 == 1 systemcall reset\nmov %2, %1\n");
        EXPECT_EQ(game.number(200), c.global);
        EXPECT_EQ(game.number(2), 5);  // the game variables were reset and set again, or kept
        const auto dialogs = watch.shotsOf(BUTTON_WAIT);
        ASSERT_EQ(dialogs.size(), 1u);
        // Shown before the pointer came onto an answer: both in the off colour.
        ExpectedScreen dialog;
        dialog.text("リセットします。よろしいですか？", DIALOG_X, DIALOG_Y, 26, WHITE);
        dialog.text("はい", DIALOG_X + 26 * 4, DIALOG_Y + 56, 26, MENU_OFF);
        dialog.text("いいえ", DIALOG_X + 26 * 10, DIALOG_Y + 56, 26, MENU_OFF);
        expectScreen(dialogs[0], dialog, "the reset dialog");
        ASSERT_FALSE(watch.sounds.empty());
        EXPECT_EQ(watch.sounds.back(), c.voice);
    }
}

TEST(Confirmation, EndEndsTheGameOnlyOnYes) {
    const int yes_column = 28 / 5 - 2;  // 終了します。よろしいですか？ is 28 bytes
    const int no_column = 14 - 28 / 5;
    const int x = (640 - 14 * 26) / 2, y = (480 - 3 * 28) / 2 + 56;
    struct Case {
        const char* name;
        int column;
        bool ends;
    };
    const Case cases[] = {{"yes", yes_column, true}, {"no", no_column, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        pointAndClick(game, 1000, dev(x + 26 * c.column) + 4, dev(y) + 6);
        game.run("", "mov %0, 1\nsystemcall end\nmov %0, 2\n");
        EXPECT_EQ(game.status(), 0);
        EXPECT_EQ(game.number(0), c.ends ? 1 : 2);
    }
}

TEST(Confirmation, SaveListSlotAsksWithItsNumberAndNoReopensTheList) {
    VirtualGame game;
    MenuWatch watch(game);
    // Slot 2 of the list, then いいえ, then the list again: a right click leaves.
    pointAndClick(game, 1000, dev(LIST_X) + 4, dev(slotLineY(2)) + 6);
    // しおり２にセーブします。よろしいですか？: 40 bytes, 20 cells; いいえ at 20 - 8 = 12.
    const int dialog_x = (640 - 20 * 26) / 2, dialog_y = (480 - 3 * 28) / 2;
    pointAndClick(game, 2000, dev(dialog_x + 26 * 12) + 4, dev(dialog_y + 56) + 6);
    game.clickAt(3000, SDL_BUTTON_RIGHT);
    game.run(MENU_VOICES, "systemcall save\nmov %0, 1\n");
    EXPECT_EQ(game.number(0), 1);

    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 3u);  // list, dialog, list
    ExpectedScreen dialog;
    dialog.text("しおり２にセーブします。よろしいですか？", dialog_x, dialog_y, 26, WHITE);
    dialog.text("はい", dialog_x + 26 * (40 / 5 - 2), dialog_y + 56, 26, MENU_OFF);
    dialog.text("いいえ", dialog_x + 26 * 12, dialog_y + 56, 26, MENU_OFF);
    expectScreen(shots[1], dialog, "the save confirmation");
    // いいえ, then the pointer, still where it was, over a slot of the reopened list.
    ASSERT_GE(watch.sounds.size(), 2u);
    EXPECT_EQ(watch.sounds[watch.sounds.size() - 2], "no.wav");
    EXPECT_EQ(watch.sounds.back(), "over.wav");
}

// The answer closes the menu and the game goes on.
TEST(Confirmation, SaveListYesClosesTheMenu) {
    VirtualGame game;
    MenuWatch watch(game);
    pointAndClick(game, 1000, dev(LIST_X) + 4, dev(slotLineY(2)) + 6);
    const int dialog_x = (640 - 20 * 26) / 2, dialog_y = (480 - 3 * 28) / 2;
    pointAndClick(game, 2000, dev(dialog_x + 26 * 6) + 4, dev(dialog_y + 56) + 6);  // はい
    game.run(MENU_VOICES, "systemcall save\nmov %0, 1\n");
    EXPECT_EQ(game.number(0), 1);
    EXPECT_EQ(watch.shotsOf(BUTTON_WAIT).size(), 2u);  // the list and the dialog, no more
    EXPECT_EQ(watch.sounds.back(), "yes.wav");
    EXPECT_FALSE(game.engine().systemMenuShown());
}

// A game saved from the save list and loaded from the load list goes on at
// the text the save was taken at, with the variables of that moment; %200 is
// above the save files' border and counts the passes.
TEST(LoadList, AGameSavedFromTheListLoadsBackWhereItWas) {
    const int dialog_x = (640 - 20 * 26) / 2, dialog_y = (480 - 3 * 28) / 2;
    VirtualGame game;
    MenuWatch watch(game);
    for (uint32_t t : {1000u, 3000u}) {
        pointAndClick(game, t, dev(LIST_X) + 4, dev(slotLineY(2)) + 6);                   // slot 2
        pointAndClick(game, t + 1000, dev(dialog_x + 26 * 6) + 4, dev(dialog_y + 56) + 6);  // はい
    }
    game.run("",
             "mov %0, 7\n"
             "あ\n"
             "if %200 = 1 mov %2, %0 : mov %3, %4 : mov %5, 1\n"
             "if %200 = 0 systemcall save\n"
             "mov %0, 9\n"
             "mov %4, 3\n"
             "if %200 = 0 mov %200, 1 : systemcall load\n"
             "mov %6, 1\n");
    EXPECT_EQ(game.number(5), 1) << "the game did not go on from the saved text";
    EXPECT_EQ(game.number(2), 7);
    EXPECT_EQ(game.number(3), 0);
    EXPECT_EQ(game.number(6), 1);
    EXPECT_FALSE(game.engine().systemMenuShown());
    // The save list, its dialog, the load list (slot 2 now with its time) and its dialog.
    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_GT(differences(*shots[0], *shots[2]), 0);
}

TEST(MenuState, ASelectionGoesOnWithItsChoicesAfterTheMenu) {
    VirtualGame game;
    MenuWatch watch(game);
    game.clickAt(1000, SDL_BUTTON_RIGHT);  // the right-click menu over the selection
    game.clickAt(2000, SDL_BUTTON_RIGHT);  // cancelled
    // The second choice, one line below the sentence font's corner (21, 16).
    pointAndClick(game, 3000, dev(21) + 4, dev(16 + 28) + 6);
    game.run(SAVE_LOAD_MENU, "select \"A\", *a, \"B\", *b\nend\n*a\nmov %0, 1\nend\n*b\nmov %0, 2\n");
    EXPECT_EQ(game.number(0), 2);
    // The selection's own wait before and after the menu shows the same choices.
    const auto waits = watch.shotsOf(MENU_ALLOWED | ANIMATE | BUTTON_WAIT);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(differences(*waits[0], *waits[1]), 0);
    EXPECT_GT(litPixels(*waits[0]), 100);
}

TEST(LoadList, ASlotWithoutAFileKeepsTheListAndARightClickLeaves) {
    // Slot word "No." is 3 bytes: a list of 17 cells x 11 lines at (99, 86);
    // the title "L" at column (17 - 0) / 2 = 8, the entries at column 0.
    const int x = (640 - 17 * 26) / 2, y = (480 - 11 * 28) / 2;
    VirtualGame game;
    MenuWatch watch(game);
    pointAndClick(game, 1000, dev(x) + 4, dev(y + 28 * 2) + 6);  // slot 1, without a file
    game.clickAt(2000, SDL_BUTTON_RIGHT);
    game.run(MENU_VOICES, "savename \"S\",\"L\",\"No.\"\nsystemcall load\nmov %0, 1\n");
    EXPECT_EQ(game.number(0), 1);
    // One list, waited on twice: once before the click on slot 1 and once
    // after it; no dialog came up.
    const auto shots = watch.shotsOf(BUTTON_WAIT);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(std::count(watch.sounds.begin(), watch.sounds.end(), "yes.wav") +
                  std::count(watch.sounds.begin(), watch.sounds.end(), "no.wav"),
              0);
    ExpectedScreen list;
    list.text("L", x + 26 * 8, y, 26, WHITE);
    for (int slot = 1; slot <= 9; slot++) {
        const std::string digit = std::string("\xEF\xBC") + char(0x90 + slot);
        list.text("No." + digit + "　－－－－－－－－－－－－", x, y + 28 * (slot + 1), 26, slot == 1 ? WHITE : MENU_NOFILE);
    }
    expectScreen(shots[1], list, "the load list, slot 1 hovered");
}

TEST(MenuActions, SkipAndAutomaticModeChosenFromTheMenuCarryTheTextOn) {
    struct Case {
        const char* name;
        const char* action;
        const char* message;
    };
    const Case cases[] = {
        {"skip", "skip", ""},
        {"automatic mode", "automode", "systemcall_automode: change to automode\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualGame game;
        game.clickAt(1000, SDL_BUTTON_RIGHT);
        // The menu has one entry, 2 cells wide: its corner is (294, 226).
        pointAndClick(game, 2000, dev((640 - 2 * 26) / 2) + 4, dev((480 - 28) / 2) + 6);
        // No more input: the later waits end by themselves or the game ends there.
        game.run(std::string("rmenu \"Go\",") + c.action + "\n", "あ@い@う\\え@\nmov %0, 1\n");
        EXPECT_EQ(game.number(0), 1);
        EXPECT_EQ(game.status(), 0);
        EXPECT_NE(game.out.find(c.message), std::string::npos);
    }
}

TEST(MenuCommands, SystemcallMenuAutomodeAndFullScreen) {
    VirtualGame game;
    game.run("", "systemcall nothing\nmenu_full\nisfull %0\nmenu_full\nisfull %1\nmenu_window\nisfull %2\n"
                 "menu_automode\nあ@\nmov %3, 1\n");
    EXPECT_EQ(game.number(0), 1);
    EXPECT_EQ(game.number(1), 1);
    EXPECT_EQ(game.number(2), 0);
    EXPECT_EQ(game.number(3), 1);  // automatic mode ended the click wait on time
    EXPECT_NE(game.out.find("Unsupported system call nothing\n"), std::string::npos);
    EXPECT_NE(game.out.find("menu_automode: change to automode\n"), std::string::npos);
}

TEST(MenuCommands, FullScreenKeepsThePictureOnScreen) {
    VirtualGame game;
    MenuWatch watch(game);
    game.keyAt(1000, SDLK_f);
    game.clickAt(2000);
    game.run("", "bg #204080, 1\nあ@\nisfull %0\nwait 100\n");
    EXPECT_EQ(game.number(0), 1);
    ExpectedScreen page;
    page.direct = true;
    page.fill(Rgb{0x20, 0x40, 0x80});
    page.shade(Rgb{153, 153, 153});
    page.glyph(0x3042, 21, 16, 26, WHITE);
    ASSERT_FALSE(watch.shots.empty());
    const Shot& now = watch.shots.back();  // the wait after the switch
    expectScreen(&now, page, "after the switch");
}

}  // namespace
