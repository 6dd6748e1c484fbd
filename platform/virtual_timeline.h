// The time of an unattended run: a clock that moves only when it is told to,
// one-shot timers that turn into events when the time reaches them, and a
// queue of events (ready ones, and injected ones waiting for their time).
//
// Nothing here reads a real clock or sleeps, and nothing is SDL: Event is any
// copyable record (EngineClock uses SDL_Event). Not thread-safe by itself;
// EngineClock guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

template <typename Event>
class VirtualTimeline {
public:
    static constexpr int TIMER_COUNT = 4;

    uint64_t now() const { return now_; }

    // A one-shot timer: when the time reaches now + delay, event joins the
    // ready queue and the timer is gone. Starting a running timer restarts it.
    // Only timers that end_waits keep an idle wait going (see advanceToNext).
    void startTimer(int slot, uint64_t delay, const Event& event, bool ends_waits) {
        Timer& t = timers_[slot];
        t.active = true;
        t.deadline = now_ + delay;
        t.event = event;
        t.ends_waits = ends_waits;
    }
    void stopTimer(int slot) { timers_[slot].active = false; }
    bool timerActive(int slot) const { return timers_[slot].active; }
    uint64_t timerDeadline(int slot) const { return timers_[slot].deadline; }

    // Ready at once, after the events already ready.
    void post(const Event& event) { ready_.push_back(event); }
    // Ready when the time reaches `at` (at once when it already has); events
    // of one time keep the order they were scheduled in.
    void schedule(uint64_t at, const Event& event) {
        if (at <= now_) ready_.push_back(event);
        else scheduled_.emplace(at, event);
    }

    // The next ready event, without any time passing.
    bool take(Event* event) {
        if (ready_.empty()) return false;
        *event = ready_.front();
        ready_.pop_front();
        return true;
    }
    const Event* peek() const { return ready_.empty() ? nullptr : &ready_.front(); }
    // Takes the first ready event that pred accepts, leaving the others in order.
    template <typename Pred>
    bool takeFirst(Pred pred, Event* event) {
        for (auto it = ready_.begin(); it != ready_.end(); ++it) {
            if (!pred(*it)) continue;
            *event = *it;
            ready_.erase(it);
            return true;
        }
        return false;
    }

    // Moves the time to the next moment something happens: a timer that ends
    // waits, an injected event, or a background timer before either of them.
    // False (and no time passes) when nothing but background timers is left:
    // a wait would never end.
    bool advanceToNext() {
        bool found = false;
        uint64_t next = 0;
        for (const Timer& t : timers_) {
            if (t.active && t.ends_waits && (!found || t.deadline < next)) {
                next = t.deadline;
                found = true;
            }
        }
        if (!scheduled_.empty() && (!found || scheduled_.begin()->first < next)) {
            next = scheduled_.begin()->first;
            found = true;
        }
        if (!found) return false;
        for (const Timer& t : timers_)
            if (t.active && !t.ends_waits && t.deadline < next) next = t.deadline;
        advanceTo(next);
        return true;
    }

    // Moves the time to `to`, releasing on the way, in time order, what falls
    // due; a timer comes before an injected event of the same time.
    void advanceTo(uint64_t to) {
        for (;;) {
            int due_timer = -1;
            for (int i = 0; i < TIMER_COUNT; i++) {
                const Timer& t = timers_[i];
                if (t.active && t.deadline <= to && (due_timer < 0 || t.deadline < timers_[due_timer].deadline))
                    due_timer = i;
            }
            const bool injected_due = !scheduled_.empty() && scheduled_.begin()->first <= to;
            if (due_timer < 0 && !injected_due) break;
            if (due_timer >= 0 && (!injected_due || timers_[due_timer].deadline <= scheduled_.begin()->first)) {
                Timer& t = timers_[due_timer];
                if (t.deadline > now_) now_ = t.deadline;
                t.active = false;
                ready_.push_back(t.event);
            } else {
                auto first = scheduled_.begin();
                if (first->first > now_) now_ = first->first;
                ready_.push_back(first->second);
                scheduled_.erase(first);
            }
        }
        if (to > now_) now_ = to;
    }

    // A frame was presented: the time moves by the frame time, once for all
    // the presents between two waits (a frame may update several rectangles).
    void framePresented() {
        if (frame_counted_) return;
        frame_counted_ = true;
        advanceTo(now_ + frame_time_);
    }
    // The engine waits for an event: the next present starts a new frame.
    void waitBegins() { frame_counted_ = false; }
    void setFrameTime(uint32_t ms) { frame_time_ = ms; }
    uint32_t frameTime() const { return frame_time_; }

    size_t readyCount() const { return ready_.size(); }
    size_t scheduledCount() const { return scheduled_.size(); }

private:
    struct Timer {
        bool active = false;
        bool ends_waits = true;
        uint64_t deadline = 0;
        Event event{};
    };
    uint64_t now_ = 0;
    uint32_t frame_time_ = 16;
    bool frame_counted_ = false;
    Timer timers_[TIMER_COUNT];
    std::deque<Event> ready_;
    std::multimap<uint64_t, Event> scheduled_;
};
