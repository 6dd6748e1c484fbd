// linepage and linepage2: each text line ends in a wait of its own, a page
// wait or a click wait by the lines left in the window (pages are the
// transcript's paragraphs, every wait one input).
#include <gtest/gtest.h>

#include <string>

#include "run/run_options.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

TEST(LinePage, EveryTextLineEndsInAPageOrAClickWait) {
    const struct {
        const char* setting;
        const char* transcript;
        const char* waits;
    } cases[] = {
        {"linepage\n", "一行目\n\n二行目\n\n三行目\n\n", "waits for input: 3\n"},      // a page each
        {"linepage2 100\n", "一行目\n\n二行目\n\n三行目\n\n", "waits for input: 3\n"},  // always near the end
        {"linepage2 0\n", "一行目\n二行目\n三行目\n", "waits for input: 3\n"},        // click waits on one page
        {"", "一行目\n二行目\n三行目\n", "waits for input: 0\n"},                     // no waits of their own
    };
    for (const auto& c : cases) {
        GameDir game;
        game.writeScript(std::string("*define\n") + c.setting + "game\n*start\n一行目\n二行目\n三行目\nend\n");
        TempDir out;
        const RunResult r =
            runProgram(builtProgram("korvane-run"), {game.path(), "-o", out.file("o"), "-f", testFontPath()}, 30000);
        ASSERT_EQ(r.exit_status, RUN_OK) << c.setting << r.err;
        EXPECT_EQ(readWholeFile(out.file("o/transcript.txt")), c.transcript) << c.setting;
        EXPECT_NE(readWholeFile(out.file("o/summary.txt")).find(c.waits), std::string::npos) << c.setting;
    }
}
