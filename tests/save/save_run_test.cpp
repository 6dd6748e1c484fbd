// A game played by korvane-run in its own directory: the first run saves and
// ends, the second loads and goes on where the save was made.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

const char* const GAME =
    "*define\n"
    "game\n"
    "*start\n"
    "savefileexist %300,1\n"
    "if %300==1 goto *second\n"
    "mov %0,1\n"
    "はじめのページ\\\n"
    "mov %0,2\n"
    "セーブした所@\n"
    "savegame 1\n"
    "mov %0,3\n"
    "その次\\\n"
    "end\n"
    "*second\n"
    "loadgame 1\n"
    "ロードできなかった\\\n"
    "end\n";

RunResult play(const GameDir& game, const std::string& output) {
    return runProgram(builtProgram("korvane-run"),
                      {game.path(), "--in-place", "-f", testFontPath(), "-o", game.file(output)});
}

TEST(SaveRun, TheSecondRunGoesOnFromTheSavedText) {
    GameDir game;
    game.writeScript(GAME);
    const RunResult first = play(game, "out1");
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_TRUE(game.exists("save1.dat"));
    const RunResult second = play(game, "out2");
    ASSERT_EQ(second.exit_status, 0) << second.err;

    const std::string one = utf8(game.readFile("out1/transcript.txt"));
    const std::string two = utf8(game.readFile("out2/transcript.txt"));
    EXPECT_EQ(one, "はじめのページ\n\nセーブした所\nその次\n\n");
    // The snapshot was of the page's first text (a click wait keeps the page,
    // so no newer snapshot was due at savegame): the run shows it again and
    // goes on, and the text after a failed load never shows.
    EXPECT_EQ(two, "セーブした所\nその次\n\n");
}

}  // namespace
