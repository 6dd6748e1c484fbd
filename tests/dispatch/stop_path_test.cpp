// The game stops one way, from any depth: `end`, the end of the last label and
// fatal errors all leave through the engine's exit, which writes what
// outlives the process before a normal end and nothing runs after it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_run.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

std::string game(const std::string& start_body) { return "*define\nglobalon\ngame\n*start\n" + start_body; }

}  // namespace

TEST(StopPath, EndInsideNestedCallsAndLoopsStopsAtOnce) {
    EngineRun run = runScriptInProcess(game(
        "mov %201, 7\n"
        "for %0 = 1 to 3\n"
        "gosub *inner\n"
        "mov %1, 99\n"
        "next\n"
        "mov %2, 99\n"
        "end\n"
        "*inner\n"
        "gosub *deeper\n"
        "return\n"
        "*deeper\n"
        "mov %3, %0\n"
        "end\n"
        "mov %4, 99\n"
        "return\n"));
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.exit_status.has_value());
    EXPECT_EQ(*run.exit_status, 0);
    EXPECT_EQ(run.number(3), 1) << "the innermost command ran once";
    EXPECT_EQ(run.number(1), 0) << "nothing after end ran";
    EXPECT_EQ(run.number(2), 0);
    EXPECT_EQ(run.number(4), 0);
}

TEST(StopPath, FatalErrorsInsideCallsStopWithFailureInProcess) {
    const char* const bodies[] = {
        "gosub *f\nmov %1, 1\nend\n*f\nmov %0, ?7[0]\nreturn\n",  // script error while reading
        "gosub *f\nmov %1, 1\nend\n*f\ngoto *nowhere\nreturn\n",  // missing label
        "gosub *f\nmov %1, 1\nend\n*f\nnumalias a, 1\nreturn\n",  // refused outside the definition section
    };
    for (const char* body : bodies) {
        EngineRun run = runScriptInProcess(game(body));
        ASSERT_TRUE(run.exit_status.has_value()) << body;
        EXPECT_EQ(*run.exit_status, -1) << body;
        EXPECT_EQ(run.number(1), 0) << body;
    }
}

TEST(StopPath, EndWritesThePersistentFilesAndAFatalErrorDoesNot) {
    GameDir ended;
    ended.writeScript(game("mov %201, 5\nend\n"));
    RunResult r = runKorvane(ended.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(ended.exists("gloval.sav"));

    GameDir failed;
    failed.writeScript(game("mov %201, 5\ngoto *nowhere\n"));
    r = runKorvane(failed.playArgs());
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_FALSE(failed.exists("gloval.sav"));
}
