/*
 * Checks the byte layout of the global-variable file and the environment file, and what the
 * readers make of files that are short, damaged or absent. The expected bytes are built by hand:
 * int32le gives four bytes a number, and a text ends with a NUL. Writers run through serialise,
 * while readers get their bytes from SaveBuffer::load. The last test takes a buffer through real
 * files in a GameDir, including a name that does not exist and a directory that does not exist.
 */
#include "commands/global_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"

using korvane_test::GameDir;

using korvane_test::int32le;

namespace {

// The root is handed over with its separator at the end, and that separator is a backslash.
std::string rootOf(const GameDir& game) { return game.path() + "\\"; }

// Takes the length from the buffer, because the contents hold NUL bytes that would cut a C string
// short.
std::string bytesOf(const SaveBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.length());
}

// Runs the same writer twice on one buffer: the pass after beginSizing measures, the pass after
// beginWriting fills. The callback must therefore write the same fields in both passes and change
// nothing it captures.
template <typename Write>
std::string serialise(Write write) {
    SaveBuffer b;
    b.beginSizing();
    write(b);
    b.beginWriting();
    write(b);
    return bytesOf(b);
}

TEST(GlobalVariableFile, DefaultBorderHolds3896VariablesOfFiveBytes) {
    // The globals run from the border up to 4095, so 4096 - 200 = 3896. An empty variable takes
    // five bytes, four for the number and one for the NUL, which makes 3896 * 5 = 19480. A border
    // at or past 4096 leaves no globals, and a negative one counts as 0.
    ASSERT_EQ(globalValueCount(200), 3896);
    std::vector<GlobalValue> values(3896);
    EXPECT_EQ(serialise([&](SaveBuffer& b) { writeGlobalValues(b, values); }).size(), 19480u);
    EXPECT_EQ(globalValueCount(4096), 0);
    EXPECT_EQ(globalValueCount(5000), 0);
    EXPECT_EQ(globalValueCount(-3), 4096);
}

TEST(GlobalVariableFile, NumberThenTextForEachVariable) {
    std::vector<GlobalValue> values = {{-1, "ab"}, {258, ""}};
    std::string bytes = serialise([&](SaveBuffer& b) { writeGlobalValues(b, values); });
    // The explicit lengths keep the NUL bytes, which a std::string built from a plain literal
    // would drop.
    EXPECT_EQ(bytes, int32le(-1) + std::string("ab\0", 3) + int32le(258) + std::string("\0", 1));
    SaveBuffer r;
    r.load(bytes);
    std::vector<GlobalValue> back = readGlobalValues(r, 2);
    EXPECT_EQ(back[0].number, -1);
    EXPECT_EQ(back[0].text, "ab");
    EXPECT_EQ(back[1].number, 258);
    EXPECT_EQ(back[1].text, "");
}

TEST(GlobalVariableFile, VariablesPastAShortFileAreZeroAndNoText) {
    SaveBuffer r;
    // The first variable uses six bytes. Fewer than four are left for the second number, so it
    // reads as 0 without consuming them and the text that follows picks them up. From then on
    // nothing is left, and the vector still gets the four entries asked for.
    r.load(int32le(7) + std::string("x\0", 2) + std::string("\x05\x00", 2));  // cut inside the second number
    std::vector<GlobalValue> back = readGlobalValues(r, 4);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].number, 7);
    EXPECT_EQ(back[0].text, "x");
    EXPECT_EQ(back[1].number, 0);   // three bytes cannot make a number...
    EXPECT_EQ(back[1].text, "\x05");  // ...so the text reads them as the file says
    EXPECT_EQ(back[2].number, 0);
    EXPECT_EQ(back[3].text, "");
}

TEST(EnvironmentFile, FourteenFieldsInOrder) {
    EnvironmentData env;
    env.fullscreen = true;
    env.speed_index = 2;
    env.font_name = "F";
    env.preference_flag_2 = false;
    env.preference_text = "pt";
    env.voice_level = 100;
    env.effect_level = 80;
    env.music_level = 0;
    // Levels are stored as 100 minus the level, in the order voice, effect, music: 100, 80 and 0
    // become 0, 20 and 100. The three fields after kidokumode are not set by this test and come
    // out as 0, an empty text and 1000.
    std::string expected = int32le(1) + int32le(1) + int32le(2) + int32le(0) + std::string("F\0", 2) + int32le(0) +
                           std::string("pt\0", 3) + int32le(0) + int32le(20) + int32le(100) + int32le(1) + int32le(0) +
                           std::string("\0", 1) + int32le(1000);
    EXPECT_EQ(serialise([&](SaveBuffer& b) { writeEnvironment(b, env); }), expected);
}

TEST(EnvironmentFile, ReadsBackWhatItWrites) {
    EnvironmentData env;
    env.preference_flag_1 = false;
    env.speed_index = 0;
    env.one_page = true;
    // Bytes above 0x7F must come back unchanged, whether char is signed or not.
    env.font_name = "\x82\xa0";
    env.preference_text = "p";
    env.voice_level = 30;
    env.effect_level = 40;
    env.music_level = 50;
    env.kidokumode = false;
    SaveBuffer r;
    r.load(serialise([&](SaveBuffer& b) { writeEnvironment(b, env); }));
    EnvironmentData back;
    readEnvironment(r, back);
    EXPECT_FALSE(back.fullscreen);
    EXPECT_FALSE(back.preference_flag_1);
    EXPECT_EQ(back.speed_index, 0);
    EXPECT_TRUE(back.one_page);
    EXPECT_EQ(back.font_name, "\x82\xa0");
    EXPECT_TRUE(back.preference_flag_2);
    EXPECT_EQ(back.preference_text, "p");
    EXPECT_EQ(back.voice_level, 30);
    EXPECT_EQ(back.effect_level, 40);
    EXPECT_EQ(back.music_level, 50);
    EXPECT_FALSE(back.kidokumode);
}

TEST(EnvironmentFile, EightByteFileAppliesTwoFieldsAndZeroesTheRest) {
    SaveBuffer r;
    // After the two numbers each further field reads as 0 or as an empty text. An empty font name
    // is replaced by the default font, and a stored volume of 0 means level 100. The flags that
    // start out true, preference_flag_2 and kidokumode, end up false.
    r.load(int32le(1) + int32le(1));
    EnvironmentData env;
    readEnvironment(r, env);
    EXPECT_TRUE(env.fullscreen);
    EXPECT_TRUE(env.preference_flag_1);
    EXPECT_EQ(env.speed_index, 0);
    EXPECT_FALSE(env.one_page);
    EXPECT_EQ(env.font_name, ENVIRONMENT_DEFAULT_FONT_NAME);
    EXPECT_EQ(korvane_test::utf8(env.font_name), "ＭＳ ゴシック");
    EXPECT_FALSE(env.preference_flag_2);
    EXPECT_FALSE(env.kidokumode);
    EXPECT_EQ(env.voice_level, 100);
    EXPECT_EQ(env.effect_level, 100);
    EXPECT_EQ(env.music_level, 100);
}

TEST(EnvironmentFile, VolumeFieldsAreHundredMinusTheLevel) {
    SaveBuffer r;
    // The first seven fields only lead up to the volumes: 0, 20 and 100 give the levels 100, 80
    // and 0.
    r.load(int32le(0) + int32le(1) + int32le(1) + int32le(0) + std::string("\0", 1) + int32le(1) + std::string("\0", 1) +
           int32le(0) + int32le(20) + int32le(100));
    EnvironmentData env;
    readEnvironment(r, env);
    EXPECT_EQ(env.voice_level, 100);
    EXPECT_EQ(env.effect_level, 80);
    EXPECT_EQ(env.music_level, 0);
}

TEST(EnvironmentFile, DamagedValuesStayWithinRange) {
    SaveBuffer r;
    // A speed index of 77 falls back to 1. For the volumes, 100 - (-500) = 600 is held at 100 and
    // 100 - 300 = -200 at 0. 100 - INT32_MIN does not fit in 32 bits, so a plain int subtraction
    // would overflow there.
    r.load(int32le(0) + int32le(1) + int32le(77) + int32le(0) + std::string("\0", 1) + int32le(1) + std::string("\0", 1) +
           int32le(-500) + int32le(300) + int32le(INT32_MIN));
    EnvironmentData env;
    readEnvironment(r, env);
    EXPECT_EQ(env.speed_index, 1);
    EXPECT_EQ(env.voice_level, 100);
    EXPECT_EQ(env.effect_level, 0);
    EXPECT_EQ(env.music_level, 100);
}

TEST(EnvironmentFile, ThreeByteFileNeverReadsPastItsEnd) {
    SaveBuffer r;
    // None of the four numbers before the font name can be read from three bytes, and none
    // consumes them, so the font name receives all three.
    r.load(std::string("\x01\x02\x03", 3));
    EnvironmentData env;
    readEnvironment(r, env);
    EXPECT_FALSE(env.fullscreen);
    EXPECT_EQ(env.font_name, "\x01\x02\x03");  // a text runs to the end when no NUL comes
    EXPECT_EQ(env.preference_text, "");
    EXPECT_EQ(env.voice_level, 100);
}

TEST(EnvironmentFile, MissingFileGivesTheDefaultFontAndFullLevels) {
    EnvironmentData env;
    // Starts from a level other than the default, so that the 100 below must come from
    // applyMissingEnvironment.
    env.music_level = 3;
    applyMissingEnvironment(env);
    EXPECT_EQ(env.font_name, ENVIRONMENT_DEFAULT_FONT_NAME);
    EXPECT_EQ(env.music_level, 100);
}

TEST(GameFiles, BufferWrittenWholeAndLoadedBack) {
    GameDir game;
    SaveBuffer b;
    b.beginWriting();
    b.writeInt(42);
    ASSERT_TRUE(writeBufferToGameFile(b, rootOf(game), GLOBALS_FILE));
    EXPECT_EQ(game.readFile("gloval.sav"), int32le(42));
    SaveBuffer r;
    ASSERT_TRUE(loadGameFileIntoBuffer(r, rootOf(game), GLOBALS_FILE));
    EXPECT_EQ(r.readInt(), 42);
    EXPECT_FALSE(loadGameFileIntoBuffer(r, rootOf(game), GLOBALS_FALLBACK_FILE));
    // The directory does not exist, and the write reports that by returning false.
    EXPECT_FALSE(writeBufferToGameFile(b, game.path() + "\\missing dir\\", ENVIRONMENT_FILE));
}

}  // namespace
