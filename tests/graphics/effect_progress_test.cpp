// A transition whose frames reach nothing of the display (its area lies off
// the screen) still takes its time and ends: on the virtual clock a frame
// counts whether or not anything of it was presented.
#include <gtest/gtest.h>

#include "tests/support/engine_run.h"

using namespace korvane_test;

TEST(EffectProgress, AWindowEffectOffTheScreenEnds) {
    EngineRun run = runScriptInProcess(
        "*define\nwindoweffect 10,500\ngame\n*start\n"
        "setwindow 5000,5000,10,2,20,20,0,2,0,1,1,#999999,5000,5000,5500,5100\n"
        "あ@\nmov %1, 1\nend\n");
    ASSERT_TRUE(run.exit_status.has_value());
    EXPECT_EQ(*run.exit_status, 0);
    EXPECT_EQ(run.number(1), 1);
}
