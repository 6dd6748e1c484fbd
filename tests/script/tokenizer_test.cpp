/*
 * Checks how a ScriptSource cuts a loaded script into tokens, and how it reads names, moves its
 * position and handles the token buffer. The tests load a text or set the buffer directly, call
 * the reader and look at what is left: buffer, text flag, comma flag, read position. readToken
 * leaves a command's arguments unread, so a test either reads them itself, skips them with
 * skipCommandRest or uses lines where the words after a name pass as tokens of their own. The last
 * tests cover the click-wait match and the full-width number formatter, which needs no script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_source.h"
#include "tests/script/script_fixture.h"
#include "tests/support/game_fixture.h"

using korvane_test::sjis;
using script_test::loadText;
using script_test::scriptErrorText;

namespace {

// Holds its own copy of the text, because the next readToken writes over the token buffer.
struct Token {
    std::string text;
    bool is_text;
    bool comma;
};

// Tokens of a whole script, without running any command's arguments.
std::vector<Token> tokens(ScriptSource& s, int count) {
    std::vector<Token> out;
    for (int i = 0; i < count; ++i) {
        s.readToken();
        out.push_back({s.tokenBuffer(), s.isTextToken(), s.commaFollows()});
    }
    return out;
}

}  // namespace

TEST(Tokenizer, CommandsSeparatorsAndCommentsOfOneLine) {
    ScriptSource s;
    loadText(s, "mov %0,1:MOV %1,2 ;x\n");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(s.readToken());
        if (seen.back() != "mov") continue;
        // Without these two reads the next readToken would start at "%0" and not at the separator.
        s.readNumber();  // the handler's arguments
        EXPECT_TRUE(s.commaFollows());
        s.readNumber();
        EXPECT_FALSE(s.commaFollows());
    }
    // The comment token includes its line feed, yet the line feed comes again as a token of its
    // own.
    EXPECT_EQ(seen, (std::vector<std::string>{"mov", ":", "mov", ";x\n", "\n"}));
}

TEST(Tokenizer, TextLineRunsToTheLineEndThroughColonsAndSemicolons) {
    ScriptSource s;
    const std::string line = sjis("１２:３;@");
    loadText(s, line + "\nnext");
    auto t = tokens(s, 3);
    EXPECT_EQ(t[0].text, line);
    EXPECT_TRUE(t[0].is_text);
    EXPECT_EQ(t[1].text, "\n");
    EXPECT_FALSE(t[1].is_text);
    EXPECT_EQ(t[2].text, "next");
}

TEST(Tokenizer, EveryTextStartCharacterStartsAText) {
    for (char c : std::string("0123456789`\"\\@/([!,#")) {
        ScriptSource s;
        loadText(s, std::string(1, c) + "ab:c");
        s.readToken();
        EXPECT_TRUE(s.isTextToken()) << c;
        EXPECT_EQ(s.tokenBuffer(), std::string(1, c) + "ab:c") << c;
    }
    ScriptSource s;
    // These bytes have the high bit set but stand alone, and the blank after them stays in the
    // text.
    loadText(s, "\xb1\xb2 x");  // one-byte kana
    s.readToken();
    EXPECT_TRUE(s.isTextToken());
    EXPECT_STREQ(s.tokenBuffer(), "\xb1\xb2 x");
}

TEST(Tokenizer, TextExpandsVariablesAndDropsTheBlanksAfterThem) {
    struct Case { int32_t value; const char* shown; };
    for (Case c : {Case{12, "１２apples"}, Case{-5, "－５apples"}}) {
        ScriptSource s;
        loadText(s, "%0 apples\n");
        // The value has to be set before readToken, since the variable is expanded while the line
        // is being read.
        s.variableAt(0).number = c.value;
        s.readToken();
        EXPECT_EQ(s.tokenBuffer(), sjis(c.shown));
    }
    ScriptSource s;
    loadText(s, "$1  and ?2[1]!\n");
    s.variableAt(1).setText("xy");
    const int32_t sizes[] = {3};
    s.declareArray(2, sizes, 1);
    // arrays() does not go by the script's array number: array 2 is the only one declared, so it
    // sits at index 0.
    s.arrays()[0].elements[1] = 7;
    s.readToken();
    // Both blanks after $1 are dropped, while the blank before ?2[1] follows a plain word and
    // stays.
    EXPECT_EQ(s.tokenBuffer(), "xyand " + sjis("７") + "!");
}

TEST(Tokenizer, CommandNamesAreLowerCasedAndLabelsReadAsNames) {
    ScriptSource s;
    loadText(s, "MOV v12 dv3 _ab *Label, x\n");
    auto t = tokens(s, 5);
    EXPECT_EQ(t[0].text, "mov");
    EXPECT_EQ(t[1].text, "v12");
    EXPECT_EQ(t[2].text, "dv3");
    EXPECT_EQ(t[3].text, "_ab");
    EXPECT_EQ(t[4].text, "*label");
    EXPECT_TRUE(t[4].comma);
    EXPECT_FALSE(t[3].comma);
}

TEST(Tokenizer, UnknownHeadingCharacterIsReportedAndSkipped) {
    ScriptSource s;
    loadText(s, "&mov\n");
    testing::internal::CaptureStderr();
    s.readToken();
    // The code in brackets is hexadecimal: '&' is 0x26.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "readToken: skip unknown heading character & (26)\n");
    EXPECT_STREQ(s.tokenBuffer(), "mov");
}

TEST(Tokenizer, NulAndTheEndGiveEmptyTokens) {
    ScriptSource s;
    // The explicit length keeps the leading NUL, at which a plain C string would end.
    loadText(s, std::string("\0x", 2));
    s.readToken();
    EXPECT_STREQ(s.tokenBuffer(), "");
    // A NUL is not consumed, so reading again would give the same empty token for ever;
    // skipCommandRest is what moves past it.
    EXPECT_EQ(s.readPosition(), 0);
    s.skipCommandRest();  // what the dispatch does with an empty token
    EXPECT_EQ(s.readPosition(), 2);
    s.setPosition(s.scriptLength());
    s.readToken();
    EXPECT_STREQ(s.tokenBuffer(), "");
    EXPECT_TRUE(s.atEnd());
}

TEST(Tokenizer, TruncatedTwoByteCharacterAtTheEndStaysInside) {
    ScriptSource s;
    // 0x82 opens a two-byte character whose second byte is not there; a step of two would carry
    // the position past the text.
    loadText(s, "\x82");
    s.readToken();
    EXPECT_STREQ(s.tokenBuffer(), "\x82");
    EXPECT_EQ(s.readPosition(), 1);
}

TEST(Tokenizer, TextTokenOf2047BytesFitsAndOneMoreIsAnError) {
    ScriptSource s;
    loadText(s, std::string(2047, '1') + "\n");
    s.readToken();
    EXPECT_EQ(s.tokenLength(), 2047);
    ScriptSource t;
    loadText(t, std::string(2048, '1') + "\n");
    // The read runs in the death test's child process, which must leave with code 255; the 2048th
    // byte is the one refused, so the report shows the 2047 before it.
    EXPECT_EXIT(t.readToken(), testing::ExitedWithCode(255),
                scriptErrorText("addStringBuffer: string exceeds 2048.", std::string(2047, '1')));
}

TEST(Tokenizer, ReadMarksCountSeparatorsAsReadButNotNewCommands) {
    ScriptSource s;
    loadText(s, "mov:~\n");
    s.setReadHistoryOn(true);
    std::vector<bool> first, second;
    for (int pass = 0; pass < 2; ++pass) {
        s.setPosition(0);
        for (int i = 0; i < 4; ++i) {
            s.readToken();
            (pass == 0 ? first : second).push_back(s.tokenWasRead());
        }
    }
    EXPECT_EQ(first, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(second, (std::vector<bool>{true, true, true, true}));
    // One bit per script byte, lowest bit first: 1 + 8 + 16 + 32 = 57 = 0x39.
    EXPECT_EQ(s.readMarks()[0], 0x39);  // the first bytes of the tokens: 0, 3, 4, 5
}

TEST(Tokenizer, NameReaderTakesLabelsWordsAndStringVariables) {
    ScriptSource s;
    loadText(s, "* Start_1 ,Foo $3 +\n");
    s.variableAt(3).setText("fromvar");
    // The blank after '*' is dropped and the capitals are lowered.
    EXPECT_STREQ(s.readName(), "*start_1");
    EXPECT_TRUE(s.commaFollows());
    EXPECT_STREQ(s.readName(), "foo");
    EXPECT_FALSE(s.commaFollows());
    EXPECT_STREQ(s.readName(), "fromvar");
    // '+' cannot begin a name, which gives an empty string and no error.
    EXPECT_STREQ(s.readName(), "");
}

TEST(Tokenizer, WordTestsDoNotConsume) {
    ScriptSource s;
    loadText(s, "for   TO 10\n");
    s.readToken();
    EXPECT_TRUE(s.tokenStartsWith("fo"));
    EXPECT_FALSE(s.tokenStartsWith("form"));
    EXPECT_FALSE(s.nextWordIs("step"));
    EXPECT_TRUE(s.nextWordIs("to"));
    // The position already stands past the three blanks, and both word tests have left it there;
    // "to" matched "TO" whatever the capitals.
    EXPECT_EQ(std::string(s.scriptText() + s.readPosition(), 2), "TO");
}

TEST(Tokenizer, SkipCommandRestHonoursQuotesAndTwoByteCharacters) {
    struct Case { std::string line; std::string rest; };
    const Case cases[] = {
        {"cmd a, b:next", ":next"},
        {"cmd \"a:b;c\", d;x", ";x"},
        {"cmd " + sjis("あ") + "a:b\nz", "z"},  // after a two-byte character ':' is text; its line end is stepped over
        {"cmd a\nz", "\nz"},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, c.line);
        s.readToken();
        s.skipCommandRest();
        // The added line feed is the one the loaded script has after its last line, which the
        // cases leave out.
        EXPECT_EQ(std::string(s.scriptText() + s.readPosition()), c.rest + "\n") << c.line;
    }
}

TEST(Tokenizer, PositionsLinesAndOneLevelPush) {
    ScriptSource s;
    loadText(s, "a\nb\nc\n");
    s.readToken();
    // Reading "a" stops at position 1, before its line feed, so the rest of that line counts as
    // the first of the two: 1 to 2, then 2 to 4.
    s.skipLines(2);
    EXPECT_EQ(s.readPosition(), 4);
    EXPECT_EQ(s.tokenStart(), 4);
    // Saves position 4 and goes on at 2; popPosition brings back the 4.
    s.pushPosition(2);
    EXPECT_STREQ(s.readToken(), "b");
    s.popPosition();
    EXPECT_EQ(s.readPosition(), 4);
    EXPECT_STREQ(s.readToken(), "c");
    s.skipLines(100);
    EXPECT_EQ(s.readPosition(), s.scriptLength());
}

TEST(Tokenizer, CopyHoldAndRestoreKeepTexts) {
    ScriptSource s;
    loadText(s, "other\n");
    s.setTokenBuffer("held text");
    EXPECT_STREQ(s.copyToken(), "held text");
    // The number is kept along with the text and comes back from restoreText, which also turns the
    // text flag on again after "other" cleared it.
    s.holdText(5);
    s.readToken();
    EXPECT_STREQ(s.tokenBuffer(), "other");
    EXPECT_FALSE(s.isTextToken());
    EXPECT_EQ(s.restoreText(), 5);
    EXPECT_STREQ(s.tokenBuffer(), "held text");
    EXPECT_TRUE(s.isTextToken());
    EXPECT_STREQ(s.tokenCopy(), "held text");
}

TEST(Tokenizer, PageWaitTakesTheLineFeedsPlace) {
    ScriptSource s;
    s.setTokenBuffer("abc\n");
    s.appendPageWait('\\');
    EXPECT_STREQ(s.tokenBuffer(), "abc\\\n");
    s.setTokenBuffer("abc");
    s.appendPageWait('@');
    EXPECT_STREQ(s.tokenBuffer(), "abc@");
    s.eraseTokenPrefix(1);
    EXPECT_STREQ(s.tokenBuffer(), "bc@");
}

// The result is the length in bytes of the matched character, or 0 for no wait. '@' and '\' match
// without any list. A listed character gives 0 when another listed one or '@' comes next, so that
// the wait falls on the last of a run; passing true leaves the next character out of account.
TEST(ClickWait, MatchFollowsTheNextCharacter) {
    ScriptSource s;
    EXPECT_EQ(s.clickstrMatch(sjis("。").c_str(), false), 0);  // no list
    EXPECT_EQ(s.clickstrMatch("@", false), 1);
    EXPECT_EQ(s.clickstrMatch("\\x", false), 1);
    s.setClickstr(sjis("。、").c_str());
    const std::string text = sjis("。、あ");
    EXPECT_EQ(s.clickstrMatch(text.c_str(), false), 0);      // 。 followed by 、: wait later
    EXPECT_EQ(s.clickstrMatch(text.c_str() + 2, false), 2);  // 、 followed by あ
    EXPECT_EQ(s.clickstrMatch(text.c_str(), true), 2);
    EXPECT_EQ(s.clickstrMatch(text.c_str() + 4, false), 0);  // あ is not in the list
    EXPECT_EQ(s.clickstrMatch((sjis("。") + "@").c_str(), false), 0);
    EXPECT_EQ(s.clickstrMatch(sjis("、").c_str(), false), 2);  // at the end of the text
}

// A width of -1 takes as many places as the number needs, and 0 gives an empty text. The sign uses
// up a place and digits are cut from the right: -12 in width 2 keeps the sign and the 1.
TEST(WideDigits, WidthFillAndTruncation) {
    struct Case { int32_t value; int width; bool zero; const char* shown; };
    const Case cases[] = {
        {7, 3, true, "００７"},   {-12, 2, false, "－１"}, {5, -1, false, "５"},
        {42, 4, false, "　　４２"}, {0, -1, false, "０"},  {-2147483647 - 1, -1, false, "－２１４７４８３６４８"},
        {123, 0, false, ""},
    };
    for (const Case& c : cases) {
        char out[WIDE_DIGITS_BUFFER];
        int n = formatWideDigits(c.value, c.width, c.zero, out);
        EXPECT_EQ(std::string(out), sjis(c.shown)) << c.value << " " << c.width;
        EXPECT_EQ(n, static_cast<int>(sjis(c.shown).size()));
    }
    char wide[WIDE_DIGITS_BUFFER];
    // The width is capped at the maximum, and the result counts bytes, two for each full-width
    // character.
    EXPECT_EQ(formatWideDigits(1, 100000, false, wide), 2 * WIDE_DIGITS_MAX_WIDTH);
}
