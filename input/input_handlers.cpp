// The two input handlers: a key (handleKey) and a mouse button
// (handleMouseButton), each in the order of its steps.
#include <cstdio>

#include "input/event_messages.h"
#include "startup/korvane_label.h"

using namespace event_messages;

namespace {
// What keyShortcut tells handleKey, passed as an int: None lets the later steps look at the key,
// Finish ends the wait with the result it stored, Done means the key is used up and the wait goes
// on.
enum class KeyMatch { None, Finish, Done };
}  // namespace

// Returns true when the wait is over, false when it goes on. The steps are tried in order and the
// first that returns consumes the key, so a step can rely on the earlier ones having declined it.
// Presses get no further than step 6; everything below works on releases.
bool KorvaneLabel::handleKey(const SDL_Event& event) {
    const SDLKey key = event.key.keysym.sym;
    const bool pressed = event.type == SDL_KEYDOWN;
    const bool button_wait = (event_mode & BUTTON_WAIT) != 0;

    // 1. Any key only stops automatic mode.
    current_button = 0;
    button_down = false;
    if (automode_on) {
        automode_on = false;
        return false;
    }
    // 2. Releases: edit mode, and the keys that stop skipping.
    if (!pressed) {
        if (edit.on()) return editKey(key);
        // While edit_enabled is set, the release of z is used up here and does not reach
        // keyShortcut, so getzxc then reports only x and c.
        if (edit_enabled && key == SDLK_z) {
            edit.enter();
            showEditCaption();
            return false;
        }
        // There is no return here, so the release goes on to the later steps: letting go of s
        // clears SKIP_ON and step 9 may set it again, and letting go of Return can still end a
        // click wait in step 8.
        if (isClickKey(key) || key == SDLK_s) skip_flags &= ~SKIP_ON;
    }
    // 3. Shift+q ends the game.
    if (shift_keys && key == SDLK_q && exec_phase == ExecPhase::Game) endGameFromWait();
    // 4. Traps.
    if (((trap_mode & 1) && isClickKey(key)) || ((trap_mode & 2) && key == SDLK_ESCAPE)) return fireTrap();
    // 5. Return and Space in a button wait.
    if (button_wait) {
        // Press and release both finish the wait here; button_down, cleared at the top, lets
        // isdownCommand tell them apart. With getenter set, Return passes on to step 7 and gives
        // -19 on release instead.
        if (isEnterKey(key) && !key_flags.getenter) {
            if (pressed) button_down = true;
            playClickVoice();
            return finishKey(hoveredButton());
        }
        if (key == SDLK_SPACE && (key_flags.spclclk || !useescspc())) {
            int result = 0;
            if (key_flags.spclclk) {
                if (pressed) button_down = true;
                result = hoveredButton();
            }
            playClickVoice();
            return finishKey(result);
        }
    }
    // 6.
    if (pressed) return false;
    // 7. Keys with results of their own.
    if ((event_mode & (BUTTON_WAIT | CLICK_ENDS)) && !(autoclick_time != 0 && !button_wait)) {
        // A click wait with an autoclick time does not get here, so these keys cannot cut it
        // short; a button wait does, whatever that time is.
        int result = 0;
        switch (static_cast<KeyMatch>(keyShortcut(key, &result))) {
            case KeyMatch::Finish: return finishKey(result);
            case KeyMatch::Done: return false;
            case KeyMatch::None: break;
        }
    }
    // 8. Return or Space ends a click wait, once until the next one.
    if ((event_mode & CLICK_ENDS) && !key_click_latch && (autoclick_time == 0 || button_wait) && isClickKey(key)) {
        if (!(event_mode & (BUTTON_WAIT | MENU_ALLOWED))) skip_flags |= SKIP_TO_WAIT;
        key_click_latch = true;
        playClickVoice();
        return finishKey(0);
    }
    // 9. Skip, one page, automatic mode, text speed.
    if ((event_mode & (CLICK_ENDS | TEXT_BUTTON_WAIT)) && !key_click_latch) {
        if (key == SDLK_s && !automode_on) {
            skip_flags |= SKIP_ON;
            printf(SKIP_ON_MESSAGE);
            key_click_latch = true;
            hideWaitCursor();
            return true;
        }
        if (key == SDLK_o) {
            skip_flags ^= ONE_PAGE;
            const bool on = (skip_flags & ONE_PAGE) != 0;
            printf(ONE_PAGE_MESSAGE, on ? "true" : "false");
            if (on) {
                hideWaitCursor();
                return true;
            }
        } else if (key == SDLK_a && automode_allowed && !automode_on) {
            skip_flags &= ~SKIP_ON;
            automode_on = true;
            printf(AUTOMODE_ON_MESSAGE);
            key_click_latch = true;
            hideWaitCursor();
            return true;
        } else if (key == SDLK_0) {
            environment.speed_index = (environment.speed_index + 1) % 3;
            sentenceSpeedChanged();
        } else if (key >= SDLK_1 && key <= SDLK_3) {
            environment.speed_index = key - SDLK_1;
            sentenceSpeedChanged();
        }
    }
    // 10. Full screen or window.
    if ((event_mode & (BUTTON_WAIT | CLICK_ENDS)) && key == SDLK_f) {
        switchFullscreen();
        return false;
    }
    // 11.
    return false;
}

// Step 7 of handleKey: the first key of the list that matches sets the result
// (Finish), or moves the pointer to a button (Done).
int KorvaneLabel::keyShortcut(SDLKey key, int* result) {
    const bool menu = (event_mode & MENU_ALLOWED) != 0;
    const bool button_wait = (event_mode & BUTTON_WAIT) != 0;
    const OneShotKeys& k = key_flags;

    // Without useescspc() Escape gives -1, the result of a right click, and asks for the system
    // menu only if rmode is on and the wait allows menus.
    if (key == SDLK_ESCAPE) {
        if (useescspc()) {
            *result = -10;
        } else {
            *result = -1;
            if (rmode && menu) system_menu_request = rmenuDefined() ? 7 : 6;
        }
        return int(KeyMatch::Finish);
    }
    if (key == SDLK_SPACE && useescspc() && !k.spclclk) {
        *result = -11;
        return int(KeyMatch::Finish);
    }
    // With getcursor set, Left skips this branch and gives -43 in the chain below, while h still
    // enters it. Returning None here bypasses that chain and leaves the key to handleKey's later
    // steps.
    if (key == SDLK_h || (key == SDLK_LEFT && !k.getcursor)) {
        if (menu) {
            *result = -2;
            system_menu_request = 5;
            return int(KeyMatch::Finish);
        }
        if (usewheel() && button_wait && !k.getcursor) {
            *result = -2;
            return int(KeyMatch::Finish);
        }
        if (textHistoryOpen()) {
            *result = -2;
            system_menu_request = 5;
            return int(KeyMatch::Finish);
        }
        return int(KeyMatch::None);
    }
    if (key == SDLK_l || (key == SDLK_RIGHT && !k.getcursor)) {
        if (wheel_down_advances && menu) {
            *result = 0;
            return int(KeyMatch::Finish);
        }
        if ((usewheel() && button_wait) || textHistoryOpen()) {
            *result = menu ? 0 : -3;
            return int(KeyMatch::Finish);
        }
        return int(KeyMatch::None);
    }
    if (button_wait) {
        if (key == SDLK_k || key == SDLK_p || (key == SDLK_UP && !k.getcursor)) {
            warpToShortcut(+1);
            return int(KeyMatch::Done);
        }
        if (key == SDLK_j || key == SDLK_n || (key == SDLK_DOWN && !k.getcursor)) {
            warpToShortcut(-1);
            return int(KeyMatch::Done);
        }
    }
    // 0 stands for no match, which works because the codes below are all negative. The function
    // keys count down from -21, so F1 gives -21 and F12, index 11, gives -32.
    int r = 0;
    if (key == SDLK_PAGEUP && k.getpageup) r = -12;
    else if (key == SDLK_PAGEDOWN && k.getpage) r = -13;
    else if (isEnterKey(key) && k.getenter) r = -19;
    else if (key == SDLK_TAB && k.gettab) r = -20;
    else if (k.getcursor && key == SDLK_UP) r = -40;
    else if (k.getcursor && key == SDLK_RIGHT) r = -41;
    else if (k.getcursor && key == SDLK_DOWN) r = -42;
    else if (k.getcursor && key == SDLK_LEFT) r = -43;
    else if (key == SDLK_INSERT && k.getinsert) r = -50;
    else if (k.getzxc && key == SDLK_z) r = -51;
    else if (k.getzxc && key == SDLK_x) r = -52;
    else if (k.getzxc && key == SDLK_c) r = -53;
    else if (k.getfunction && functionKeyIndex(key) >= 0) r = -21 - functionKeyIndex(key);
    if (r == 0) return int(KeyMatch::None);
    *result = r;
    return int(KeyMatch::Finish);
}

// As in handleKey, true ends the wait. A trap fires before the pointer position is stored and
// before skipping stops, so this handler leaves both as they were.
bool KorvaneLabel::handleMouseButton(const SDL_Event& event) {
    const int button = event.button.button;
    const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
    const bool menu = (event_mode & MENU_ALLOWED) != 0;
    const bool button_wait = (event_mode & BUTTON_WAIT) != 0;

    // 1.
    if (edit.on()) return false;
    if (automode_on) {
        automode_on = false;
        return false;
    }
    // 2. Traps.
    if ((button == SDL_BUTTON_RIGHT && (trap_mode & 2)) || (button == SDL_BUTTON_LEFT && (trap_mode & 1)))
        return fireTrap();
    // 3.
    mouse_x = event.button.x;
    mouse_y = event.button.y;
    skip_flags &= ~SKIP_ON;
    button_down = false;
    switch (button) {
        case SDL_BUTTON_RIGHT:  // 4.
            if (pressed || !((event_mode & (RIGHT_CLICK_ENDS | BUTTON_WAIT)) || (rmode && menu))) return false;
            if (menu) system_menu_request = rmenuDefined() ? 7 : 6;
            return finishMouse(-1);
        case SDL_BUTTON_LEFT:  // 5. A left click ends any wait.
            if (pressed) button_down = true;
            // The button under the pointer where it was clicked, motion event or not.
            if (event_mode & BUTTON_WAIT) updateHoveredButton(mouse_x, mouse_y);
            return finishMouse(hoveredButton());
        case SDL_BUTTON_WHEELUP:  // 6.
            if (menu) {
                system_menu_request = 5;
                return finishMouse(-2);
            }
            if ((usewheel() && button_wait) || textHistoryOpen()) return finishMouse(-2);
            return false;
        case SDL_BUTTON_WHEELDOWN:  // 7.
            if (wheel_down_advances && menu) return finishMouse(0);
            if ((usewheel() && button_wait) || textHistoryOpen()) return finishMouse(menu ? 0 : -3);
            return false;
        default: return false;  // 8.
    }
}

// Unlike finishMouse this plays no click voice and sets no SKIP_TO_WAIT; steps 5 and 8 do so
// themselves where it applies, and step 7 finishes without either.
bool KorvaneLabel::finishKey(int result) {
    current_button = last_button = result;
    hideWaitCursor();
    return true;
}

bool KorvaneLabel::finishMouse(int result) {
    current_button = last_button = result;
    hideWaitCursor();
    // CLICK_ENDS alone is 0x00C, which masked with 0x102 gives 0, so SKIP_TO_WAIT is set; with
    // BUTTON_WAIT added, 0x00E leaves 0x002 and it is not.
    if (!(event_mode & (BUTTON_WAIT | MENU_ALLOWED))) skip_flags |= SKIP_TO_WAIT;
    playClickVoice();
    return true;
}

// Disarms the trap before jumping, so it fires once and the script must arm it again. The label is
// passed from a local copy, whose text stays valid even if trap_label changes during the jump.
bool KorvaneLabel::fireTrap() {
    trap_mode = 0;
    hideWaitCursor();
    const std::string label = trap_label;
    jumpToLabel(label.c_str());
    return true;
}

void KorvaneLabel::warpToShortcut(int step) {
    const int count = buttonCount();
    // With no buttons the wrap below would settle on index -1 or 0, and neither names a button.
    if (count == 0) return;
    // Wraps both ways: of 3 buttons, +1 from index 2 gives 0 and -1 from index 0 gives 2. An index
    // left over from a longer list is brought back to 0 as well.
    shortcut_index += step;
    if (shortcut_index < 0) shortcut_index = count - 1;
    if (shortcut_index >= count) shortcut_index = 0;
    const IntPoint corner = buttonCorner(shortcut_index);
    warpPointer(corner.x, corner.y);
}

void KorvaneLabel::warpPointer(int device_x, int device_y) {
    const int w = geometry.device_width, h = geometry.device_height;
    // Clamps to the last pixel, as positions run from 0 to size minus 1: with a width of 640, 700
    // becomes 639.
    const int x = device_x < 0 ? 0 : device_x >= w ? w - 1 : device_x;
    const int y = device_y < 0 ? 0 : device_y >= h ? h - 1 : device_y;
    clock.warpPointer(x, y);
}
