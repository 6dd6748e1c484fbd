// The button waits: btnwait, btnwait2, selectbtnwait and textbtnwait.
#include <algorithm>
#include <cstdint>

#include "run/run_observer.h"
#include "startup/korvane_label.h"

bool KorvaneLabel::textButtonWaitSkips() const {
    return (skip_flags & SKIP_ON) || ((skip_flags & ONE_PAGE) && textgosubKind() == 1) || ctrl_keys != 0;
}

// Steps 3 and 4: the time limit of the wait (-1 none) and the event-mode bits
// that go with it.
int KorvaneLabel::buttonWaitLimit(bool text_wait) {
    int limit = -1;
    if (buttons.button_time_limit > 0) {
        limit = buttons.button_time_limit;
        if (buttons.button_voice_wait) event_mode |= VOICE_WAIT;
    }
    buttons.button_wait_start = nowTicks();
    if (!text_wait) {
        event_mode |= ANIMATE;
        return limit;
    }
    event_mode |= TEXT_BUTTON_WAIT | ANIMATE;
    if (limit < 0) {
        if (automode_on) {
            const int64_t t = automode_time >= 0 ? automode_time : int64_t(charsSinceWait()) * -int64_t(automode_time);
            limit = int(std::min<int64_t>(t, INT32_MAX));
            event_mode |= VOICE_WAIT;
        } else if (autoclick_time > 0) {
            limit = autoclick_time;
        }
    }
    return limit;
}

// Step 7 after the result is stored: the wait's modes end with it.
void KorvaneLabel::endButtonWait() {
    event_mode = 0;
    clearOneShotKeyFlags();
    btndown_mode = false;
    buttons.exbtn_used = false;
    const ClipRect screen = screenArea();
    buttons.button_list.forEach([&](ButtonEntry& e, int) {
        if (e.show == SHOW_NOTHING) return;
        e.show = SHOW_NOTHING;
        markClipped(graphics.dirty, e.image_rect, screen);  // gone at the next refresh
    });
}

HandlerResult KorvaneLabel::buttonWait(ButtonWaitKind kind) {
    script_source.readVariableRef();
    script_source.holdTarget();
    if ((kind == ButtonWaitKind::Btnwait || kind == ButtonWaitKind::Btnwait2) && eraseTextWindow() != 0) {
        // The window leaves the screen with the refresh below, not only at
        // some later one: a hover would otherwise uncover the scene in patches.
        if (graphics.display_state & TEXT_SHOWN) graphics.dirty.addRect(graphics.window_layer.rect);
        graphics.display_state = 0;
    }
    const bool text_wait = kind == ButtonWaitKind::Textbtnwait;

    int result = 0;
    if (text_wait && textButtonWaitSkips()) {
        buttons.button_wait_start = nowTicks();
    } else {
        skip_flags &= ~SKIP_ON;
        shortcut_index = 0;
        runDefaultTag(graphics.dirty);
        showWaitLooks(buttons.button_list, lookTarget(&graphics.dirty));
        runObserver().buttonWaitBegins();
        buttons.button_list.forEach([](const ButtonEntry& e, int) {
            runObserver().buttonShown(e.number, RunRect{e.select_rect.x, e.select_rect.y, e.select_rect.w,
                                                        e.select_rect.h});
        });
        // The entry still under the pointer keeps its look (the hover below
        // sees no change for it).
        if (buttons.hovered_entry) showHoveredLook(*buttons.hovered_entry, lookTarget(&graphics.dirty));
        refreshDirty();
        event_mode = BUTTON_WAIT;
        updateHoveredButton(mouse_x, mouse_y);
        const int limit = buttonWaitLimit(text_wait);
        // A system-menu action (skip, automatic mode, load, reset) ends the
        // command without a result.
        if (waitEvent(limit)) return Continue;
        result = current_button;
    }

    buttons.button_elapsed = int(nowTicks() - buttons.button_wait_start);
    resetCharsSinceWait();
    buttons.button_time_limit = 0;
    if (text_wait && textButtonWaitSkips()) result = 0;

    script_source.setInt(script_source.heldTarget(), result);
    if (kind == ButtonWaitKind::Btnwait && result > 0) {
        deleteAllButtons();
        buttons.exbtn_default_tag.reset();
    }
    endButtonWait();
    return Continue;
}

HandlerResult KorvaneLabel::btnwaitCommand() { return buttonWait(ButtonWaitKind::Btnwait); }
HandlerResult KorvaneLabel::btnwait2Command() { return buttonWait(ButtonWaitKind::Btnwait2); }
HandlerResult KorvaneLabel::selectbtnwaitCommand() { return buttonWait(ButtonWaitKind::Selectbtnwait); }
HandlerResult KorvaneLabel::textbtnwaitCommand() { return buttonWait(ButtonWaitKind::Textbtnwait); }
