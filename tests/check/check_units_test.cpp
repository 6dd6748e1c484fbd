// The pure pieces of korvane-check: argument scanning, Shift_JIS rules, part
// line counts, the table of fixed forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/command_forms.h"
#include "check/script_files.h"
#include "check/script_scan.h"
#include "check/sjis_rules.h"
#include "commands/script_parser.h"
#include "startup/korvane_label.h"

namespace {

using script_scan::ArgShape;
using script_scan::ArgSpan;

// The text with NUL padding after it, as the loaded script buffer has.
struct Buffer {
    std::string bytes;
    // The padding ends the text with NULs and gives block reads room behind it. Offsets into the
    // padded copy are also offsets into the original text, which the tests below rely on.
    explicit Buffer(const std::string& text) : bytes(text + std::string(64, '\0')) {}
    const char* s() const { return bytes.c_str(); }
};

std::vector<std::string> split(const std::string& text, bool* trailing = nullptr) {
    Buffer b(text);
    std::vector<ArgSpan> spans;
    // A local flag takes the result first, because splitCommand is handed an address here even
    // when the caller did not ask for the trailing comma.
    bool trailing_comma = false;
    script_scan::splitCommand(b.s(), 0, 0, &spans, &trailing_comma);
    if (trailing) *trailing = trailing_comma;
    std::vector<std::string> out;
    // Cut from the unpadded text, so a span running into the padding would come out short or throw
    // instead of passing unseen.
    for (const ArgSpan& a : spans) out.push_back(text.substr(static_cast<size_t>(a.start), static_cast<size_t>(a.end - a.start)));
    return out;
}

TEST(CheckScan, ArgumentsSplitAtCommasOutsideQuotesAndEndWhereTheDispatcherStops) {
    // Inside quotes ',', ':' and ';' are plain text and blanks around an argument are dropped. The
    // ':' after 2 ends the command, so the mov behind it adds no fourth argument.
    EXPECT_EQ(split("1, \":a;x,y.bmp\" ,  2 :mov %0,1"), (std::vector<std::string>{"1", "\":a;x,y.bmp\"", "2"}));
    EXPECT_EQ(split("\"a\" ;comment, 2"), (std::vector<std::string>{"\"a\""}));
    // After a two-byte character outside quotes, ':' and ';' are text.
    EXPECT_EQ(split("\x82\xa0:b, c\nnext"), (std::vector<std::string>{"\x82\xa0:b", "c"}));
    bool trailing = false;
    // A comma before the line end adds no empty argument; it is reported through the flag, since
    // the list may go on in the next line. An empty place between two commas, as in "a,,b", does
    // count.
    EXPECT_EQ(split("\"x\", *a,\n", &trailing), (std::vector<std::string>{"\"x\"", "*a"}));
    EXPECT_TRUE(trailing);
    split("\"x\", *a\n", &trailing);
    EXPECT_FALSE(trailing);
    EXPECT_TRUE(split("   \n").empty());
    EXPECT_EQ(split("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    // The skip pairs a lead byte with a closing quote; the readers do not.
    EXPECT_EQ(split("\"\x82\",*a:b\n"), (std::vector<std::string>{"\"\x82\"", "*a:b"}));
    EXPECT_FALSE(trailing);
}

TEST(CheckScan, ArgumentShapes) {
    struct Case { const char* text; ArgShape shape; const char* value; };
    // Labels and words come back lowered, and a label also without its '*' and the blank after it,
    // while a colour keeps its case. Anything that needs evaluating or is malformed is Other:
    // "\"a\"+$1" starts like a quoted text but goes on.
    const Case cases[] = {
        {"\"bg\\a.bmp\"", ArgShape::Quoted, "bg\\a.bmp"},
        {"\"a\"+$1", ArgShape::Other, ""},
        {"\"open", ArgShape::Other, ""},
        {"* Label_1", ArgShape::Label, "label_1"},
        {"White", ArgShape::Word, "white"},
        {"-12", ArgShape::Number, "-12"},
        {"12ab", ArgShape::Other, ""},
        {"#FF00aa", ArgShape::Color, "#FF00aa"},
        {"#FF00", ArgShape::Other, ""},
        {"%0+1", ArgShape::Other, ""},
        {"$3", ArgShape::Other, ""},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        const script_scan::ArgValue v =
            script_scan::classifyArgument(b.s(), ArgSpan{0, static_cast<int>(std::strlen(c.text)), 0});
        EXPECT_EQ(static_cast<int>(v.shape), static_cast<int>(c.shape)) << c.text;
        if (c.shape != ArgShape::Other) {
            EXPECT_EQ(v.text, c.value) << c.text;
        }
    }
}

TEST(CheckScan, ConditionsEndWhereTheCommandsOfTheLineBegin) {
    struct Case { const char* text; const char* rest; int lchk; };
    // The scan must tell operators spelled as words from commands: in "2 mod 3 print 1" it goes on
    // through mod and stops at print. Label spans are gathered for lchk and not for fchk, so the
    // line with both gives one.
    const Case cases[] = {
        {"%0 < 3 goto *loop", "goto *loop", 0},
        {"%0==1 && %1 != 2 mov %2,3", "mov %2,3", 0},
        {"$0 == \"abc\" || (%1+2)*3 >= 7 end", "end", 0},
        {"lchk *seen gosub *x", "gosub *x", 1},
        {"fchk \"a.bmp\" && lchk *b goto *c", "goto *c", 1},
        {"-%0 <> 2 mod 3 print 1", "print 1", 0},
    };
    for (const Case& c : cases) {
        Buffer b(c.text);
        std::vector<ArgSpan> lchk;
        const int end = script_scan::scanConditions(b.s(), 0, 0, &lchk);
        // The result is the offset of the first command, so adding it to the unpadded text gives
        // the rest of the line.
        EXPECT_EQ(std::string(c.text + end), c.rest) << c.text;
        EXPECT_EQ(static_cast<int>(lchk.size()), c.lchk) << c.text;
    }
}

TEST(CheckScan, DeepNestingEndsTheScanInsideTheLine) {
    // A scan that called itself for each bracket without a limit could use up the stack here. It
    // may give up early, but must not run past the '\n', which stands at 100001.
    const std::string deep(100000, '(');
    Buffer b(deep + "1\n");
    const int end = script_scan::scanExpression(b.s(), 0);
    EXPECT_LE(end, static_cast<int>(deep.size()) + 1);
}

TEST(CheckSjis, LinesAreJudgedAsTheTokenizerPairsBytes) {
    struct Case { std::string text; SjisFault fault; size_t offset; };
    // The offset names the lead byte, not the byte that breaks the pair: in 82 A0 82 0D the first
    // two bytes pair up, the lead at 2 is followed by 0D, and the fault is given at 2.
    const Case cases[] = {
        {"\x82\xa0\x82\xa2@", SjisFault::None, 0},
        {"abc\xb1\xb2", SjisFault::None, 0},            // half-width katakana are one byte each
        {"ab\x82", SjisFault::LeadAtLineEnd, 2},
        {"\x82\xa0\x82\x0d", SjisFault::BadTrail, 2},
        {"x\x88\x7f", SjisFault::BadTrail, 1},
        {"\xfd\x40", SjisFault::BadLead, 0},
        {"\x82\x5c\x82", SjisFault::LeadAtLineEnd, 2},   // 0x5C after a lead is its trail, not a '\'
    };
    for (const Case& c : cases) {
        // The size leaves out the string's own NUL, so a lead byte in last place is judged as
        // standing at the line end and not as having a NUL for its trail.
        const SjisCheck r = checkSjisLine(c.text.data(), c.text.size());
        EXPECT_EQ(static_cast<int>(r.fault), static_cast<int>(c.fault)) << c.text;
        if (c.fault != SjisFault::None) {
            EXPECT_EQ(r.offset, c.offset) << c.text;
        }
    }
}

TEST(CheckFiles, LineCountsFollowTheLoadersLineEnds) {
    auto count = [](const std::string& t) { return loadedLineCount(reinterpret_cast<const uint8_t*>(t.data()), t.size()); };
    EXPECT_EQ(count(""), 1);
    // Two line ends make three lines, because what follows the last one counts as a line even when
    // empty. The line map adds such counts up, so one too few would shift all later parts.
    EXPECT_EQ(count("a\nb\n"), 3);
    EXPECT_EQ(count("a\r\nb"), 2);
    EXPECT_EQ(count("a\rb\r"), 3);
    EXPECT_EQ(count("\r\r\n"), 3);
}

TEST(CheckFiles, JoinedLinesAreGivenInTheirPart) {
    ScriptLineMap map;
    map.addPart("0.txt", 3);
    map.addPart("01.txt", 2);
    map.addPart("5.txt", 4);
    struct Case { int line; const char* file; int file_line; };
    const Case cases[] = {{0, "0.txt", 1}, {2, "0.txt", 3}, {3, "01.txt", 1}, {5, "5.txt", 1}, {8, "5.txt", 4}};
    for (const Case& c : cases) {
        const SourceLine at = map.locate(c.line);
        EXPECT_EQ(at.file, c.file) << c.line;
        EXPECT_EQ(at.line, c.file_line) << c.line;
    }
    EXPECT_EQ(map.lineCount(), 9);
}

TEST(CheckForms, EveryFixedFormIsACommandOfTheTablesAndWellMade) {
    int count = 0;
    const CommandForm* forms = commandForms(&count);
    // The letters an argument string may use; '[' is no argument but marks where the optional ones
    // begin.
    const std::string kinds = "nslpwmvStxbfkWM[";
    for (int i = 0; i < count; ++i) {
        const char* name = forms[i].name;
        const bool in_tables = findCommand(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, name) ||
                               findCommand(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, name);
        EXPECT_TRUE(in_tables) << name;
        // Comparing addresses and not just names catches a duplicate: the lookup gives back one
        // entry, so the other entry of that name fails.
        EXPECT_EQ(findCommandForm(name), &forms[i]) << name << " listed twice";
        const std::string args = forms[i].args;
        for (char k : args) EXPECT_NE(kinds.find(k), std::string::npos) << name;
        for (int a = 0; a < formArgCount(args.c_str()).max; ++a) {
            // A mask follows its effect kind (a number) and the duration.
            if (formArgKind(args.c_str(), a) == arg_kind::MASK) {
                // Has to stop the test when it fails, as the next line would otherwise ask for the
                // kind of a negative argument.
                ASSERT_GE(a, 2) << name;
                EXPECT_EQ(formArgKind(args.c_str(), a - 2), arg_kind::NUMBER) << name;
            }
        }
    }
    // Two letters before the '[' are required and two after it may follow, so the count runs from
    // 2 to 4.
    EXPECT_EQ(formArgCount("bn[nM").min, 2);
    EXPECT_EQ(formArgCount("bn[nM").max, 4);
    // Positions skip the '[': argument 4 is the letter behind it, and argument 5 lies past the end
    // and gives 0.
    EXPECT_EQ(formArgKind("npnn[n", 4), 'n');
    EXPECT_EQ(formArgKind("npnn[n", 5), 0);
    EXPECT_EQ(findCommandForm("select"), nullptr);  // open-ended: read on its own
}

}  // namespace
