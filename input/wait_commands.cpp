// The commands that wait or read the time: wait, delay, the timer commands,
// click, lrclick, and the skip and automatic-mode settings.
#include <climits>

#include "startup/korvane_label.h"

namespace {
// A negative time waits no time (without a limit it would never end).
int waitTime(int64_t ms) { return ms < 0 ? 0 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms); }
}  // namespace

HandlerResult KorvaneLabel::waitCommand() {
    const int32_t ms = script_source.readNumber();
    // CLICK_ENDS is left out, unlike in delay, so the wait runs for its time.
    event_mode = ANIMATE;
    waitEvent(waitTime(ms));
    return Continue;
}

HandlerResult KorvaneLabel::delayCommand() {
    const int32_t ms = script_source.readNumber();
    // Cleared before the wait, so that a click latched earlier does not carry over into it.
    key_click_latch = false;
    event_mode = ANIMATE | CLICK_ENDS;
    waitEvent(waitTime(ms));
    return Continue;
}

HandlerResult KorvaneLabel::resettimerCommand() {
    timer_base = nowTicks();
    return Continue;
}

HandlerResult KorvaneLabel::waittimerCommand() {
    const int32_t ms = script_source.readNumber();
    const int32_t elapsed = static_cast<int32_t>(nowTicks() - timer_base);
    event_mode = ANIMATE;
    // Waits only for what is left since resettimer: 1000 with 400 elapsed waits 600, and with 1200
    // elapsed gives -200, which waitTime raises to 0. The subtraction is done in 64 bits so that a
    // very low ms cannot overflow.
    waitEvent(waitTime(static_cast<int64_t>(ms) - elapsed));
    return Continue;
}

HandlerResult KorvaneLabel::gettimerCommand() {
    // The value is dropped; the read is needed because it leaves the variable in currentTarget for
    // setInt.
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), static_cast<int32_t>(nowTicks() - timer_base));
    return Continue;
}

HandlerResult KorvaneLabel::clickWait(int mode) {
    key_click_latch = false;
    // Skipping ends here, and -1 sets no time limit, so the script stops until the player acts.
    skip_flags &= ~SKIP_ON;
    event_mode = mode;
    waitEvent(-1);
    return Continue;
}

HandlerResult KorvaneLabel::clickCommand() { return clickWait(ANIMATE | CLICK_ENDS); }

HandlerResult KorvaneLabel::lrclickCommand() {
    clickWait(ANIMATE | CLICK_ENDS | RIGHT_CLICK_ENDS);
    // A wait that ends with current_button at -1 stores 0, any other end stores 1.
    save_state.getret_int = current_button == -1 ? 0 : 1;
    return Continue;
}

HandlerResult KorvaneLabel::skipoffCommand() {
    skip_flags &= ~SKIP_ON;
    return Continue;
}

HandlerResult KorvaneLabel::autoclickCommand() {
    autoclick_time = script_source.readNumber();
    return Continue;
}

HandlerResult KorvaneLabel::automode_timeCommand() {
    automode_time = script_source.readNumber();
    return Continue;
}
