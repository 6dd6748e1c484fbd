// Conformance games: small scripts under tests/conformance/ that check what
// the language computes with the check / checks subroutines of prelude.inc,
// run by the real korvane program. Each game counts passed and failed checks
// in the global variables %200 and %201 and plans %202 of them; the counts
// reach the test through "gloval.sav", written when the game ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

int32_t readInt(const std::string& bytes, size_t* at) {
    uint32_t v = 0;
    for (int k = 0; k < 4 && *at + static_cast<size_t>(k) < bytes.size(); ++k)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[*at + static_cast<size_t>(k)])) << (8 * k);
    *at += 4;
    return static_cast<int32_t>(v);
}

// The numbers of the first global variables (from 200 on) in a "gloval.sav".
std::vector<int32_t> globalNumbers(const std::string& bytes, int count) {
    std::vector<int32_t> numbers;
    size_t at = 0;
    for (int i = 0; i < count && at < bytes.size(); ++i) {
        numbers.push_back(readInt(bytes, &at));
        while (at < bytes.size() && bytes[at] != '\0') ++at;  // the text
        ++at;
    }
    return numbers;
}

// Runs a game with the prelude after it; the passed, failed and planned counts.
std::vector<int32_t> runGame(const std::string& game, std::string* err) {
    const std::string prelude = readWholeFile(std::string(KORVANE_SOURCE_DIR) + "/tests/conformance/prelude.inc");
    GameDir dir;
    dir.writeScript(game + prelude);
    const RunResult run = runKorvane(dir.playArgs(), 60000);
    *err = run.err;
    if (run.exit_status != 0) return {};
    return globalNumbers(dir.readFile("gloval.sav"), 3);
}

class ConformanceGame : public testing::TestWithParam<const char*> {};

TEST_P(ConformanceGame, EveryCheckPasses) {
    const std::string game = readWholeFile(std::string(KORVANE_SOURCE_DIR) + "/tests/conformance/" + GetParam() + ".txt");
    ASSERT_FALSE(game.empty());
    std::string err;
    const std::vector<int32_t> counts = runGame(game, &err);
    ASSERT_EQ(counts.size(), 3u) << err;
    std::printf("conformance %s: %d passed, %d failed\n", GetParam(), counts[0], counts[1]);
    EXPECT_EQ(counts[1], 0) << "failed checks";
    EXPECT_EQ(counts[0], counts[2]) << "checks run against checks planned";
}

// The harness itself: a wrong expectation, of a number and of a text, is
// counted as failed, not passed, and a check that never runs shows against
// the plan.
TEST(ConformanceHarness, FailingChecksAreCountedAsFailed) {
    std::string err;
    const std::vector<int32_t> counts = runGame(
        "*define\nglobalon\ndefsub check\ndefsub checks\ngame\n"
        "*start\n"
        "mov %200, 0 : mov %201, 0 : mov %202, 4\n"
        "check 1+1, 2\n"
        "check 1+1, 3\n"
        "checks \"ab\", \"abc\"\n"
        "end\n",
        &err);
    ASSERT_EQ(counts.size(), 3u) << err;
    EXPECT_EQ(counts[0], 1);  // passed
    EXPECT_EQ(counts[1], 2);  // failed
    EXPECT_NE(counts[0], counts[2]);  // the game's test would report the missing check too
}

INSTANTIATE_TEST_SUITE_P(Games, ConformanceGame,
                         testing::Values("arithmetic", "control_flow", "strings", "arrays", "aliases"));

}  // namespace
