/*
 * Gives the engine its time, one-shot timers and event queue, either from SDL or from a virtual
 * timeline that these methods step forward. Each timer slot has a run number that travels in its
 * events; starting or stopping a timer moves the number on, and acceptTimerEvent refuses an event
 * whose number no longer matches. The mutex guards the timeline, which only the virtual mode
 * fills. The make functions at the end build zeroed SDL events for both modes.
 */
#include "platform/clock.h"

#include <cstring>

namespace {

// A real timer's callback knows only its parameter: the timer, the event type
// and the run, packed into the pointer, so it never touches the clock (which
// may be gone by the time a late callback runs).
constexpr uintptr_t RUN_BITS = 0xFFFFFF;

// Bits 0 to 23 hold the run, 24 to 29 the event type and 30 to 31 the timer, which fits a 32-bit
// pointer. Timer 1, type 25, run 5 packs to 0x59000005. A timer above 3 or a type above 63 would
// lose its high bits.
void* packTimer(int timer, int event_type, uint32_t generation) {
    return reinterpret_cast<void*>((static_cast<uintptr_t>(timer & 0x3) << 30) |
                                   (static_cast<uintptr_t>(event_type & 0x3F) << 24) | (generation & RUN_BITS));
}

Uint32 realTimerFired(Uint32, void* param) {
    const uintptr_t packed = reinterpret_cast<uintptr_t>(param);
    SDL_Event event = makeUserEvent(static_cast<int>((packed >> 24) & 0x3F));
    // Only the run goes into the event; the timer number is not passed on, so the receiver has to
    // know the timer from the event type.
    event.user.data1 = reinterpret_cast<void*>(packed & RUN_BITS);
    SDL_PushEvent(&event);
    return 0;  // one-shot
}

}  // namespace

// Run 0 is never a timer's: an event posted by anyone else carries no run.
void EngineClock::nextRun(TimerSlot& slot) {
    ++slot.generation;
    // Past 0xFFFFFF the low 24 bits become 0, so one more step takes the run to 1.
    if ((slot.generation & RUN_BITS) == 0) ++slot.generation;
}

EngineClock::EngineClock() = default;

EngineClock::~EngineClock() {
    // Removes the SDL timers still running, so none of them fires for a clock that is gone.
    for (int i = 0; i < CLOCK_TIMER_COUNT; i++) stopTimer(i);
}

// Call this before any timer starts: stopTimer picks its branch by the current mode, so an SDL
// timer started earlier would no longer be removed.
void EngineClock::useVirtual(uint32_t frame_ms) {
    virtual_ = true;
    timeline_.setFrameTime(frame_ms);
}

uint32_t EngineClock::now() {
    if (!virtual_) return SDL_GetTicks();
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(timeline_.now());
}

// Stamps the slot's current run, so nextRun has to come first. data1 carries a plain number and is
// not to be dereferenced.
void EngineClock::stampTimerEvent(int timer, int event_type, SDL_Event* event) const {
    *event = makeUserEvent(event_type);
    event->user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(timers_[timer].generation & RUN_BITS));
}

bool EngineClock::startTimer(int timer, uint32_t delay, int event_type) {
    stopTimer(timer);
    TimerSlot& slot = timers_[timer];
    // Needed even after stopTimer, which leaves an inactive slot's run alone: an event from
    // postTimerEvent may still be queued, and this makes it stale.
    nextRun(slot);
    if (virtual_) {
        SDL_Event event;
        stampTimerEvent(timer, event_type, &event);
        std::lock_guard<std::mutex> lock(mutex_);
        timeline_.startTimer(timer, delay, event, timer != ANIMATION_TIMER);
    } else {
        // SDL takes 0 as "no timer"; the shortest wait it runs is 1 ms.
        slot.id = SDL_AddTimer(delay > 0 ? delay : 1, realTimerFired, packTimer(timer, event_type, slot.generation));
        // On failure the slot stays inactive, but its run has moved on, so older events are
        // refused all the same.
        if (!slot.id) return false;
    }
    slot.active = true;
    return true;
}

void EngineClock::stopTimer(int timer) {
    TimerSlot& slot = timers_[timer];
    if (!slot.active) return;
    slot.active = false;
    nextRun(slot);  // a late event of the stopped run is no longer this timer's
    if (virtual_) {
        std::lock_guard<std::mutex> lock(mutex_);
        timeline_.stopTimer(timer);
    } else if (slot.id) {
        SDL_RemoveTimer(slot.id);
        slot.id = nullptr;
    }
}

// Acts as if the timer had fired at once. The slot stays inactive, yet acceptTimerEvent takes the
// event because it compares only the run.
void EngineClock::postTimerEvent(int timer, int event_type) {
    stopTimer(timer);
    nextRun(timers_[timer]);
    SDL_Event event;
    stampTimerEvent(timer, event_type, &event);
    post(event);
}

bool EngineClock::acceptTimerEvent(int timer, const SDL_Event& event) {
    TimerSlot& slot = timers_[timer];
    // If the event carries run 7 and the timer has since been restarted as run 8, it is refused
    // and the new run stays active.
    if (reinterpret_cast<uintptr_t>(event.user.data1) != (slot.generation & RUN_BITS)) return false;
    slot.active = false;
    slot.id = nullptr;  // it fired: nothing to remove
    return true;
}

bool EngineClock::post(const SDL_Event& event) {
    if (!virtual_) {
        // SDL_PushEvent takes a pointer to a non-const event, hence the copy. It returns 0 on
        // success, so a full queue gives false.
        SDL_Event copy = event;
        return SDL_PushEvent(&copy) == 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    timeline_.post(event);
    return true;
}

void EngineClock::waitEvent(SDL_Event* event) {
    if (!virtual_) {
        // What is queued already needs no pumping of the window system's events
        // (SDL_WaitEvent pumps them before each event it takes).
        if (SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_ALLEVENTS) == 1) return;
        // A failed wait would come back at once, again and again: the game ends instead.
        if (!SDL_WaitEvent(event)) *event = makeQuitEvent();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    timeline_.waitBegins();
    // Takes a ready event first, then moves time to the next scheduled one, and asks the hook only
    // when neither is left. If the hook has nothing more either, a quit event ends the wait, which
    // otherwise could never finish.
    for (;;) {
        if (timeline_.take(event)) return;
        if (timeline_.advanceToNext()) continue;
        // The hook may post or inject events, which lock this same mutex, so it must be called
        // unlocked.
        lock.unlock();
        const bool more = starved_hook_ && starved_hook_();
        lock.lock();
        if (more) continue;
        starved_ = true;
        *event = makeQuitEvent();
        return;
    }
}

bool EngineClock::pollEvent(SDL_Event* event) {
    // As in waitEvent, queued events are taken without pumping; SDL_PollEvent pumps only when the
    // queue was empty.
    if (!virtual_) return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_ALLEVENTS) == 1 || SDL_PollEvent(event) == 1;
    std::lock_guard<std::mutex> lock(mutex_);
    return timeline_.take(event);
}

bool EngineClock::peekEvent(SDL_Event* event) {
    // Does not pump, so input the window system has not yet handed to SDL is not seen.
    if (!virtual_) return SDL_PeepEvents(event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1;
    std::lock_guard<std::mutex> lock(mutex_);
    const SDL_Event* next = timeline_.peek();
    if (!next) return false;
    *event = *next;
    return true;
}

bool EngineClock::pollEventOfTypes(uint32_t mask, SDL_Event* event) {
    if (!virtual_) {
        // SDL_PeepEvents does not pump by itself, so fresh input has to be collected first.
        SDL_PumpEvents();
        return SDL_PeepEvents(event, 1, SDL_GETEVENT, mask) == 1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The mask has one bit for each event type: type 2 is matched by mask 4. The check against 32
    // keeps the shift within the mask's width.
    return timeline_.takeFirst([mask](const SDL_Event& e) { return e.type < 32 && ((mask >> e.type) & 1); },
                               event);
}

void EngineClock::delay(uint32_t ms) {
    if (!virtual_) {
        SDL_Delay(ms);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // No real time passes here; only the timeline moves, by the full ms.
    timeline_.advanceTo(timeline_.now() + ms);
}

void EngineClock::framePresented() {
    if (!virtual_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    timeline_.framePresented();
}

void EngineClock::warpPointer(int x, int y) {
    if (!virtual_) {
        SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
        return;
    }
    // SDL_WarpMouse causes a motion event, so the virtual mode posts one in its place.
    inject(makeMotionEvent(x, y));
}

void EngineClock::inject(const SDL_Event& event) { post(event); }

void EngineClock::injectAt(uint32_t time, const SDL_Event& event) {
    // SDL's queue has no schedule, so in real time the event is posted at once and time is
    // ignored.
    if (!virtual_) {
        post(event);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    timeline_.schedule(time, event);
}

// Counts the timeline's events only, ready and still scheduled; SDL's own queue is not included.
size_t EngineClock::pendingEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeline_.readyCount() + timeline_.scheduledCount();
}

SDL_Event makeKeyEvent(bool pressed, SDLKey key, SDLMod mod) {
    SDL_Event e;
    // SDL_Event is a union, so all of it is zeroed; fields not set here, such as the scancode,
    // read as 0.
    std::memset(&e, 0, sizeof e);
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event makeMouseButtonEvent(bool pressed, int button, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.button = static_cast<Uint8>(button);
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}

// Positions are stored as unsigned 16-bit values, so -1 would arrive as 65535. The relative motion
// fields stay 0.
SDL_Event makeMotionEvent(int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Uint16>(x);
    e.motion.y = static_cast<Uint16>(y);
    return e;
}

SDL_Event makeJoyAxisEvent(int axis, int value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = static_cast<Uint8>(axis);
    // The axis value is a signed 16-bit field, so value has to lie within -32768 to 32767.
    e.jaxis.value = static_cast<Sint16>(value);
    return e;
}

SDL_Event makeUserEvent(int type, int code) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    // The type field is one byte. data1 stays null, which is how an event without a timer run
    // looks.
    e.type = static_cast<Uint8>(type);
    e.user.code = code;
    return e;
}

SDL_Event makeQuitEvent() {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    return e;
}
