/*
 * Checks that read marks, one bit per script position, survive a trip through kidoku.dat. Marks
 * come from loadReadMarks or are built by hand, and the tests compare what writeReadMarks stores
 * with what a later load returns. The vector is one byte longer than the file, so marks in that
 * last byte live only in memory.
 */
#include "script/read_history.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"

using korvane_test::GameDir;

namespace {

std::string rootOf(const GameDir& game) { return game.path() + "\\"; }

TEST(ReadHistory, FileHoldsScriptLengthOverEightBytes) {
    // For 1001 the vector has 126 bytes and the file 125. For 7 and 0 the file holds no bytes, yet
    // the write must still succeed.
    for (size_t script_length : {1000u, 1001u, 7u, 0u}) {
        GameDir game;
        std::vector<uint8_t> marks = loadReadMarks(rootOf(game), script_length);
        ASSERT_EQ(marks.size(), script_length / 8 + 1);
        ASSERT_TRUE(writeReadMarks(rootOf(game), marks, script_length));
        EXPECT_EQ(game.readFile("kidoku.dat").size(), script_length / 8) << script_length;
    }
}

TEST(ReadHistory, MarksSurviveExceptThoseOfTheLastPartialByte) {
    GameDir game;
    const size_t script_length = 1001;
    std::vector<uint8_t> marks = loadReadMarks(rootOf(game), script_length);
    markRead(marks, 0);
    markRead(marks, 9);
    markRead(marks, 999);
    markRead(marks, 1000);  // in the byte that is not stored
    ASSERT_TRUE(writeReadMarks(rootOf(game), marks, script_length));
    // Position 9 is bit 1 of byte 1, counting from the lowest bit, hence 0x02.
    EXPECT_EQ(game.readFile("kidoku.dat")[1], '\x02');
    std::vector<uint8_t> back = loadReadMarks(rootOf(game), script_length);
    EXPECT_TRUE(isMarkedRead(back, 0));
    EXPECT_TRUE(isMarkedRead(back, 9));
    // 999 is the top bit of byte 124, the last one stored.
    EXPECT_TRUE(isMarkedRead(back, 999));
    EXPECT_FALSE(isMarkedRead(back, 1000));
    EXPECT_FALSE(isMarkedRead(back, 1));
}

TEST(ReadHistory, OversizedAndShortFilesFillOnlyWhatFits) {
    GameDir game;
    game.writeFile("kidoku.dat", std::string(500, '\xFF'));
    std::vector<uint8_t> marks = loadReadMarks(rootOf(game), 80);
    ASSERT_EQ(marks.size(), 11u);
    for (size_t i = 0; i < 10; i++) EXPECT_EQ(marks[i], 0xFF);
    EXPECT_EQ(marks[10], 0);  // never read from the file

    game.writeFile("kidoku.dat", std::string(3, '\x01'));
    marks = loadReadMarks(rootOf(game), 80);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(marks[3], 0);
}

TEST(ReadHistory, MarkOutsideTheScriptIsIgnored) {
    std::vector<uint8_t> marks(2, 0);
    // Two bytes cover positions 0 to 15, so 16 is the first one outside.
    markRead(marks, 16);
    EXPECT_FALSE(isMarkedRead(marks, 16));
    EXPECT_EQ(marks[0] | marks[1], 0);
}

TEST(ReadHistory, UnwritableDirectoryIsReported) {
    GameDir game;
    std::vector<uint8_t> marks(3, 0);
    EXPECT_FALSE(writeReadMarks(game.path() + "\\no such dir\\", marks, 16));
}

}  // namespace
