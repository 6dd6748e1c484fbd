// The virtual clock: when its time moves, the order in which timers and
// injected events come out, and telling late timer events apart.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/virtual_timeline.h"

namespace {

// Takes out what is due at the present time and leaves the time where it is; events with a later
// deadline stay in the timeline.
std::vector<int> drain(VirtualTimeline<int>& t) {
    std::vector<int> out;
    int e;
    while (t.take(&e)) out.push_back(e);
    return out;
}

}  // namespace

TEST(VirtualTimeline, TimeMovesToTheEarliestDeadlineOnly) {
    VirtualTimeline<int> t;
    t.startTimer(0, 500, 1, true);
    t.schedule(200, 2);
    // The last argument false makes a background timer: it fires when time passes it, but a wait
    // does not count on it.
    t.startTimer(1, 100, 3, false);  // background: fires on the way
    ASSERT_TRUE(t.advanceToNext());
    EXPECT_EQ(t.now(), 100u);
    EXPECT_EQ(drain(t), std::vector<int>{3});
    ASSERT_TRUE(t.advanceToNext());
    EXPECT_EQ(t.now(), 200u);
    EXPECT_EQ(drain(t), std::vector<int>{2});
    ASSERT_TRUE(t.advanceToNext());
    EXPECT_EQ(t.now(), 500u);
    EXPECT_EQ(drain(t), std::vector<int>{1});
    // A timer runs once; firing ends it.
    EXPECT_FALSE(t.timerActive(0));
    EXPECT_FALSE(t.advanceToNext());  // nothing left: a wait would never end
    EXPECT_EQ(t.now(), 500u);
}

TEST(VirtualTimeline, OnlyBackgroundTimersLeftIsStarved) {
    VirtualTimeline<int> t;
    t.startTimer(1, 30, 9, false);
    // Time does not move toward a background timer when nothing else is pending, so it stays at 0
    // with the timer still running.
    EXPECT_FALSE(t.advanceToNext());
    EXPECT_EQ(t.now(), 0u);
    EXPECT_TRUE(t.timerActive(1));
}

TEST(VirtualTimeline, ATimerComesBeforeInputOfTheSameTimeAndInputKeepsItsOrder) {
    VirtualTimeline<int> t;
    t.schedule(100, 1);
    t.schedule(100, 2);
    t.startTimer(0, 100, 3, true);
    t.schedule(50, 4);
    t.advanceTo(100);
    // Event 4 is due at 50 and comes first. At 100 the timer wins although it was started after
    // both inputs were scheduled.
    EXPECT_EQ(drain(t), (std::vector<int>{4, 3, 1, 2}));
}

TEST(VirtualTimeline, StoppedAndRestartedTimers) {
    VirtualTimeline<int> t;
    t.startTimer(0, 100, 1, true);
    t.stopTimer(0);
    EXPECT_FALSE(t.advanceToNext());
    t.startTimer(0, 100, 1, true);
    t.advanceTo(40);
    // Started again at 40, the timer is due at 140 with event 2; the first run's deadline of 100
    // and its event 1 are dropped, so nothing comes out at 139.
    t.startTimer(0, 100, 2, true);  // restarts from now
    t.advanceTo(139);
    EXPECT_TRUE(drain(t).empty());
    t.advanceTo(140);
    EXPECT_EQ(drain(t), std::vector<int>{2});
}

TEST(VirtualTimeline, PresentsBetweenTwoWaitsAreOneFrame) {
    VirtualTimeline<int> t;
    t.setFrameTime(20);
    t.startTimer(0, 30, 1, true);
    t.framePresented();
    t.framePresented();
    // The second present adds no time, since no wait began after the first. Once waitBegins is
    // called, the next present costs another 20.
    EXPECT_EQ(t.now(), 20u);
    t.waitBegins();
    t.framePresented();
    EXPECT_EQ(t.now(), 40u);
    EXPECT_EQ(drain(t), std::vector<int>{1});  // passed on the way
}

TEST(EngineClock, LateEventsOfAStoppedTimerAreNotTheTimers) {
    EngineClock clock;
    clock.useVirtual();
    ASSERT_TRUE(clock.startTimer(WAIT_TIMER, 100, 30));
    clock.delay(100);  // fires: its event is queued
    SDL_Event late;
    ASSERT_TRUE(clock.peekEvent(&late));
    clock.stopTimer(WAIT_TIMER);
    // Same timer and same event type 30, now due at 100 + 50 = 150, while the event of the first
    // run still waits in the queue.
    ASSERT_TRUE(clock.startTimer(WAIT_TIMER, 50, 30));
    clock.waitEvent(&late);
    EXPECT_EQ(late.type, 30);
    // The type alone cannot tell the two runs apart. Refusing the late event must also leave the
    // new run active, as the next line checks.
    EXPECT_FALSE(clock.acceptTimerEvent(WAIT_TIMER, late));
    EXPECT_TRUE(clock.timerActive(WAIT_TIMER));
    SDL_Event current;
    clock.waitEvent(&current);
    EXPECT_EQ(clock.now(), 150u);
    EXPECT_TRUE(clock.acceptTimerEvent(WAIT_TIMER, current));
    EXPECT_FALSE(clock.timerActive(WAIT_TIMER));
    // A posted timer event is the timer's; one of a run posted before is not.
    clock.postTimerEvent(WAIT_TIMER, 30);
    // The second post starts a newer run, which makes the first event out of date before it is
    // read.
    clock.postTimerEvent(WAIT_TIMER, 30);
    SDL_Event first, second;
    clock.waitEvent(&first);
    clock.waitEvent(&second);
    EXPECT_FALSE(clock.acceptTimerEvent(WAIT_TIMER, first));
    EXPECT_TRUE(clock.acceptTimerEvent(WAIT_TIMER, second));
}

TEST(EngineClock, AStarvedWaitAsksForMoreInputThenQuits) {
    EngineClock clock;
    clock.useVirtual();
    int asked = 0;
    // Called when a wait has nothing left to wait for. True means that input was added and the
    // wait goes on; false makes the wait return SDL_QUIT.
    clock.setStarvedHook([&] {
        if (++asked > 1) return false;
        clock.injectAt(clock.now() + 70, makeKeyEvent(false, SDLK_a));
        return true;
    });
    SDL_Event e;
    clock.waitEvent(&e);
    EXPECT_EQ(e.type, SDL_KEYUP);
    // The added key is due 70 after the clock's 0, so time moves there and the clock does not
    // count as starved.
    EXPECT_EQ(clock.now(), 70u);
    EXPECT_FALSE(clock.starved());
    clock.waitEvent(&e);
    EXPECT_EQ(e.type, SDL_QUIT);
    EXPECT_TRUE(clock.starved());
}

TEST(EngineClock, SoundEventsAreTakenOutOfTurn) {
    EngineClock clock;
    clock.useVirtual();
    clock.inject(makeKeyEvent(false, SDLK_a));
    clock.post(makeUserEvent(28, 3));
    SDL_Event e;
    // The mask has one bit for each event type. The key queued earlier is stepped over, not lost:
    // pollEvent still finds it afterwards.
    ASSERT_TRUE(clock.pollEventOfTypes(1u << 28, &e));
    EXPECT_EQ(e.user.code, 3);
    EXPECT_FALSE(clock.pollEventOfTypes(1u << 28, &e));
    ASSERT_TRUE(clock.pollEvent(&e));
    EXPECT_EQ(e.type, SDL_KEYUP);
}
