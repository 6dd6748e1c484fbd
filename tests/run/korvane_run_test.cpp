// The korvane-run program: its folders, its statuses for games that cannot
// start, and what it leaves in the game directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run/run_options.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

RunResult korvaneRun(const std::vector<std::string>& args) {
    return runProgram(builtProgram("korvane-run"), args, 30000);
}

const char* const SHORT_GAME = "*define\ngame\n*start\n一頁。\\\nclick\nend\n";

TEST(KorvaneRun, WritesOnlyIntoItsOutputFolder) {
    GameDir game;
    game.writeScript(SHORT_GAME);
    TempDir out;
    const RunResult r = korvaneRun({game.path(), "-o", out.file("o"), "-f", testFontPath()});
    ASSERT_EQ(r.exit_status, RUN_OK) << r.err;
    EXPECT_EQ(readWholeFile(out.file("o/transcript.txt")), "一頁。\n\n");
    // The page wait and the click.
    EXPECT_NE(readWholeFile(out.file("o/summary.txt")).find("waits for input: 2\n"), std::string::npos);
    // The engine's own files went to the run's copy of the game, not the game.
    EXPECT_TRUE(game.exists("0.txt"));
    for (const char* f : {"envdata", "gloval.sav", "kidoku.dat"}) EXPECT_FALSE(game.exists(f)) << f;
    EXPECT_NE(r.out.find("the game reached its end"), std::string::npos) << r.out;
}

TEST(KorvaneRun, FoldersAndGamesItCannotUse) {
    GameDir game;
    game.writeScript(SHORT_GAME);
    TempDir out;
    writeWholeFile(out.file("busy/notes.txt"), "mine");
    RunResult r = korvaneRun({game.path(), "-o", out.file("busy"), "-f", testFontPath()});
    EXPECT_EQ(r.exit_status, RUN_CANNOT_START);
    EXPECT_NE(r.err.find("did not write"), std::string::npos) << r.err;
    EXPECT_EQ(readWholeFile(out.file("busy/notes.txt")), "mine");

    r = korvaneRun({out.file("no-such-game"), "-f", testFontPath()});
    EXPECT_EQ(r.exit_status, RUN_CANNOT_START);
    EXPECT_NE(r.err.find("cannot open the game directory"), std::string::npos) << r.err;

    GameDir empty;  // no script at all
    r = korvaneRun({empty.path(), "-f", testFontPath()});
    EXPECT_EQ(r.exit_status, RUN_CANNOT_START) << r.err;
}

TEST(KorvaneRun, UsageAndInputFileFaults) {
    RunResult r = korvaneRun({"--help"});
    EXPECT_EQ(r.exit_status, RUN_OK);
    EXPECT_NE(r.out.find("Usage: korvane-run GAMEDIR"), std::string::npos);
    r = korvaneRun({});
    EXPECT_EQ(r.exit_status, RUN_USAGE_ERROR);
    GameDir game;
    game.writeScript(SHORT_GAME);
    r = korvaneRun({game.path(), "-i", game.file("absent.input")});
    EXPECT_EQ(r.exit_status, RUN_USAGE_ERROR);
    EXPECT_NE(r.err.find("cannot read the input file"), std::string::npos) << r.err;
}

TEST(KorvaneRun, HostileScriptsEndWithAStatusNotACrash) {
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"*define\ngame\n*start\nmov\n", RUN_SCRIPT_ERROR},
        {"*define\ngame\n*start\ngosub *none\n", RUN_SCRIPT_ERROR},
        {"*define\ngame\n*start\n*a\ngosub *a\n", RUN_SCRIPT_ERROR},  // the call stack runs out, or the step limit
        {"*define\n*start\n", RUN_OK},  // the end of the script ends the game
        // A lone lead byte, waits with nothing shown, an endless in-text wait.
        {"*define\ngame\n*start\n\x82\n@@@\\\\\\_!w99999999999\n(((/\nend\n", RUN_OK},
        // A colour in the text that is not one is the colour reader's parse error.
        {"*define\ngame\n*start\n#zz\nend\n", RUN_SCRIPT_ERROR},
    };
    for (const auto& c : cases) {
        GameDir game;
        game.writeFile("0.txt", c.script);  // the bytes as they are
        const RunResult r = korvaneRun({game.path(), "-f", testFontPath(), "--max-steps", "200000", "--fail-at-limit"});
        EXPECT_FALSE(r.timed_out) << c.script;
        EXPECT_TRUE(r.exit_status == c.status || r.exit_status == RUN_LIMIT_PASSED) << c.script << "\n" << r.err;
        EXPECT_LT(r.exit_status, 128) << "killed by a signal: " << c.script;
    }
}

}  // namespace
