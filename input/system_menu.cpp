// The system menu: the dispatcher of system_menu_request, leaving the menu,
// the right-click menu and the window-erase action. The yes/no dialog and the
// slot lists are in input/menu_dialogs.cpp, the text history in
// text/log_display.cpp.
#include <cstdio>

#include "input/menu_layout.h"
#include "input/menu_messages.h"
#include "run/run_observer.h"
#include "startup/korvane_label.h"

using namespace menu_messages;

namespace {

// The system actions of system_menu_request.
enum : int {
    ACTION_SKIP = 1,
    ACTION_RESET = 2,
    ACTION_SAVE = 3,
    ACTION_LOAD = 4,
    ACTION_LOOKBACK = 5,
    ACTION_WINDOWERASE = 6,
    ACTION_RMENU = 7,
    // 8 has no action here: such a request reaches the default case, which just leaves the menu.
    ACTION_AUTOMODE = 9,
    ACTION_END = 10,
};

// The menu voices (menuselectvoice entries) the menus play.
enum : int { VOICE_OPEN = 0, VOICE_CANCEL = 1, VOICE_CLICK = 3 };

}  // namespace

bool KorvaneLabel::systemMenuOpen() const { return menu_state.open; }

// Runs actions until one of them clears system_menu_request through leaveSystemMenu, or until the
// game's wait has to end. An action may also set another request, as the right-click menu does,
// and the loop then runs that one without going back to the game. True tells the caller to stop
// waiting: after skip, automatic mode, a confirmed reset, or when showLoadList says so.
bool KorvaneLabel::runSystemMenu() {
    holdGameWait();
    bool stop_waiting = false;
    while (system_menu_request != 0 && !stop_waiting) {
        // The next action may draw anywhere, so the whole device area is marked before each one.
        graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
        switch (system_menu_request) {
            case ACTION_SKIP:
                skip_flags |= SKIP_ON;
                leaveSystemMenu(true);
                stop_waiting = true;
                break;
            case ACTION_RESET:
                if (confirm(CONFIRM_RESET)) {
                    resetCommand();
                    // The reset replaced the game's state, so the wait put aside is dropped
                    // instead of restored. waitForChoice notices this because its first button is
                    // no longer in the list.
                    leaveSystemMenu(false);
                    stop_waiting = true;
                } else {
                    leaveSystemMenu(true);
                }
                break;
            case ACTION_SAVE: showSaveList(); break;
            case ACTION_LOAD: stop_waiting = showLoadList(); break;
            case ACTION_LOOKBACK: showLog(); break;
            case ACTION_WINDOWERASE: eraseWindowUntilClick(); break;
            case ACTION_RMENU: showRightClickMenu(); break;
            case ACTION_AUTOMODE:
                automode_on = true;
                // Skipping goes off as automatic mode comes on, so the two do not start out
                // together.
                skip_flags &= ~SKIP_ON;
                printf(SYSTEMCALL_AUTOMODE_MESSAGE);
                leaveSystemMenu(true);
                stop_waiting = true;
                break;
            case ACTION_END:
                if (confirm(CONFIRM_END)) endCommand();
                // Also reached after a confirmed end if endCommand returns; a refused end goes
                // straight back to the game.
                leaveSystemMenu(true);
                break;
            default: leaveSystemMenu(true); break;
        }
    }
    menu_state.open = false;
    return stop_waiting;
}

// The game's wait is put aside: the menus start with no buttons, no choices,
// no event mode and the window counted as shown.
void KorvaneLabel::holdGameWait() {
    // open is set on each call, but the state is taken only once. A second pass while held is set
    // would store the menu's own buttons over the game's.
    menu_state.open = true;
    if (menu_state.held) return;
    menu_state.held = true;
    runObserver().menuOpened();
    menu_state.mouse_x = mouse_x;
    menu_state.mouse_y = mouse_y;
    // The list is moved, not copied: hovered_entry and the pointer waitForChoice keeps must still
    // match the same entries when the list comes back.
    menu_state.button_list = std::move(buttons.button_list);
    buttons.button_list.clear();
    menu_state.hovered_entry = buttons.hovered_entry;
    menu_state.hovered_button = buttons.hovered_button;
    buttons.hovered_entry = nullptr;
    buttons.hovered_button = 0;
    menu_state.choice_list = std::move(buttons.choice_list);
    // A moved-from vector need not be empty, so it is cleared explicitly.
    buttons.choice_list.clear();
    menu_state.event_mode = event_mode;
    event_mode = 0;
    menu_state.display_state = graphics.display_state;
    graphics.display_state = TEXT_SHOWN;
}

// With restore the game gets back its page, buttons, choices, event mode and pointer; without it
// they are dropped, as a reset has made them stale. The font, display state and redraw are handled
// in both cases.
void KorvaneLabel::leaveSystemMenu(bool restore) {
    text_state.current_font = CurrentFont::Sentence;
    graphics.display_state = menu_state.display_state;
    key_click_latch = false;
    if (restore) {
        // useMenuFont cleared the text layer, so the game's page has to be replayed before the
        // screen is refreshed.
        text_state.history.setCurrent(text_state.game_page);
        replayPage(text_state.game_page);
    }
    if (restore && menu_state.held) {
        buttons.button_list = std::move(menu_state.button_list);
        buttons.hovered_entry = menu_state.hovered_entry;
        buttons.hovered_button = menu_state.hovered_button;
        buttons.choice_list = std::move(menu_state.choice_list);
        event_mode = menu_state.event_mode;
        mouse_x = menu_state.mouse_x;
        mouse_y = menu_state.mouse_y;
        // The pointer is moved back only when the game was waiting on buttons, where its place
        // decides which one is hovered.
        if (event_mode & BUTTON_WAIT) warpPointer(mouse_x, mouse_y);
    }
    // Pairs with menuOpened in holdGameWait, so it has to come before held is cleared below.
    if (menu_state.held) runObserver().menuClosed(restore);
    // After a load or a reset the game's own wait is gone.
    menu_state.button_list.clear();
    menu_state.choice_list.clear();
    menu_state.hovered_entry = nullptr;
    menu_state.held = false;

    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    refreshDirty();
    // Runs after the buttons and the mouse position are back, since it works out the hovered
    // button from them.
    updateHoveredButton(mouse_x, mouse_y);
    // Clearing the request is what ends the loop in runSystemMenu.
    system_menu_request = 0;
}

// ---- The right-click menu -------------------------------------------------

void KorvaneLabel::showRightClickMenu() {
    // Offers the configured entries and turns the chosen one into the next request. It does not
    // leave the menu on a choice: runSystemMenu sees the new request and runs it with the game's
    // wait still put aside.
    const std::vector<RmenuEntry>& entries = settings.rmenu;
    playMenuVoice(VOICE_OPEN);
    useMenuFont(settings.rmenu_width, static_cast<int>(entries.size()));
    refreshDirty();
    menu_font.moveTo(0, 0);
    // Numbers start at 1 because waitForMenuButton takes 0 as no answer yet. The third entry has
    // number 3 and is read back as entries[2].
    for (size_t k = 0; k < entries.size(); k++) addMenuButton(static_cast<int>(k) + 1, entries[k].label, false);
    pollSoundEvents();
    updateHoveredButton(mouse_x, mouse_y);
    const int chosen = waitForMenuButton();
    // The menu's buttons go before either way out, so neither the next action nor the restored
    // game meets them.
    deleteAllButtons();
    // -1 means cancelled, and is also the answer when a wait was already running.
    if (chosen == -1) {
        playMenuVoice(VOICE_CANCEL);
        leaveSystemMenu(true);
        return;
    }
    playMenuVoice(VOICE_CLICK);
    // With no such entry the request stays and the menu opens again.
    if (chosen >= 1 && chosen <= static_cast<int>(entries.size()))
        system_menu_request = entries[static_cast<size_t>(chosen - 1)].system_call;
}

// ---- Hiding the window until a click --------------------------------------

void KorvaneLabel::eraseWindowUntilClick() {
    const int chip_no = settings.window_chip_sprite;
    // A sprite number outside 0 to SPRITE_COUNT - 1 gives no chip, and then only the window is
    // hidden.
    SpriteInfo* chip = chip_no >= 0 && chip_no < SPRITE_COUNT ? &graphics.sprites[chip_no] : nullptr;
    if (chip) chip->shown = false;
    // Only the screen's copy changes here; leaveSystemMenu brings back the held display state and
    // redraws everything after the click.
    graphics.display_state = 0;
    graphics.presentRect(screenArea(), settings.mode_saya ? REFRESH_REDUCED : REFRESH_SCENE);
    event_mode = ANIMATE | BUTTON_WAIT;
    waitOnce(-1);
    if (chip) chip->shown = true;
    leaveSystemMenu(true);
}

// ---- What the menus share ---------------------------------------------------

void KorvaneLabel::useMenuFont(int cells, int lines) {
    // The menu font stays current until leaveSystemMenu switches back to the sentence font.
    text_state.current_font = CurrentFont::Menu;
    clearTextLayer();
    layOutMenu(menu_font, gameScreenWidth(), gameScreenHeight(), cells, lines);
}

void KorvaneLabel::drawMenuText(const char* text) {
    drawString(text, Rgb{255, 255, 255}, menu_font, false, &graphics.drawComposite(), nullptr, &graphics.text_layer);
}

// Draws the entry at the menu font's position, then steps one line down in the same column, so
// calls in a row stack their entries. The caller places the font first.
void KorvaneLabel::addMenuButton(int number, const std::string& text, bool no_file) {
    auto entry = std::make_unique<ButtonEntry>();
    entry->kind = TEXT_BUTTON;
    entry->number = number;
    const int column = menu_font.pos_x;
    const Rgb off = menu_font.off_color;
    // The off colour is swapped only while this entry is drawn and put back after it, so a slot
    // without a file does not tint the entries that follow.
    if (no_file) menu_font.off_color = menu_font.nofile_color;
    drawTextButton(*entry, text, menu_font);
    menu_font.off_color = off;
    menu_font.newLine();
    menu_font.pos_x = column;
    entry->show = SHOW_PICTURE;
    markClipped(graphics.dirty, entry->image_rect, screenArea());
    // entry is null after this move, so its rectangle had to be marked before it.
    addButton(std::move(entry));
    refreshDirty();
}

// Returns the number of the button that ended the wait, or -1 for a cancel. Waits that end with
// current_button at 0 hit no entry and are repeated.
int KorvaneLabel::waitForMenuButton() {
    event_mode = BUTTON_WAIT;
    // A menu opened inside a running wait could never be answered.
    if (wait_running) return -1;
    // The entries are buttons like any other to whoever watches the run.
    runObserver().buttonWaitBegins();
    buttons.button_list.forEach([](const ButtonEntry& e, int) {
        runObserver().buttonShown(e.number, RunRect{e.select_rect.x, e.select_rect.y, e.select_rect.w, e.select_rect.h});
    });
    do {
        waitOnce(-1);
    } while (current_button == 0);
    return current_button;
}

void KorvaneLabel::playMenuVoice(int entry) {
    const std::vector<std::string>& voices = settings.menu_select_voices;
    // The configured list may be shorter than the voice numbers; an entry outside it plays
    // nothing.
    if (entry >= 0 && entry < static_cast<int>(voices.size()))
        playButtonSound(voices[static_cast<size_t>(entry)], SYSTEM_SOUND_CHANNEL);
}

// Menus are laid out in script pixels, so the device size is converted back before layOutMenu
// centres with it.
int KorvaneLabel::gameScreenWidth() const { return geometry.toScript(geometry.device_width); }
int KorvaneLabel::gameScreenHeight() const { return geometry.toScript(geometry.device_height); }
