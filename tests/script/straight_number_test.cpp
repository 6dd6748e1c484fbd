// The straight pass of number arguments must make exactly the operations and
// shape the general grammar makes, for every text it takes: a reading made by
// either runs the same code. Texts it does not take are left to the grammar.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "script/argument_compiler.h"
#include "script/reading_store.h"

namespace {

struct Made {
    static constexpr int MOST = 32;  // the most room a test gives
    int count = 0;  // 0: the straight pass did not take the text
    ArgInstr code[MOST > Reading::INLINE_OPS ? MOST : Reading::INLINE_OPS];
    CompiledArgument shape;
};

// The text as a script holds it: the 32 bytes of NUL padding a script text
// has after it, and no more (a read past them is outside the buffer).
std::vector<char> scriptOf(const std::string& text) {
    std::vector<char> s(text.begin(), text.end());
    s.resize(text.size() + 32, '\0');
    return s;
}

Made straight(const std::string& text, int capacity) {
    const std::vector<char> s = scriptOf(text);
    Made made;
    EXPECT_LE(capacity, Made::MOST);
    made.count = ArgumentCompiler::straightNumber(s.data(), 0, made.code, capacity, &made.shape);
    return made;
}

// The way a first reading goes: plainNumber; when an operator follows its
// number, the straight pass from that operator on; else the whole straight pass.
Made plainThenStraight(const std::string& text, int capacity) {
    const std::vector<char> s = scriptOf(text);
    Made made;
    const char* at_operator;
    if (ArgumentCompiler::plainNumber(s.data(), 0, &made.code[0], &made.shape, &at_operator)) {
        made.count = 1;
    } else if (at_operator) {
        made.count = ArgumentCompiler::straightNumberAfter(s.data(), at_operator, made.code, capacity, &made.shape);
        // An operator at the top level: the reader sets the literal kind
        // after such a reading without looking at the shape.
        if (made.count > 0) {
            EXPECT_TRUE(made.shape.literal_at_end) << text;
        }
    } else {
        made.count = ArgumentCompiler::straightNumber(s.data(), 0, made.code, capacity, &made.shape);
    }
    return made;
}

// The general grammar's operations for the text, compared field by field.
void expectSameAsGrammar(const std::string& text, const Made& made) {
    const std::vector<char> s = scriptOf(text);
    VariableStore names;
    names.addNumberAlias("ten", 10);
    ArgInstr slot[Reading::INLINE_OPS];
    std::vector<ArgInstr> spill;
    ArgumentCompiler compiler(s.data(), static_cast<ScriptPosition>(text.size()), names, slot, Reading::INLINE_OPS,
                              &spill);
    const CompiledArgument shape = compiler.number(0);
    ASSERT_EQ(static_cast<size_t>(made.count), compiler.count()) << text;
    for (int i = 0; i < made.count; ++i) {
        const ArgInstr& a = made.code[i];
        const ArgInstr& b = compiler.ops()[i];
        EXPECT_TRUE(a.op == b.op && a.arg == b.arg && a.aux == b.aux && a.value == b.value)
            << text << ": operation " << i << " is " << int(a.op) << "/" << int(a.arg) << "/" << a.value
            << ", the grammar's " << int(b.op) << "/" << int(b.arg) << "/" << b.value;
    }
    EXPECT_EQ(made.shape.start, shape.start) << text;
    EXPECT_EQ(made.shape.end, shape.end) << text;
    EXPECT_EQ(made.shape.flags, shape.flags) << text;
    EXPECT_EQ(made.shape.literal_at_end, shape.literal_at_end) << text;
    EXPECT_EQ(made.shape.number_overflow, shape.number_overflow) << text;
    EXPECT_EQ(made.shape.numbers, shape.numbers) << text;
    EXPECT_EQ(made.shape.texts, shape.texts) << text;
}

// Both ways a first reading goes, with room for capacity operations: each
// makes what the grammar makes whenever it takes the text. True when both took it.
bool bothAsGrammar(const std::string& text, int capacity = Reading::INLINE_OPS) {
    const Made made = straight(text, capacity);
    const Made resumed = plainThenStraight(text, capacity);
    if (made.count > 0) expectSameAsGrammar(text, made);
    if (resumed.count > 0) expectSameAsGrammar(text, resumed);
    EXPECT_EQ(made.count, resumed.count) << text;
    return made.count > 0 && resumed.count > 0;
}

// Whether the grammar, writing into a slot of capacity operations, had to
// go on in the spill vector.
bool grammarSpills(const std::string& text, int capacity) {
    const std::vector<char> s = scriptOf(text);
    VariableStore names;
    std::vector<ArgInstr> slot(static_cast<size_t>(capacity));
    std::vector<ArgInstr> spill;
    ArgumentCompiler compiler(s.data(), static_cast<ScriptPosition>(text.size()), names, slot.data(),
                              static_cast<size_t>(capacity), &spill);
    compiler.number(0);
    return compiler.spilledOver();
}

}  // namespace

TEST(StraightNumber, TakesTheCommonShapesAsTheGrammarReadsThem) {
    const char* const taken[] = {
        "12", "%3", "  %3  , 4", "0", "123456789", "1+2", "2*3", "1+2*3", "2*3+4", "10-4-3", "8/2*2", "7 mod 3",
        "7 MOD%1", "%1 + %2 * 3 - ?0[%3][2]", "?0", "?0[1]", "?%1[2][3]", "? 0 [ 1 ]", "?0[1+2*3][%4 mod 5]",
        "1 + 2 * 3 * 4 - 5", "%1+%2", "%1 - %2 - %3", "1 + ?0[2] * 3", "?0[1]*?0[2]+?0[3]", "12ab", "7 mod(1)", "4\n", "4:mov", "%2 , %3",
    };
    for (const char* text : taken) {
        const Made made = straight(text, Reading::INLINE_OPS);
        EXPECT_GT(made.count, 0) << text;
        expectSameAsGrammar(text, made);
        const Made resumed = plainThenStraight(text, Reading::INLINE_OPS);
        EXPECT_GT(resumed.count, 0) << text;
        expectSameAsGrammar(text, resumed);
    }
}

TEST(StraightNumber, LeavesOtherShapesToTheGrammar) {
    const char* const left[] = {
        "-5", "(1)", "ten", "%ten", "%%1", "% 1", "1234567890", "?0[?0[1]]", "?0[-1]", "?0[1", "?0[1)", "",
        "\"text\"", "$1", "?ten[1]", "1+(2)", "1+ten", "5 + -3", "1 *(2)", "?0[1][2][3][4][5][6][7][8][9][10][11][12][13][14][15][16]"
        "[17][18][19][20][21]",
    };
    for (const char* text : left) EXPECT_EQ(straight(text, Reading::INLINE_OPS).count, 0) << text;
    // More operations than the room: the grammar, which can spill.
    EXPECT_EQ(straight("?%1[1]+?%1[2]+?%1[3]+?%1[4]", Reading::INLINE_OPS).count, 0);
    EXPECT_GT(straight("?%1[1]+?%1[2]+?%1[3]+?%1[4]", 16).count, 0);
}

// Texts made at random from operands, operators, blanks and what may follow
// an argument: whatever the straight pass takes, it makes as the grammar does.
TEST(StraightNumber, AgreesWithTheGrammarOnRandomTexts) {
    const char* const operands[] = {"0",  "7",    "12",    "999999999", "%1",    "%12", "?0", "?0[1]",
                                    "?1[%2][3]", "?%3[4]", "-2", "(5)", "ten", "% 4", "1234567890", "?0[1+%2*3]"};
    const char* const operators[] = {"+", "-", "*", "/", "mod ", "mod", " mod ", "MOD%", "+ -", "*(", ""};
    const char* const blanks[] = {"", " ", "\t", "  "};
    const char* const endings[] = {"", ",", " , ", "\n", ":", ";x", "]", ")", "a"};
    std::mt19937 random(20261222);
    auto pick = [&random](const auto& list) { return list[random() % (sizeof list / sizeof list[0])]; };
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = pick(blanks);
        const int terms = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < terms; ++k) {
            if (k > 0) text += std::string(pick(blanks)) + pick(operators) + pick(blanks);
            text += pick(operands);
        }
        text += std::string(pick(blanks)) + pick(endings);
        const Made made = straight(text, Reading::INLINE_OPS);
        const Made resumed = plainThenStraight(text, Reading::INLINE_OPS);
        if (resumed.count > 0) expectSameAsGrammar(text, resumed);
        if (made.count == 0) continue;
        ++taken;
        EXPECT_EQ(resumed.count, made.count) << text;
        expectSameAsGrammar(text, made);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(taken, 2000);  // the comparison covered many texts
}

// Digit runs of one to nine digits are taken wherever an operand stands; ten
// and more (which may wrap) are left to the grammar, at every place.
TEST(StraightNumber, TakesRunsOfUpToNineDigitsAtEveryOperand) {
    const char* const places[] = {"#", "#+1", "1+#", "%1*#", "%#", "%#-2", "?#", "?#[1]", "?0[#]", "?0[1][#]",
                                  "?0[1+#]", "?0[%#*2]", "1 mod #", "#\t,\t3"};
    const struct {
        std::string digits;
        bool taken;
    } runs[] = {{"7", true},        {"00", true},        {"12345678", true}, {"123456789", true},
                {"000000000", true}, {"999999999", true}, {"1234567890", false}, {"0000000000", false},
                {"99999999999", false}};
    for (const char* place : places) {
        for (const auto& run : runs) {
            std::string text = place;
            text.replace(text.find('#'), 1, run.digits);
            EXPECT_EQ(bothAsGrammar(text), run.taken) << text;
        }
    }
}

// "mod" is an operator only before a blank, a digit, '$', '%' or '?',
// whatever its capitals; otherwise the chain ends before it. At the end of
// the text the bytes after it are the padding.
TEST(StraightNumber, ReadsModAsTheGrammarDoes) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"7 mod 3", true}, {"7 MoD\t3", true},  {"7mod3", true},     {"7 mod%1", true},  {"7 mod?0[1]", true},
        {"7 mod(3)", true}, {"7 modx", true},   {"7 mo", true},      {"7 m", true},      {"7 mod", true},
        {"7 mod ", false}, {"7 mod$1", false},  {"7 mod ten", false}, {"?0[7 mod 3]", true}, {"?0[7mod%1]", true},
        {"?0[7 mod]", false}, {"%1 mod 2 mod 3", true}, {"1 + 2 mod 3", true}, {"1 mod 2 + 3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(bothAsGrammar(c.text), c.taken) << c.text;
}

// Array references: fused into ElementAt when the array number is a constant
// and each of at most eight indexes one constant or variable (an index
// chain that folds counts as one), else Element; a multiplicative operator
// before one joins it as the grammar joins it.
TEST(StraightNumber, MakesArrayReferencesAsTheGrammarDoes) {
    std::string eight = "?0", nine, twenty, twenty_one;
    for (int k = 1; k <= 8; ++k) eight += "[" + std::to_string(k) + "]";
    nine = eight + "[%9]";
    twenty = nine;
    for (int k = 10; k <= 20; ++k) twenty += "[1]";
    twenty_one = twenty + "[1]";
    const struct {
        std::string text;
        bool taken;
    } cases[] = {
        {"?0[2*3]", true},        {"?0[%1*2]", true},        {"?0[1][2*%1+3]", true}, {"?%1[1+1]", true},
        {"2*?0[1]", true},        {"%1*?0[%2]", true},       {"3*?%1[2]", true},      {"%1-?0[1]*2", true},
        {"1+?0[1]+2", true},      {"?0[1]-?0[2]-?0[3]", true}, {"2/?0[1+%1]", true},  {"?0 [1]", true},
        {"?0[1] [2]", true},      {"?0[ %1 ]", true},        {"?0[1 + 2 ]", true},    {eight, true},
        {eight + "*2", true},     {nine, true},              {twenty, true},          {twenty_one, false},
        {"?0[1+]", false},        {"?0[1 2]", false},        {"?0[%1", false},        {"?0[?0[1]]", false},
        {"?0[1+?0[1]]", false},   {"?(1)[1]", false},        {"?-1[1]", false},       {"?0[1]]", true},
    };
    for (const auto& c : cases) {
        const int capacity = Made::MOST;  // room for the longest of them
        EXPECT_EQ(bothAsGrammar(c.text, capacity), c.taken) << c.text;
    }
}

// Whether a reference fuses is settled as its indexes close, and its rows are
// made when it ends: a chain after plain indexes, a ninth index or a variable
// array number leave it unfused (an operator joined to it all the same, whatever
// its later indexes are). An index whose first term is a variable is a
// Var row only when nothing follows it; a constant folds only into the
// constant a multiplicative operator joins it to.
TEST(StraightNumber, FusesAndTakesBackIndexRowsAsTheGrammarDoes) {
    std::string nine_mixed = "?0", twenty_mixed = "?0";
    for (int k = 0; k < 9; ++k) nine_mixed += k % 2 ? "[" + std::to_string(k) + "]" : "[%" + std::to_string(k) + "]";
    for (int k = 0; k < 20; ++k) twenty_mixed += k % 3 ? "[" + std::to_string(k) + "]" : "[%" + std::to_string(k) + "]";
    std::string eight_variables = "?0";
    for (int k = 1; k <= 8; ++k) eight_variables += "[%" + std::to_string(k) + "]";
    const std::string texts[] = {
        "?0[%1+2]",         "?0[%1*2]",          "?0[1][%1 mod 2]",   "?0[%1][%2+1]",       "?0[%1][2][%3*2]",
        "?0[1+2][%3]",      "?0[2*3][%1][4]",    "?0[%1][1+1-2]",     "?0[%1][%2][%3] - 1", nine_mixed,
        nine_mixed + "*2",  twenty_mixed,        eight_variables,     eight_variables + "+%9", "?%1[%2][3]",
        "?%1",              "?%1 * 2",           "2*?%1[1][2]",       "?0+1",              "?0 *2",
        "?0]",              "2*3",               "%1*2*3",            "2*%1*3",            "2 mod 3 mod 4",
        "2*3+4*5",          "1+2*3-4/2",         "?0[2*3*4]",         "?0[%1 mod 3]",      "?0[7/%1*2]",
        "%1 - ?0[1] * 2",   "2*?0[%1]-3",        "%1+?0[1]+?0[%2][3]", "2*" + nine_mixed,   "%1 - 3*" + twenty_mixed,
    };
    for (const std::string& text : texts) EXPECT_TRUE(bothAsGrammar(text, Made::MOST)) << text;
}

// Blanks are spaces and tabs, wherever the grammar allows them.
TEST(StraightNumber, SkipsSpacesAndTabsAsTheGrammarDoes) {
    const char* const taken[] = {"\t%1\t+\t%2 \t* 3", "?\t0\t[\t1\t]\t", "%1\t\t,\t\t2", "1 \t mod \t 2",
                                 "?0[\t%1\t*\t2\t]", "12\t", "%1 +\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t2"};
    for (const char* text : taken) EXPECT_TRUE(bothAsGrammar(text)) << text;
}

// The straight pass gives up for want of room exactly where the grammar,
// writing into a slot of that room, goes on in its spill vector (a constant
// pushed and folded at once needs its slot too): a reading is kept in its
// slot either way or not at all.
TEST(StraightNumber, GivesUpForRoomWhereTheGrammarSpills) {
    const char* const texts[] = {"1+2*3",          "1+2+3+4",           "%1 + %2 * 3 - ?0[%3][2]", "?0[1][2][3]",
                                 "?%1[1][2]*%3",   "2*3*4*5",           "?0[1+2*3][4]",            "%1*2+%2*3+%3*4",
                                 "?0[%1*2] + 1",   "1 mod ?0[1] + 2",   "?0[%1][1][%2][1][%3][1][%4][1][%5]*2",
                                 "2*3*?%1[4]",     "?0[1][2+%1]-3"};
    for (const char* text : texts) {
        for (int capacity = 1; capacity <= 16; ++capacity) {
            const Made made = straight(text, capacity);
            const Made resumed = plainThenStraight(text, capacity);
            const bool spills = grammarSpills(text, capacity);
            EXPECT_EQ(made.count > 0, !spills) << text << " in room for " << capacity;
            EXPECT_EQ(resumed.count > 0, !spills) << text << " in room for " << capacity;
            if (made.count > 0) expectSameAsGrammar(text, made);
            if (resumed.count > 0) expectSameAsGrammar(text, resumed);
        }
    }
}
