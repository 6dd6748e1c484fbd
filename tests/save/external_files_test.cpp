// The registry and DLL emulation files as text, and the slot texts of the
// save and load screens.
#include "save/external_files.h"
#include "save/save_slot_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two sections share the key name, so the result shows which section a search began in. The
// entries differ in form on purpose: spaces around the equals sign or none, a CRLF line end, and a
// key and value without quotes.
const char* const REGISTRY =
    "[Game]\n"
    "\"name\" = \"first\"\n"
    "\"path\"=\"C:\\\\game\"\r\n"
    "[Other]\n"
    "\"late\" = \"found past the next header\"\n"
    "\"name\" = \"second\"\n"
    "bare = word\n";

// A section header only sets where the search begins, and later headers do not end it. Asking for
// late in Game therefore runs on into Other, while path in Other finds nothing because that line
// lies above the header. With a repeated key the first match after the start wins.
TEST(RegistryFile, KeysAreFoundFromTheirSectionOn) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"Game", "name", std::string("first")},
        {"Game", "path", std::string("C:\\\\game")},  // quoted text is taken as it stands
        {"Game", "late", std::string("found past the next header")},
        {"Other", "name", std::string("second")},
        {"Other", "bare", std::string("word")},
        {"Other", "path", std::nullopt},  // the search starts at the section
        {"game", "name", std::nullopt},   // section names match exactly
        {"Game", "Name", std::nullopt},
        {"Missing", "name", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findRegistryValue(REGISTRY, c.section, c.key), c.value) << c.section << " " << c.key;
}

TEST(RegistryFile, ALineWithoutEqualsSignIsNotAKey) {
    // The first line names the key k but has no equals sign. Were it accepted, the result would be
    // v, so w proves that the search went on to the next line.
    EXPECT_EQ(findRegistryValue("[S]\n\"k\" \"v\"\n\"k\" = \"w\"\n", "S", "k"), std::string("w"));
}

TEST(TextFileLines, LongLinesArriveInPiecesOf255Bytes) {
    const std::string long_line(300, 'x');
    const std::vector<std::string> lines = textFileLines("a\r\n" + long_line + "\nb");
    // The 300 bytes split into 255 and 45, which with a and b makes four entries. The check is
    // fatal because the lines below index the vector.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], std::string(255, 'x'));
    EXPECT_EQ(lines[2], std::string(45, 'x'));
    EXPECT_EQ(lines[3], "b");
}

TEST(DllFile, TheLibrarySectionGivesItsTextAndNumberInOrder) {
    // Each section holds a different irregular form: text after the closing quote, letters after a
    // number, a str line without quotes, a key that merely begins with str, a quote left open, and
    // a ret without digits.
    const std::string file =
        "[first.dll]\n"
        "  str = \"hello\" trailing\n"
        "\tret=  -42abc\n"
        "[second.dll]\n"
        "ret = 7\n"
        "str = no quote\n"
        "strange = \"not a str line\"\n"
        "[third.dll]\n"
        "str = \"open to the end\n"
        "ret = x\n";
    DllSection first = readDllSection(file, "first.dll");
    ASSERT_TRUE(first.found);
    // The values keep the order of the lines in the section, so the str line comes first here and
    // the ret line second.
    ASSERT_EQ(first.values.size(), 2u);
    EXPECT_TRUE(first.values[0].is_text);
    EXPECT_EQ(first.values[0].text, "hello");
    EXPECT_FALSE(first.values[1].is_text);
    EXPECT_EQ(first.values[1].number, -42);

    // A section with only a ret line leaves the text result alone.
    DllSection second = readDllSection(file, "second.dll");
    ASSERT_TRUE(second.found);
    // Neither the unquoted str line nor strange yields a value, which leaves the ret line alone.
    ASSERT_EQ(second.values.size(), 1u);
    EXPECT_FALSE(second.values[0].is_text);
    EXPECT_EQ(second.values[0].number, 7);

    DllSection third = readDllSection(file, "third.dll");
    ASSERT_EQ(third.values.size(), 2u);
    // Without a closing quote the text runs to the end of its line, and the line end is not part
    // of it.
    EXPECT_EQ(third.values[0].text, "open to the end");
    // A ret line without digits still counts as a value, with the number 0.
    EXPECT_EQ(third.values[1].number, 0);

    EXPECT_FALSE(readDllSection(file, "fourth.dll").found);
}

TEST(DllFile, TheNameIsWhatPrecedesTheFirstSlash) {
    EXPECT_EQ(dllName("lib.dll/arg/more"), "lib.dll");
    EXPECT_EQ(dllName("plain"), "plain");
    EXPECT_EQ(dllName(std::string(300, 'n')), std::string(255, 'n'));
}

// Full-width digits 0x82 0x4F + d, the full-width space 0x81 0x40.
std::string wide(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        if (c == ' ') out += "\x81\x40";
        else out += std::string{'\x82', static_cast<char>(0x4F + (c - '0'))};
    }
    return out;
}

TEST(SaveSlotInfo, NumbersAndTimesAreFullWidthText) {
    SaveSlotInfo info;
    // The last argument sets the width: with 9 the number takes one place, with 10 it takes two
    // and a single digit is padded with a full-width space.
    formatSlotNumber(info, 3, 9);
    EXPECT_EQ(std::string(info.number_text), wide("3"));
    formatSlotNumber(info, 3, 10);
    EXPECT_EQ(std::string(info.number_text), wide(" 3"));
    formatSlotNumber(info, 12, 20);
    EXPECT_EQ(std::string(info.number_text), wide("12"));

    info.month = 3;
    info.day = 25;
    info.hour = 0;
    info.minute = 7;
    // The texts are made from the numeric fields, which must be set first. Month, day and hour are
    // padded with a space, but minutes with a zero, so 7 becomes 07.
    formatSlotTime(info);
    EXPECT_EQ(std::string(info.month_text), wide(" 3"));
    EXPECT_EQ(std::string(info.day_text), wide("25"));
    EXPECT_EQ(std::string(info.hour_text), wide(" 0"));
    EXPECT_EQ(std::string(info.minute_text), wide("07"));
}

}  // namespace
