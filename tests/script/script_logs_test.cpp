/*
 * Checks how a NameLog stores names, turns them into bytes and back, and travels through a file in
 * the game directory. Names enter through lookup, which brings them to one canonical spelling, so
 * the serialised text and parsed entries are compared in that form. Parsing and reading replace
 * what a log held before, which several tests show by adding a name first.
 */
#include "script/script_logs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"

using korvane_test::GameDir;

namespace {

// Builds expected bytes without the serialiser, so that an error there cannot hide itself. XOR
// with the same value undoes itself: 'A' (0x41) becomes 0x1C and back.
std::string xored(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x5D);
    return out;
}

std::string rootOf(const GameDir& game) { return game.path() + "\\"; }

TEST(NameLog, NamesAreKeptInCanonicalFormAndCollapse) {
    NameLog log(FILE_LOG_FILE);
    log.lookup("img/a.bmp", true);
    log.lookup("IMG\\A.BMP", true);
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.entries()[0], "IMG\\A.BMP");
    // Shift_JIS bytes are left alone, even when a trail byte looks like a small letter.
    std::string sjis_name = korvane_test::sjis("画像/ab");
    const std::string* e = log.lookup(sjis_name, true);
    ASSERT_NE(e, nullptr);
    // Only the last three bytes, "/ab", change; everything before them must come back byte for
    // byte.
    EXPECT_EQ(*e, sjis_name.substr(0, sjis_name.size() - 3) + "\\AB");
    // With false, a name that is not found is not added either, so the count below stays at 2.
    EXPECT_EQ(log.lookup("missing", false), nullptr);
    EXPECT_EQ(log.count(), 2);
    EXPECT_TRUE(log.contains("Img/A.bmp"));
    EXPECT_FALSE(log.contains("img/b.bmp"));
}

TEST(NameLog, SerialisesCountThenXoredQuotedNames) {
    NameLog log(LABEL_LOG_FILE);
    log.lookup("start", true);
    log.lookup("a_1", true);
    // The count, line feed and quotes stay plain, names follow each other without a separator, and
    // START before A_1 shows insertion order, not sorting.
    EXPECT_EQ(serializeNameLog(log), "2\n\"" + xored("START") + "\"\"" + xored("A_1") + "\"");
    NameLog empty(LABEL_LOG_FILE);
    EXPECT_EQ(serializeNameLog(empty), "0\n");
}

TEST(NameLog, ParsesWhatItWritesAndDropsDuplicates) {
    NameLog log(LABEL_LOG_FILE);
    // The count says 3, but "start" collapses into START, leaving two entries in order of first
    // appearance.
    parseNameLog(log, "3\n\"" + xored("START") + "\"\"" + xored("start") + "\"\"" + xored("b") + "\"");
    ASSERT_EQ(log.count(), 2);
    EXPECT_EQ(log.entries()[0], "START");
    EXPECT_EQ(log.entries()[1], "B");
    NameLog again(LABEL_LOG_FILE);
    parseNameLog(again, serializeNameLog(log));
    EXPECT_EQ(again.entries(), log.entries());
}

// Damaged files: read as far as they are well formed.
TEST(NameLog, DamagedFilesKeepTheirCompleteEntries) {
    // The count is only an upper limit: a huge one stops where the entries end, a small one cuts
    // them off. A character counts as its distance from '0', so 'x' gives 120 - 48 = 72, and '-'
    // gives 45 - 48 = -3, which reads nothing.
    struct Case {
        const char* what;
        std::string bytes;
        size_t expected_count;
    } cases[] = {
        {"empty file", "", 0},
        {"count only, no line feed", "12", 0},
        {"huge count", "99999999999999999999999\n\"" + xored("A") + "\"", 1},
        {"last entry without closing quote", "2\n\"" + xored("A") + "\"\"" + xored("BC"), 1},
        {"count smaller than entries", "1\n\"" + xored("A") + "\"\"" + xored("B") + "\"", 1},
        {"letter as count (value 72)", "x\n\"" + xored("A") + "\"", 1},
        {"negative count", "-\n\"" + xored("A") + "\"", 0},
        {"lone opening quote", "1\n\"", 0},
    };
    for (const Case& c : cases) {
        NameLog log(LABEL_LOG_FILE);
        // Must be gone after every case, even the empty file, or the counts would be one too high.
        log.lookup("stale", true);
        parseNameLog(log, c.bytes);
        EXPECT_EQ(static_cast<size_t>(log.count()), c.expected_count) << c.what;
    }
}

TEST(NameLog, LongNamesSurviveTheRoundTrip) {
    NameLog log(FILE_LOG_FILE);
    std::string name(1000, 'Q');
    log.lookup(name, true);
    NameLog back(FILE_LOG_FILE);
    parseNameLog(back, serializeNameLog(log));
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.entries()[0], name);
}

TEST(NameLogFile, WrittenAndReadBackInTheGameDirectory) {
    GameDir game;
    NameLog log(LABEL_LOG_FILE);
    log.lookup("start", true);
    ASSERT_TRUE(writeLogFile(log, rootOf(game)));
    EXPECT_EQ(game.readFile("NScrllog.dat"), "1\n\"" + xored("START") + "\"");
    NameLog back(LABEL_LOG_FILE);
    // A read that merged instead of replacing would leave two entries here.
    back.lookup("other", true);
    readLogFile(back, rootOf(game));
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.entries()[0], "START");
}

TEST(NameLogFile, MissingFileGivesAnEmptyLog) {
    GameDir game;
    NameLog log(FILE_LOG_FILE);
    // Without this entry the test could not tell a cleared log from an untouched one.
    log.lookup("x", true);
    readLogFile(log, rootOf(game));
    EXPECT_EQ(log.count(), 0);
}

TEST(NameLogFile, UnwritableDirectoryIsReported) {
    GameDir game;
    NameLog log(LABEL_LOG_FILE);
    EXPECT_FALSE(writeLogFile(log, game.path() + "\\no such dir\\"));
}

}  // namespace
