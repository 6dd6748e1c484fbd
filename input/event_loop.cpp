// Waiting: waitEvent, the timers of a wait, and the event loop that takes
// SDL's events (through the engine's clock) and hands them to their handlers.
#include "run/run_observer.h"
#include "sound/channel_end.h"
#include "startup/korvane_label.h"

bool KorvaneLabel::waitEvent(int timeout) {
    for (;;) {
        waitOnce(timeout);
        if (system_menu_request == 0) return false;
        if (runSystemMenu()) return true;
    }
}

void KorvaneLabel::waitOnce(int timeout) {
    // Waits do not nest: one started from inside the loop returns at once.
    if (wait_running || clock.timerActive(WAIT_TIMER)) return;
    if (timeout < 0) timeout = -1;
    runObserver().waitStarted(event_mode, timeout);
    if (timeout == 0) {
        clock.postTimerEvent(WAIT_TIMER, WAIT_TIMER_EVENT);
    } else {
        // An animation timer still running from an earlier wait goes on: its
        // clocks were advanced when it started.
        if ((event_mode & ANIMATE) && !clock.timerActive(ANIMATION_TIMER)) {
            const int t = graphics.nextAnimationDelay();
            if (t > 0 && (timeout == -1 || timeout > t)) {
                graphics.advanceAnimationClocks(t);
                clock.startTimer(ANIMATION_TIMER, static_cast<uint32_t>(t), ANIMATION_EVENT);
            } else if (t > 0) {
                graphics.advanceAnimationClocks(timeout);
            }
        }
        if (timeout > 0 && !clock.startTimer(WAIT_TIMER, static_cast<uint32_t>(timeout), WAIT_TIMER_EVENT))
            clock.postTimerEvent(WAIT_TIMER, WAIT_TIMER_EVENT);
    }
    wait_running = true;
    runEventLoop();
    wait_running = false;
    clock.stopTimer(WAIT_TIMER);
}

bool KorvaneLabel::runEventLoop() {
    SDL_Event event;
    for (;;) {
        clock.waitEvent(&event);
        // Only where the pointer is now matters: a run of queued motions is one.
        if (event.type == SDL_MOUSEMOTION) {
            SDL_Event next;
            while (clock.peekEvent(&next) && next.type == SDL_MOUSEMOTION) clock.pollEvent(&event);
        }
        if (handleEvent(event)) return true;
    }
}

bool KorvaneLabel::handleEvent(SDL_Event& event) {
    switch (event.type) {
        case SDL_ACTIVEEVENT:
            if (!event.active.gain) return false;
            [[fallthrough]];
        case SDL_VIDEOEXPOSE:
            if (graphics.update_display && graphics.screen.pixels)
                graphics.update_display(graphics.screen.area());
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return handleKeyEvent(event);
        case SDL_MOUSEMOTION:
            mouse_x = event.motion.x;
            mouse_y = event.motion.y;
            if (event_mode & BUTTON_WAIT) updateHoveredButton(mouse_x, mouse_y);
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (!btndown_mode) return false;
            return handleMouseButton(event);
        case SDL_MOUSEBUTTONUP: return handleMouseButton(event);
        case SDL_JOYAXISMOTION: handleJoystickAxis(event); return false;
        case SDL_QUIT: endGameFromWait(); return true;
        case MUSIC_END_EVENT:
        case CD_TRACK_END_EVENT:
        case MIDI_END_EVENT:
        case MUSIC_END_EVENT_2: handleSoundEvent(event); return false;
        case CHANNEL_END_EVENT: {
            // The end of a voice since replaced does not end the wait for the new one.
            const bool current = countOfEvent(event) == 0 || channelEndIsCurrent(event);
            handleSoundEvent(event);
            if (event.user.code != 0 || !(event_mode & VOICE_WAIT) || !current) return false;
            event_mode &= ~VOICE_WAIT;
            return finishWaitOnTime();
        }
        case WAIT_TIMER_EVENT:
            // A late event of a wait that already ended belongs to no wait.
            if (!clock.acceptTimerEvent(WAIT_TIMER, event)) return false;
            if ((event_mode & VOICE_WAIT) && voicePlaying()) {
                animateWhileWaiting();
                return false;
            }
            return finishWaitOnTime();
        case ANIMATION_EVENT:
            clock.acceptTimerEvent(ANIMATION_TIMER, event);
            animateWhileWaiting();
            return false;
        default: return false;  // joystick buttons, hats and balls, and the rest
    }
}

void KorvaneLabel::animateWhileWaiting() {
    const int t = graphics.nextAnimationDelay();
    if (t > 0) {
        graphics.advanceAnimationClocks(t);
        clock.startTimer(ANIMATION_TIMER, static_cast<uint32_t>(t), ANIMATION_EVENT);
    }
    last_button = 0;
}

// Closing the window or Shift+q: the process ends as `end` ends it. A host
// that lives on (tests, unattended runs) finds no wait running afterwards.
void KorvaneLabel::endGameFromWait() {
    wait_running = false;
    clock.stopTimer(WAIT_TIMER);
    endCommand();
}

bool KorvaneLabel::finishWaitOnTime() {
    current_button = automode_on || autoclick_time > 0 ? 0 : usewheel() ? -5 : -2;
    if ((event_mode & (BUTTON_WAIT | CLICK_ENDS)) && (text_wait_kind == 1 || text_wait_kind == 2)) {
        playClickVoice();
        hideWaitCursor();
    }
    return true;
}

bool KorvaneLabel::handleKeyEvent(SDL_Event& event) {
    SDLKey& key = event.key.keysym.sym;
    key = remapHardwareKey(key);
    const bool pressed = event.type == SDL_KEYDOWN;
    if (const int bit = shiftKeyBit(key)) {
        if (pressed) shift_keys |= bit;
        else shift_keys &= ~bit;
    }
    if (const int bit = ctrlKeyBit(key)) {
        if (pressed) {
            // Held Ctrl skips text: the wait ends now so that skipping starts at once.
            ctrl_keys |= bit;
            current_button = last_button = 0;
            playClickVoice();
            hideWaitCursor();
            return true;
        }
        ctrl_keys &= ~bit;
    }
    if (pressed && !btndown_mode) return false;
    return handleKey(event);
}

// Axes 0 and 1 act as the cursor keys (never Shift or Ctrl, so the key
// tracking has nothing to do); what the key does never ends the wait.
void KorvaneLabel::handleJoystickAxis(const SDL_Event& event) {
    const JoystickStep step = joystickStep(&joystick_direction, event.jaxis.axis, event.jaxis.value);
    if (!step.press && !step.release) return;
    if (step.press && !btndown_mode) return;
    handleKey(makeKeyEvent(step.press, step.key));
}

void KorvaneLabel::pollSoundEvents() {
    constexpr uint32_t SOUND_EVENTS = (1u << MUSIC_END_EVENT) | (1u << CD_TRACK_END_EVENT) |
                                      (1u << MIDI_END_EVENT) | (1u << CHANNEL_END_EVENT) |
                                      (1u << MUSIC_END_EVENT_2);
    SDL_Event event;
    while (clock.pollEventOfTypes(SOUND_EVENTS, &event)) handleSoundEvent(event);
}

uint32_t KorvaneLabel::nowTicks() { return clock.now(); }

void KorvaneLabel::clearOneShotKeyFlags() {
    key_flags = OneShotKeys{};
    btndown_mode = false;
}
