// The readers remember what they found at a position. A second reading at the
// same place must be indistinguishable from a first one: same value, same
// current_target (down to the fields an operand leaves alone), same positions
// and comma, with the variables' values of the moment.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "script/script_source.h"
#include "script_fixture.h"
#include "tests/support/game_fixture.h"

using script_test::literal;
using script_test::loadText;
using script_test::scriptErrorText;

namespace {

struct Observed {
    int32_t value = 0;
    std::string text;
    VariableRef target;
    ScriptPosition token_start = 0;
    ScriptPosition read_position = 0;
    bool comma = false;
};

bool sameTarget(const VariableRef& a, const VariableRef& b) {
    return a.kind == b.kind && a.number == b.number && a.index_count == b.index_count &&
           std::memcmp(a.indexes, b.indexes, sizeof a.indexes) == 0;
}

void expectSame(const Observed& first, const Observed& again, const std::string& text) {
    EXPECT_EQ(first.value, again.value) << text;
    EXPECT_EQ(first.text, again.text) << text;
    EXPECT_TRUE(sameTarget(first.target, again.target))
        << text << ": kind " << first.target.kind << "/" << again.target.kind << ", number " << first.target.number
        << "/" << again.target.number << ", indexes " << first.target.index_count << "/" << again.target.index_count;
    EXPECT_EQ(first.token_start, again.token_start) << text;
    EXPECT_EQ(first.read_position, again.read_position) << text;
    EXPECT_EQ(first.comma, again.comma) << text;
}

using Reader = std::function<void(ScriptSource&, Observed*)>;

Observed readAt(ScriptSource& s, ScriptPosition pos, const Reader& reader) {
    Observed r;
    s.setPosition(pos);
    reader(s, &r);
    r.target = s.currentTarget();
    r.token_start = s.tokenStart();
    r.read_position = s.readPosition();
    r.comma = s.commaFollows();
    return r;
}

// Variables and an array whose values depend on round, so a remembered reading
// that kept a value instead of the variable would show.
void setValues(ScriptSource& s, int round) {
    for (int n = 0; n < 10; ++n) s.variableAt(n).number = n + 2 * round;
    s.variableAt(4).number = round;  // a divisor that is 0 in round 0
    s.variableAt(1).setText(round ? "second" : "first");
}

void prepare(ScriptSource& s) {
    const int32_t sizes[] = {40, 9};
    s.declareArray(0, sizes, 2);
    for (int32_t i = 0; i < 41 * 10; ++i) s.arrays()[0].elements[static_cast<size_t>(i)] = 1000 + i;
    s.addNumberAlias("ten", 10);
    s.addTextAlias("greeting", "hello");
}

// Each text is read by a source that reads it twice (the second reading keeps
// what it found) and a third time after the values changed, and by a fresh
// source that reads it only then. Before each reading, "%9"
// at the next line sets every field of current_target, so fields an operand
// leaves alone must be left alone by the second reading too.
void expectRepeatable(const std::vector<std::string>& texts, const Reader& reader) {
    for (const std::string& text : texts) {
        const std::string script = text + "\n%9\n";
        const ScriptPosition other = static_cast<ScriptPosition>(text.size() + 1);
        auto read9 = [](ScriptSource& s, Observed* r) { r->value = s.readNumber(); };

        ScriptSource twice;
        loadText(twice, script);
        prepare(twice);
        setValues(twice, 0);
        for (int reading = 0; reading < 2; ++reading) {
            readAt(twice, other, read9);
            readAt(twice, 0, reader);
        }
        setValues(twice, 1);
        readAt(twice, other, read9);
        const Observed second = readAt(twice, 0, reader);

        ScriptSource fresh;
        loadText(fresh, script);
        prepare(fresh);
        setValues(fresh, 1);
        readAt(fresh, other, read9);
        const Observed first = readAt(fresh, 0, reader);
        expectSame(first, second, text);
    }
}

}  // namespace

TEST(ReadingStore, NumbersReadAgainAsTheGrammarReadsThem) {
    expectRepeatable(
        {
            "%1", "12", "-5", "%1 + %2 * 3 - ?0[%3][2]", "(%1 + 2) * %2", "%%1", "%?0[1][1]", "?0[%1][%2]",
            "?0[1]", "?0", "%1 mod 3", "7 / %4", "7 mod %4", "%1 -", "%1 + nosuch", "nosuch", "\"text\"",
            "-(%2)", "-%2 * -3", "%1, %2", "?0[?0[1][1] - 1000][0], 4", "ten * 2", "%ten", "%2 * 3 + %1",
            "%1 - %2 - %3", "1 + 2 * 3 * 4 - 5", "2 * (3 + (4 - %1)) / 2", "%1+%2", "   %3   ,",
            "?0[%1 + 1][(%2) - 1]", "1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16",
        },
        [](ScriptSource& s, Observed* r) { r->value = s.readNumber(); });
}

TEST(ReadingStore, TargetsAndTextsReadAgainAsBefore) {
    expectRepeatable({"%3", "$4", "i%5", "s$6", "?0[1][2]", "i?0[%1]", "%%1", "$%2", "12", "\"x\"", "%7, %8"},
                     [](ScriptSource& s, Observed*) { s.readVariableRef(); });
    expectRepeatable({"\"abc\"", "*Label", "* spaced", "\"a\" + \"b\"", "#ff0000", "greeting", "$1", "\"x\" + $1",
                      "greeting + $1 + \"!\"", "\"a\", \"b\"", "", "\"" + std::string(60, 'y') + "\""},
                     [](ScriptSource& s, Observed* r) { r->text = s.readStr(); });
}

TEST(ReadingStore, CommandNamesReadAgainWithTheirReadMarks) {
    ScriptSource s;
    loadText(s, "  MoV %1, 2\n");
    s.setReadHistoryOn(true);
    for (int round = 0; round < 2; ++round) {
        s.setPosition(0);
        EXPECT_STREQ(s.readToken(), "mov");
        EXPECT_EQ(s.tokenLength(), 3);
        EXPECT_EQ(s.tokenStart(), 0);
        EXPECT_EQ(s.readPosition(), 6);
        EXPECT_FALSE(s.commaFollows());
        EXPECT_EQ(s.tokenWasRead(), round == 1);
        EXPECT_EQ(s.readMarks()[0] & (1 << 2), 1 << 2);  // the name begins after two blanks
    }
}

TEST(ReadingStore, DefinitionsMadeLaterChangeWhatANameReadsAs) {
    ScriptSource s;
    loadText(s, "later\n");
    EXPECT_EQ(s.readNumber(), 0);
    EXPECT_EQ(s.currentTarget().kind, VAR_NONE);
    s.addNumberAlias("later", 42);
    s.setPosition(0);
    EXPECT_EQ(s.readNumber(), 42);
    EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER | VAR_LITERAL);

    s.addTextAlias("later", "now");
    s.setPosition(0);
    EXPECT_STREQ(s.readStr(), "now");
    s.resetAll();
    s.addTextAlias("later", "again");
    s.setPosition(0);
    EXPECT_STREQ(s.readStr(), "again");
}

// An alias makes again what the grammar made of names, however many
// readings there were since the last change; readings that name nothing
// (numbers and variables joined by operators) read the same before and after.
TEST(ReadingStore, AnAliasRemakesEveryReadingOfANameSinceTheLastChange) {
    for (int lines : {3, 64, 65, 300}) {
        SCOPED_TRACE(lines);
        ScriptSource s;
        std::string text;
        std::vector<ScriptPosition> starts;
        for (int k = 0; k < lines; ++k) {
            starts.push_back(static_cast<ScriptPosition>(text.size()));
            text += k % 3 == 2 ? "%1 + 2\n" : std::to_string(k) + " + later" + std::to_string(k % 2) + "\n";
        }
        loadText(s, text);
        s.variableAt(1).number = 7;
        auto readAll = [&](int alias0, int alias1) {
            for (int k = 0; k < lines; ++k) {
                s.setPosition(starts[static_cast<size_t>(k)]);
                EXPECT_EQ(s.readNumber(), k % 3 == 2 ? 9 : (k % 2 ? alias1 : alias0) + k) << "line " << k;
            }
        };
        readAll(0, 0);
        readAll(0, 0);  // now from the store
        s.addNumberAlias("later0", 40);
        readAll(40, 0);
        s.addNumberAlias("later1", 100);
        readAll(40, 100);
        s.addNumberAlias("other", 1);  // another change, with nothing of the grammar read since
        readAll(40, 100);
    }
}

TEST(ReadingStore, ANewScriptForgetsTheOldOne) {
    ScriptSource s;
    loadText(s, "%1 + 1\n");
    EXPECT_EQ(s.readNumber(), 1);
    loadText(s, "%2 * 5\n");
    s.variableAt(2).number = 3;
    EXPECT_EQ(s.readNumber(), 15);
    EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER | VAR_LITERAL);
    EXPECT_EQ(s.readPosition(), 6);
}

TEST(ReadingStoreDeathTest, ErrorsOfValuesStillComeOnLaterReadings) {
    ScriptSource s;
    loadText(s, "?0[%1] + 1\n");
    const int32_t sizes[] = {3};
    s.declareArray(0, sizes, 1);
    s.variableAt(1).number = 2;
    for (int reading = 0; reading < 2; ++reading) {
        s.setPosition(0);
        EXPECT_EQ(s.readNumber(), 1);
    }
    s.variableAt(1).number = 4;
    s.setPosition(0);
    EXPECT_EXIT(s.readNumber(), testing::ExitedWithCode(255), scriptErrorText("dim[i] <= array.dim[i].", ""));
}

TEST(PassLineFeed, MovesPastALineFeedAsATokenWouldAndNothingElse) {
    ScriptSource s;
    loadText(s, "add %1, 3  \n  , inc %1\n");
    s.setReadHistoryOn(true);
    EXPECT_FALSE(s.passLineFeed());  // a command name comes first
    EXPECT_EQ(s.readPosition(), 0);
    s.readToken();
    s.readVariableRef();
    s.readNumber();
    const ScriptPosition line_feed = 11;
    ASSERT_EQ(s.scriptText()[line_feed], '\n');
    EXPECT_TRUE(s.passLineFeed());
    EXPECT_EQ(s.readMarks()[line_feed / 8] & (1 << (line_feed % 8)), 1 << (line_feed % 8));
    // The blanks and the comma at the start of the next line go with it, as
    // after a line feed token.
    EXPECT_STREQ(s.readToken(), "inc");
}

TEST(PassLineFeed, TakesBlanksBeforeTheLineFeedAndNothingElse) {
    // Text, where passing starts, whether a line feed is passed, where the
    // read position ends.
    struct Case {
        const char* text;
        ScriptPosition from;
        bool passed;
        ScriptPosition after;
    } const cases[] = {
        {"end\nmov", 3, true, 4},        // the line feed right there
        {"end \t \nmov", 3, true, 7},   // blanks and tabs first
        {"end  mov\n", 3, false, 3},     // a command after the blanks
        {"end  ;x\n", 3, false, 3},      // a comment is not a line feed
        {"end   ", 3, true, 7},           // blanks up to the line feed that ends every loaded text
        {"a\n", -1, false, -1},           // the end of the text (-1: its length)
        {"a\n\n", 1, true, 2},          // only one line feed at a time
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, c.text);
        s.setPosition(c.from < 0 ? s.scriptLength() : c.from);
        EXPECT_EQ(s.passLineFeed(), c.passed) << c.text;
        EXPECT_EQ(s.readPosition(), c.after < 0 ? s.scriptLength() : c.after) << c.text;
    }
}

namespace {

// What the script fuzz target does with an input: the form byte, then the text
// read as a command's arguments; each argument read, compiled again after the
// store was emptied, and read from the store again gives the same reading.
void expectSameReadingsOf(const std::string& bytes) {
    ScriptSource s;
    s.setFileLogQuery([](const char* name) { return name[0] == 'a'; });
    const std::string text = bytes.substr(1);
    loadText(s, text);
    s.readToken();
    const ScriptPosition at = s.readPosition();
    const Reader readers[] = {
        [](ScriptSource& src, Observed* r) { r->value = src.readNumber(); },
        [](ScriptSource& src, Observed*) { src.readVariableRef(); },
    };  // (as text both inputs are the "parseStr: ) is not found." error, every time)
    for (const Reader& reader : readers) {
        const Observed first = readAt(s, at, reader);
        s.invalidateReadings();
        expectSame(first, readAt(s, at, reader), text);
        expectSame(first, readAt(s, at, reader), text);
    }
}

}  // namespace

TEST(ReadingStore, InputsThatOnceReadDifferentlyTheSecondTime) {
    for (const char* name : {"script-fuzz-paren-1.bin", "script-fuzz-paren-2.bin"}) {
        const std::string bytes = korvane_test::readWholeFile(std::string(KORVANE_SOURCE_DIR) + "/../shared/repro/" + name);
        if (bytes.empty()) continue;  // the shared folder is not beside every checkout
        expectSameReadingsOf(bytes);
    }
    // The same inputs as bytes here, so the test holds without the shared folder.
    expectSameReadingsOf(std::string("\x00" "c(%3)", 6));
    expectSameReadingsOf(std::string("\x00" "h( %1111)\t", 11));
}

TEST(ReadingStore, EveryChangeOfMeaningStartsANewGeneration) {
    ScriptSource s;
    loadText(s, "name\n");
    uint32_t g = s.readingGeneration();
    auto moved = [&] {
        const bool changed = s.readingGeneration() != g;
        g = s.readingGeneration();
        return changed;
    };
    s.addNumberAlias("name", 1);
    EXPECT_TRUE(moved());
    s.addTextAlias("name", "t");
    EXPECT_TRUE(moved());
    s.resetAll();
    EXPECT_TRUE(moved());
    loadText(s, "name\n");
    EXPECT_TRUE(moved());
    s.variableAt(1).number = 5;  // values do not change how text reads
    s.declareArray(0, nullptr, 0);
    EXPECT_FALSE(moved());
    // A reading made before a new generation is made again under it.
    EXPECT_EQ(s.readNumber(), 0);
    s.addNumberAlias("name", 9);
    s.setPosition(0);
    EXPECT_EQ(s.readNumber(), 9);
}
