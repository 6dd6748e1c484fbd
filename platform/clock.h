// The engine's one clock: every tick count, timer, event wait, pause and
// frame time of the engine comes from here. Two kinds:
//
// Real (the default): SDL's tick count, SDL timers (their callbacks run on
// SDL's timer thread and only post one event) and SDL's event queue, on which
// waitEvent blocks.
//
// Virtual (tests, unattended runs): the time starts at 0 and moves only
//   - when the engine waits for an event and none is ready: at once to the
//     earliest pending deadline (a timer, or an injected event scheduled for
//     a later time);
//   - by the frame time (16 ms unless set) when a frame is presented: all the
//     presents between two event waits count as one frame;
//   - by a pause (delay).
// Input comes only from injected events; SDL's own queue is not read. The
// same game with the same injected input then runs the same way every time,
// in a fraction of real time. When a wait can never end (no injected event
// left, no timer pending but the animation's), the starved hook may inject
// more; otherwise the wait gets a quit event (the game ends as when the window
// is closed) and starved() becomes true.
//
// Use:
//   KorvaneLabel engine; engine.useVirtualClock();        // before initEngine
//   EngineClock& clock = engine.engineClock();
//   clock.inject(makeKeyEvent(false, SDLK_RETURN));         // ready at once
//   clock.injectAt(1500, makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 10, 20));
//   engine.initEngine(); engine.executeLabel();
//
// Timers: at most one of each kind runs; starting one restarts it. A timer's
// event carries the run it belongs to (user.data1), so an event of a timer
// that was stopped or restarted since is told apart by acceptTimerEvent.
//
// Threads: post() may be called from any thread (mixer callbacks); everything
// else belongs to the main thread. Events that the engine itself makes (sound
// events, timer events) must go through post(), not SDL_PushEvent, so that the
// virtual clock sees them.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/virtual_timeline.h"

enum ClockTimer : int {
    WAIT_TIMER = 0,       // the time limit of a wait
    ANIMATION_TIMER = 1,  // the next animation frame; does not keep an idle virtual wait going
    SOUND_TIMER = 2,      // sound's own (CD track end)
    SPARE_TIMER = 3,
    CLOCK_TIMER_COUNT = 4
};

constexpr uint32_t DEFAULT_FRAME_MS = 16;

class EngineClock {
public:
    EngineClock();
    ~EngineClock();
    EngineClock(const EngineClock&) = delete;
    EngineClock& operator=(const EngineClock&) = delete;

    // Switches to the virtual clock (before the engine starts: a running
    // real timer is not carried over).
    void useVirtual(uint32_t frame_ms = DEFAULT_FRAME_MS);
    bool isVirtual() const { return virtual_; }

    // Milliseconds: SDL's tick count, or the virtual time.
    uint32_t now();

    // Starts (or restarts) a one-shot timer that posts a user event of
    // event_type after delay ms. False when the timer cannot be started (the
    // caller then posts the event itself, with postTimerEvent).
    bool startTimer(int timer, uint32_t delay, int event_type);
    // Stops the timer when it is still running.
    void stopTimer(int timer);
    // Started and neither stopped nor fired (as far as the main thread knows).
    bool timerActive(int timer) const { return timers_[timer].active; }
    // Posts the timer's event at once, as if it had fired.
    void postTimerEvent(int timer, int event_type);
    // True when event is the timer's event of its current run (or posted with
    // postTimerEvent since it was last started); the timer is then over.
    // False for a late event of an earlier run.
    bool acceptTimerEvent(int timer, const SDL_Event& event);

    // Posts an event (any thread). False when the queue refused it.
    bool post(const SDL_Event& event);
    // Blocks until an event is ready and takes it.
    void waitEvent(SDL_Event* event);
    // Takes the next event if one is ready.
    bool pollEvent(SDL_Event* event);
    // The next ready event, left in the queue.
    bool peekEvent(SDL_Event* event);
    // Takes the first ready event whose type is in mask (bits 1 << type).
    bool pollEventOfTypes(uint32_t mask, SDL_Event* event);
    // Pauses for ms (SDL_Delay, or the virtual time moves on).
    void delay(uint32_t ms);
    // A frame was presented on the display.
    void framePresented();
    // Moves the pointer; a motion event follows.
    void warpPointer(int x, int y);

    // ---- Virtual clock only -----------------------------------------------
    // Injected input: ready at once (after what is ready), or at a virtual
    // time in ms (at or before now: at once). In the real clock inject posts.
    void inject(const SDL_Event& event);
    void injectAt(uint32_t time, const SDL_Event& event);
    // Called when a wait could never end; returns true after injecting more.
    void setStarvedHook(std::function<bool()> hook) { starved_hook_ = std::move(hook); }
    bool starved() const { return starved_; }
    // Events ready plus injected ones not yet due.
    size_t pendingEvents();
    uint32_t frameTime() const { return timeline_.frameTime(); }

private:
    struct TimerSlot {
        bool active = false;
        uint32_t generation = 1;  // the run; 0 is no run
        SDL_TimerID id = nullptr;
    };
    void stampTimerEvent(int timer, int event_type, SDL_Event* event) const;
    static void nextRun(TimerSlot& slot);

    bool virtual_ = false;
    TimerSlot timers_[CLOCK_TIMER_COUNT];
    std::mutex mutex_;  // the virtual timeline (post() comes from other threads)
    VirtualTimeline<SDL_Event> timeline_;
    std::function<bool()> starved_hook_;
    bool starved_ = false;
};

// Events as SDL delivers them, for injection.
SDL_Event makeKeyEvent(bool pressed, SDLKey key, SDLMod mod = KMOD_NONE);
SDL_Event makeMouseButtonEvent(bool pressed, int button, int x, int y);
SDL_Event makeMotionEvent(int x, int y);
SDL_Event makeJoyAxisEvent(int axis, int value);
SDL_Event makeUserEvent(int type, int code = 0);
SDL_Event makeQuitEvent();
