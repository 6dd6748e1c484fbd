/*
 * Checks how a ScriptSource reads numbers, strings, variable references and colours out of script
 * text: the value, the place where reading stops, and the target left behind. The usual path is to
 * load a text, set variables and arrays on the source, read one argument, then inspect
 * currentTarget() and readPosition(). Tests that loop over two readings load their text once and
 * return to the same position, so a first reading and a repeated one must agree. Errors are fatal
 * to the process, so those cases run as death tests that match the exit code and message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/color.h"
#include "script/script_source.h"
#include "tests/script/script_fixture.h"

using script_test::literal;
using script_test::loadText;
using script_test::scriptErrorText;

namespace {

// Evaluates one expression argument; rest is what readNumber left unread.
int32_t evaluate(const std::string& expression, std::string* rest = nullptr, ScriptSource* with = nullptr) {
    // Without a source passed in, the expression sees fresh variables and arrays. With one, only
    // the text is replaced: the numbers, arrays and aliases set earlier on it stay, which lets a
    // test evaluate many expressions against one setup.
    ScriptSource own;
    ScriptSource& s = with ? *with : own;
    loadText(s, expression);
    int32_t value = s.readNumber();
    // The rest ends in a line feed even when the expression passed in has none, so expected
    // remainders are written like "ab\n" for "12ab".
    if (rest) *rest = std::string(s.scriptText() + s.readPosition());
    return value;
}

}  // namespace

// Operators of equal rank group from the left: 10-4-3 is (10-4)-3 = 3, not 9. Results wrap to 32
// bits, so 65536*65536 gives 0 and the constant 4294967297, which is 2^32+1, gives 1. Division
// truncates toward zero (-7/2 is -3), and dividing by 0 or taking mod 0 yields 0 instead of
// failing.
TEST(Expression, PrecedenceAssociativityAndArithmetic) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"1+2*3", 7},        {"2*3+4", 10},       {"10-4-3", 3},         {"7 mod 3", 1},
        {"-7/2", -3},        {"-7 mod 2", -1},    {"5/0", 0},            {"5 mod 0", 0},
        {"8/2*2", 8},        {"1+2*3*4-5", 20},   {"-(2+3)*2", -10},     {"(1+2)*(3+4)", 21},
        {"2147483647+1", -2147483647 - 1},        {"65536*65536", 0},    {"-2147483648", -2147483647 - 1},
        {"4294967297", 1},     {"12 - 2 * 3 + 8 / 4", 8},
        {"7 mod%0", 0},      {"7 MOD 4", 3},      {"( 3 )", 3},          {"- 4", -4},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(c.text), c.value) << c.text;
}

// When no operand can be read after an operator, the position goes back to before that operator
// and the value so far stands. In "2*unknown" the result is 2 and "*unknown" is left for whatever
// reads next.
TEST(Expression, OperatorWithoutOperandIsTakenBack) {
    struct Case { const char* text; int32_t value; const char* rest; };
    const Case cases[] = {
        {"5 + -3", 5, "+ -3\n"},   // the second operand reads nothing
        {"7 mod(2)", 7, "mod(2)\n"},  // mod before '(' is no operator
        {"12ab", 12, "ab\n"},
        {"2*unknown", 2, "*unknown\n"},
        {"3 x", 3, "x\n"},
    };
    for (const Case& c : cases) {
        std::string rest;
        EXPECT_EQ(evaluate(c.text, &rest), c.value) << c.text;
        // Comparing the remainder as well as the value matters: a reader that swallowed the
        // dangling operator would still return the right number.
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(Expression, VariablesArraysAndAliases) {
    ScriptSource s;
    loadText(s, "");
    // Nested references go through these values: %%0 reads %0 = 7 and then %7 = 70. In "%-1" the
    // minus is not part of the variable's number: the % finds no operand and means %0, so the
    // result is 7 - 1 = 6.
    s.variableAt(0).number = 7;
    s.variableAt(7).number = 70;
    s.variableAt(1).number = 2;
    s.variableAt(2).number = 5;
    s.variableAt(3).number = 1;
    s.variableAt(5000).number = 9;
    s.variableAt(-1).number = -9;
    s.variableAt(9).number = -1;
    s.variableAt(10).number = -2147483647 - 1;
    // Declared sizes are the highest allowed indexes, not lengths. {2, 3} therefore makes 3 by 4
    // elements, and ?0[1][2] lies at 1*4 + 2 = 6.
    const int32_t sizes[] = {2, 3};
    s.declareArray(0, sizes, 2);
    s.arrays()[0].elements[1 * 4 + 2] = 100;  // ?0[1][2]
    s.addNumberAlias("ten", 10);
    s.addNumberAlias("ten", 99);  // the first definition wins
    struct Case { const char* text; int32_t value; };
    // A blank inside the brackets or before the first one is accepted, but a blank between two
    // index pairs ends the element: "?0[1] [2]" reads ?0[1], which is 0, while "? 0 [ 1 ][ 2 ]"
    // reads 100.
    const Case cases[] = {
        {"%%0", 70},  {"%5000", 9},  {"%%9", -9},  {"%-1", 6},  {"% 1", 2},  {"%ten", -2147483647 - 1},  {"TEN*2", 20},
        {"%10/%9", -2147483647 - 1},  {"%10 mod %9", 0},  {"%10*%9", -2147483647 - 1},
        {"%1 + %2 * 3 - ?0[%3][2]", -83},  {"?0[1]", 0},  {"? 0 [ 1 ][ 2 ]", 100},  {"?0[1] [2]", 0},
        {"?0[1 ][4 - 2]", 100},  {"?0[0+1][2 ]", 100},  {"?0[01][%1 * 0 + 2]", 100},
        // Elements inside longer chains, on either side of either kind of operator.
        {"%2 - %1 * ?0[1][2]", -195},  {"?0[1][2] - ?0[1][2] * 2", -100},  {"?0[1][2] / 4 mod 3", 1},
        {"%3 - ?0[1][2] - %1", -101},  {"-?0[1][2]", -100},  {"10 - ?0[%3][%1] * 2 + 1", -189},
        {"?0[%3][%1]*?0[%3][%1]-?0[1]", 10000},  {"?0[1][2]+?0[1][2]+?0[1][2]+?0[1][2]+?0[1][2]-?0", 500},
        {"%2 - 3 - %1 * 2 + 7", 5},  {"1 + 2 - 3 + %2", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(c.text, nullptr, &s), c.value) << c.text;
}

// Up to eight constant or variable indexes are read as one element
// operation, more the general way: both address the same element.
TEST(Expression, ElementsWithManyIndexes) {
    ScriptSource s;
    loadText(s, "");
    const int32_t sizes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};  // nine dimensions of two
    // arrays() is in order of declaration, not indexed by array number: array 2 is the only one
    // declared here, so its elements are at arrays()[0].
    s.declareArray(2, sizes, 9);
    s.variableAt(3).number = 1;
    // With two elements per dimension the indexes are the bits of the offset, the first index
    // being the highest: 1 0101 0101 is 0x155. Leaving out the ninth index means 0 there, so the
    // eight-index form of the same pattern reads 0x154 and gives 8, not 7.
    s.arrays()[0].elements[0x155] = 7;  // ?2[1][0][1][0][1][0][1][0][1]
    s.arrays()[0].elements[0x154] = 8;  // ?2[1][0][1][0][1][0][1][0][0]
    s.arrays()[0].elements[0x0AA] = 9;  // ?2[0][1][0][1][0][1][0][1][0]
    struct Case { const char* text; int32_t value; int index_count; };
    const Case cases[] = {
        {"?2[1][0][1][0][1][0][1][0][1]", 7, 9},       {"?2[%3][0][1][0][%3][0][1][0][%3]", 7, 9},
        {"?2[1][0][1][0][1][0][1][0]", 8, 8},          {"?2[%3][0][%3][0][%3][0][%3][0]", 8, 8},
        {"?2[0][1][0][1][0][1][0][1] + 1", 10, 8},     {"2 * ?2[0][%3][0][1][0][1][0][1][0] - 1", 17, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(c.text, nullptr, &s), c.value) << c.text;
        // A constant operand does not overwrite the array number or index count, so both still
        // describe the element after "+ 1" or "- 1".
        EXPECT_EQ(s.currentTarget().number, 2) << c.text;
        EXPECT_EQ(s.currentTarget().index_count, c.index_count) << c.text;
    }
}

// Arguments whose values or elements lie off the short ways (extended
// variables, array numbers beyond the small ones, deep stacks, other
// numbers of indexes than declared) give the value and leave the target
// as any other: the fields an operand sets from the last operand that set
// them, the kind Number + Literal after an operator. Each is read after a
// reading that sets every field, first and again from the store.
TEST(Expression, OperandsOffTheShortWaysReadAsAnyOther) {
    ScriptSource s;
    // This first line is the filler read before each case. It puts 5, three indexes and the values
    // 4, 4, 4 into the target, so a field that a case wrongly leaves or wrongly clears shows up.
    std::string text = "?5[4][4][4]\n";
    // Thirty levels of "1+(" around %1, which is 2 here, make 30 + 2 = 32. The nesting is deep but
    // must still be accepted.
    const std::string deep = [] {
        std::string d;
        for (int k = 0; k < 30; ++k) d += "1+(";
        d += "%1";
        for (int k = 0; k < 30; ++k) d += ")";
        return d;
    }();
    struct Case { std::string text; int32_t value; int kind; int32_t number; int index_count; int32_t i0, i1, i2; };
    const int literal_number = VAR_NUMBER | VAR_LITERAL;
    // A plain variable sets the number and zeroes the index count but leaves the index values
    // alone. After "?0[1][2] + %5000" the target has number 5000, count 0 and still indexes 1, 2,
    // 0, while "%5000" by itself keeps the filler's 4, 4, 4. An index beyond the declared
    // dimensions is recorded but does not change the element: ?0[1][2][3] reads 112, the same as
    // ?0[1][2].
    const Case cases[] = {
        {"%5000", 1, VAR_NUMBER, 5000, 0, 4, 4, 4},
        {"%4096 ,", 3, VAR_NUMBER, 4096, 0, 4, 4, 4},
        {"%5000 + %1", 3, literal_number, 1, 0, 4, 4, 4},
        {"%1 + %5000", 3, literal_number, 5000, 0, 4, 4, 4},
        {"?0[1][2] + %5000", 113, literal_number, 5000, 0, 1, 2, 0},
        {"%1 + ?300[%4096]", 305, literal_number, 300, 1, 3, 0, 0},
        {"?300[4]", 304, VAR_ARRAY_ELEM, 300, 1, 4, 0, 0},
        {"?%9[1] * 2", -42, literal_number, -2, 1, 1, 0, 0},
        {"?0[%4096][1]", 131, VAR_ARRAY_ELEM, 0, 2, 3, 1, 0},
        {"?0[2]", 120, VAR_ARRAY_ELEM, 0, 1, 2, 0, 0},
        {"?0[1][2][3]", 112, VAR_ARRAY_ELEM, 0, 3, 1, 2, 3},
        {"?0[%1 + 1][0] - %5000", 129, literal_number, 5000, 0, 3, 0, 0},
        {deep, 32, literal_number, 1, 0, 4, 4, 4},
    };
    std::vector<ScriptPosition> starts;
    for (const Case& c : cases) {
        // The offset has to be taken before the case is appended, so that it points at the case's
        // first character.
        starts.push_back(static_cast<ScriptPosition>(text.size()));
        text += c.text + "\n";
    }
    loadText(s, text);
    s.variableAt(1).number = 2;
    s.variableAt(5000).number = 1;
    s.variableAt(4096).number = 3;
    s.variableAt(9).number = -2;
    // Again the highest indexes: {3, 3} gives 16 elements, {5} gives six and {2} gives three,
    // which are the bounds of the loops that fill them.
    const int32_t sizes0[] = {3, 3}, sizes300[] = {5}, sizes_minus2[] = {2}, sizes5[] = {4, 4, 4};
    s.declareArray(0, sizes0, 2);
    s.declareArray(300, sizes300, 1);
    s.declareArray(-2, sizes_minus2, 1);
    s.declareArray(5, sizes5, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s.arrays()[0].elements[static_cast<size_t>(i * 4 + j)] = 100 + 10 * i + j;
    // Slots 1 and 2 belong to arrays 300 and -2, the second and third declared. Changing the order
    // of the declarations would put these values into the wrong arrays.
    for (int k = 0; k < 6; ++k) s.arrays()[1].elements[static_cast<size_t>(k)] = 300 + k;
    for (int k = 0; k < 3; ++k) s.arrays()[2].elements[static_cast<size_t>(k)] = -20 - k;
    // The text is not loaded again between the passes, so the second one meets expressions that
    // were already read at the same positions.
    for (int reading = 0; reading < 2; ++reading) {
        for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
            const Case& c = cases[k];
            s.setPosition(0);
            s.readNumber();  // every field set
            s.setPosition(starts[k]);
            EXPECT_EQ(s.readNumber(), c.value) << c.text;
            const VariableRef& t = s.currentTarget();
            EXPECT_EQ(t.kind, c.kind) << c.text;
            EXPECT_EQ(t.number, c.number) << c.text;
            EXPECT_EQ(t.index_count, c.index_count) << c.text;
            EXPECT_EQ(t.indexes[0], c.i0) << c.text;
            EXPECT_EQ(t.indexes[1], c.i1) << c.text;
            EXPECT_EQ(t.indexes[2], c.i2) << c.text;
            // No case uses more than three indexes, and neither does the filler, so whatever lies
            // past them has to be 0.
            for (int i = 3; i < MAX_ARRAY_DIMENSIONS; ++i) EXPECT_EQ(t.indexes[i], 0) << c.text;
            EXPECT_EQ(s.readPosition(), starts[k] + static_cast<ScriptPosition>(c.text.size())) << c.text;  // at the line feed
        }
    }
}

// Each operator applied to a constant, to a variable, to a value computed
// before it and to an element, with its rules for 0, -1 and the smallest
// number: the same at the first reading and the kept one.
TEST(Expression, EachOperatorOnEachKindOfOperand) {
    // Written as a difference because 2147483648 does not fit a 32-bit int, so the number cannot
    // be spelled as a negated int constant.
    const int32_t smallest = -2147483647 - 1;
    struct Case { const char* text; int32_t value; };
    // The smallest number divided by -1 has no 32-bit result. The rule is that it stays the
    // smallest number and its mod is 0, whichever way the divisor is given: %9, (%9 + 0) or ?0[0].
    // Likewise %10 + %9 wraps round to 2147483647. The remainder takes the sign of the left side,
    // so -7 mod 2 is -1.
    const Case cases[] = {
        {"%7 + 3", 10},          {"%7 + %6", 5},           {"%7 + (%6 + 0)", 5},       {"%7 + ?0[2]", 10},
        {"%10 + %9", 2147483647},
        {"%10 - 1", 2147483647}, {"%7 - %6", 9},           {"%7 - (%6 + 0)", 9},       {"%7 - ?0[2]", 4},
        {"%7 * 3", 21},          {"%10 * %9", smallest},   {"%7 * (%6 + 0)", -14},     {"%7 * ?0[2]", 21},
        {"%5 / 2", -3},          {"%7 / 0", 0},            {"%10 / %9", smallest},     {"%7 / %8", 0},
        {"%10 / (%9 + 0)", smallest}, {"%5 / (%6 + 0)", 3}, {"%10 / ?0[0]", smallest}, {"%7 / ?0[1]", 0},
        {"%5 mod 2", -1},        {"%7 mod 0", 0},          {"%10 mod %9", 0},          {"%7 mod %8", 0},
        {"%5 mod (%6 + 0)", -1}, {"%10 mod (%9 + 0)", 0},  {"%5 mod ?0[2]", -1},       {"%7 mod ?0[1]", 0},
        {"%10 mod ?0[0]", 0},
        {"%7 * 2 + %6 * 3", 8},  {"%7 * 2 - %6 * 3", 20},  {"%7 + %5000", 8},          {"%7 - ?0[%5000]", 7},
    };
    std::string text;
    std::vector<ScriptPosition> starts;
    for (const Case& c : cases) {
        starts.push_back(static_cast<ScriptPosition>(text.size()));
        text += std::string(c.text) + "\n";
    }
    ScriptSource s;
    loadText(s, text);
    s.variableAt(5).number = -7;
    s.variableAt(6).number = -2;
    s.variableAt(7).number = 7;
    s.variableAt(8).number = 0;
    s.variableAt(9).number = -1;
    s.variableAt(10).number = smallest;
    s.variableAt(5000).number = 1;
    const int32_t sizes[] = {2};
    s.declareArray(0, sizes, 1);
    // The highest index is 2, so exactly three elements are given: ?0[0] is -1, ?0[1] is 0 and
    // ?0[2] is 3, the divisors that the cases need.
    s.arrays()[0].elements = {-1, 0, 3};
    for (int reading = 0; reading < 2; ++reading) {
        for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
            s.setPosition(starts[k]);
            EXPECT_EQ(s.readNumber(), cases[k].value) << cases[k].text << (reading ? " (kept)" : "");
            // Once an operator has been applied the result is a computed value, so the kind
            // carries the literal flag even if the last operand was a variable or an element.
            EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER | VAR_LITERAL) << cases[k].text;
        }
    }
}

// Elements with variable indexes inside text arguments and operands read
// once (text expansion) are the elements a number argument reads.
TEST(Expression, ElementsInTextsAndOperandsReadAsInNumbers) {
    ScriptSource s;
    // The positions used below are offsets into this text: the first line is 9 characters and a
    // line feed, so the second starts at 10; that one is 11 long, so the third starts at 21.
    loadText(s, "?0[%2][1]\n$?0[%2][1]\n?0[%2][1] /4,ag\n");
    const int32_t sizes[] = {3, 3};
    s.declareArray(0, sizes, 2);
    s.variableAt(2).number = 2;
    s.arrays()[0].elements[2 * 4 + 1] = 7;  // ?0[2][1]
    s.variableAt(7).setText("seven");
    EXPECT_EQ(s.readNumber(), 7);
    s.setPosition(10);
    EXPECT_STREQ(s.readStr(), "seven");
    // The target of a string read is the string variable, not the element that supplied its
    // number: ?0[2][1] holds 7, so the target is $7.
    EXPECT_EQ(s.currentTarget().kind, VAR_STRING);
    EXPECT_EQ(s.currentTarget().number, 7);
    s.setPosition(21);
    // parseOperand reads a single operand and does not go on to the operator. The result is 7,
    // where readNumber would have applied "/4" and given 1.
    EXPECT_EQ(s.parseOperand(), 7);
    EXPECT_EQ(s.currentTarget().kind, VAR_ARRAY_ELEM);
    EXPECT_EQ(s.currentTarget().indexes[0], 2);
    EXPECT_EQ(s.currentTarget().indexes[1], 1);
}

TEST(Expression, CurrentTargetDescribesTheOperand) {
    ScriptSource s;
    loadText(s, "%4, ?1[2], 3, %4+1, unknown");
    const int32_t sizes[] = {5};
    s.declareArray(1, sizes, 1);
    s.readNumber();
    EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER);
    EXPECT_EQ(s.currentTarget().number, 4);
    // The next read overwrites the current target, so a command that needs two targets must hold
    // the first before reading on. Afterwards heldTarget() still names %4 while currentTarget()
    // names ?1[2].
    s.holdTarget();
    s.readNumber();
    EXPECT_EQ(s.currentTarget().kind, VAR_ARRAY_ELEM);
    EXPECT_EQ(s.currentTarget().indexes[0], 2);
    EXPECT_EQ(s.heldTarget().number, 4);
    s.readNumber();
    EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER | VAR_LITERAL);
    s.readNumber();
    EXPECT_EQ(s.currentTarget().kind, VAR_NUMBER | VAR_LITERAL);
    // "unknown" is not a number, variable or alias, so nothing is read: the kind becomes VAR_NONE
    // and no comma is reported.
    s.readNumber();
    EXPECT_EQ(s.currentTarget().kind, VAR_NONE);
    EXPECT_FALSE(s.commaFollows());
}

// An element of no, one or two indexes leaves 0 in every index past its own,
// whatever wrote more indexes into the target before it: an element of
// three (fused, or computed), an assignment target of three, an element of
// two before one of one; and so does an element or an assignment target of
// one or two computed indexes. First readings and readings from the store.
TEST(Expression, ElementsClearTheIndexesPastTheirOwn) {
    // "before" fills the target and "after" must leave none of it behind. With "?0[3][2]" followed
    // by "?0[1]", the second index must go from 2 to 0 and the value is 10. The target flag has
    // "before" read as an assignment target instead of a number.
    struct Case {
        const char* before; bool target; const char* after; int32_t number; int index_count; int32_t i0, i1;
        int32_t value;
        bool after_target = false;  // after read as an assignment target (value not checked)
    };
    const Case cases[] = {
        {"?5[1][2][3]", false, "?0[2]", 0, 1, 2, 0, 20},
        {"?5[1][2][3]", false, "?0[1][%1]", 0, 2, 1, 2, 12},
        {"?5[%1 - 1][2][3]", false, "?0[%1]", 0, 1, 2, 0, 20},
        {"?5[1][2][3]", true, "?0[1][2] + 1", 0, 2, 1, 2, 13},
        {"?5[1][2][3][0]", false, "1 + ?0[%1]", 0, 1, 2, 0, 21},
        {"?0[3][2]", false, "?0[1]", 0, 1, 1, 0, 10},
        {"?0[3][2]", false, "?1[2]", 1, 1, 2, 0, 52},
        // An array named with no index is its first element.
        {"?0[3][2]", false, "?0", 0, 0, 0, 0, 0},
        {"?5[1][2][3]", false, "?0 + 1", 0, 0, 0, 0, 1},
        {"?0[2][1]", false, "?0 - ?0[1][1]", 0, 2, 1, 1, -11},
        // Computed indexes: as many as the array's dimensions, or fewer.
        {"?5[1][2][3]", false, "?0[%1 - 1][%1 - 1]", 0, 2, 1, 1, 11},
        {"?5[1][2][3]", false, "?1[%1 - 1]", 1, 1, 1, 0, 51},
        {"?5[1][2][3]", true, "?0[%1 - 1] * 2", 0, 1, 1, 0, 20},
        {"?5[1][%1][3]", false, "3 + ?1[%1 + 0]", 1, 1, 2, 0, 55},
        {"?0[2][1]", false, "?1[%1 - 2]", 1, 1, 0, 0, 50},
        // Assignment targets of one and two indexes, fixed and computed.
        {"?5[1][2][3]", false, "?0[%1][1]", 0, 2, 2, 1, 0, true},
        {"?5[1][2][3]", true, "?1[%1 + 1]", 1, 1, 3, 0, 0, true},
        {"?5[1][%1][3]", false, "?0[1][2]", 0, 2, 1, 2, 0, true},
        {"?0[2][1]", false, "?1[2]", 1, 1, 2, 0, 0, true},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, std::string(c.before) + "\n" + c.after + "\n");
        const int32_t sizes0[] = {3, 2}, sizes1[] = {3}, sizes5[] = {3, 3, 3}, sizes5b[] = {3, 3, 3, 0};
        s.declareArray(0, sizes0, 2);
        s.declareArray(1, sizes1, 1);
        // The one "before" text with a fourth index needs a fourth dimension. Its size 0 allows
        // just index 0, which is what that text uses.
        if (std::string(c.before).find("[0]") != std::string::npos) s.declareArray(5, sizes5b, 4);
        else s.declareArray(5, sizes5, 3);
        // Sizes {3, 2} make rows of three, so each value spells its own indexes: ?0[1][2] is
        // element 1*3 + 2 = 5 and holds 12.
        for (int k = 0; k < 12; ++k) s.arrays()[0].elements[static_cast<size_t>(k)] = 10 * (k / 3) + k % 3;
        for (int k = 0; k < 4; ++k) s.arrays()[1].elements[static_cast<size_t>(k)] = 50 + k;
        s.variableAt(1).number = 2;
        // The extra 1 steps over the line feed between the two texts.
        const ScriptPosition after = static_cast<ScriptPosition>(std::strlen(c.before) + 1);
        for (int reading = 0; reading < 2; ++reading) {
            s.setPosition(0);
            if (c.target) s.readVariableRef();
            else s.readNumber();
            // Guards the test itself: unless "before" really wrote at least two indexes, finding
            // zeros afterwards would prove nothing.
            ASSERT_GT(s.currentTarget().index_count, 1) << c.before;
            s.setPosition(after);
            if (c.after_target) s.readVariableRef();
            else EXPECT_EQ(s.readNumber(), c.value) << c.after;
            const VariableRef& t = s.currentTarget();
            EXPECT_EQ(t.number, c.number) << c.after;
            EXPECT_EQ(t.index_count, c.index_count) << c.after;
            EXPECT_EQ(t.indexes[0], c.i0) << c.after;
            EXPECT_EQ(t.indexes[1], c.i1) << c.after;
            for (int i = 2; i < MAX_ARRAY_DIMENSIONS; ++i) EXPECT_EQ(t.indexes[i], 0) << c.after << " index " << i;
        }
    }
}

TEST(Expression, SingleOperandsAndTheirFollowersReadAsTheGrammarReadsThem) {
    // A lone "%n" or number is read on a short path; whatever may continue an
    // expression after it (an operator, an 'm' of "mod" or not) goes round the grammar.
    struct Case { const char* text; int32_t value; int kind; const char* rest; bool comma; };
    // The kind shows whether an operator was applied. "%1 mod 3" is computed, while "%1 Mo" and
    // "%1 /" take the would-be operator back and remain the plain variable %1, with that text left
    // over. A comma is consumed together with the blanks around it, so "%1 , 5" leaves "5".
    const Case cases[] = {
        {"%1", 20, VAR_NUMBER, "\n", false},
        {"%1 , 5", 20, VAR_NUMBER, "5\n", true},
        {"42\t:x", 42, VAR_NUMBER | VAR_LITERAL, ":x\n", false},
        {"%1 mod 3", 2, VAR_NUMBER | VAR_LITERAL, "\n", false},
        {"%1 Mo", 20, VAR_NUMBER, "Mo\n", false},
        {"7 m", 7, VAR_NUMBER | VAR_LITERAL, "m\n", false},
        {"%1-1", 19, VAR_NUMBER | VAR_LITERAL, "\n", false},
        {"3 - x", 3, VAR_NUMBER | VAR_LITERAL, "- x\n", false},
        {"%1*%1", 400, VAR_NUMBER | VAR_LITERAL, "\n", false},
        {"%1 /", 20, VAR_NUMBER, "/\n", false},
        {"%1 +2", 22, VAR_NUMBER | VAR_LITERAL, "\n", false},
        {"12ab", 12, VAR_NUMBER | VAR_LITERAL, "ab\n", false},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, c.text);
        s.variableAt(1).number = 20;
        EXPECT_EQ(s.readNumber(), c.value) << c.text;
        EXPECT_EQ(s.currentTarget().kind, c.kind) << c.text;
        // For constants and computed values the number field need not name %1, so it is compared
        // just for the plain variable.
        if (c.kind == VAR_NUMBER) {
            EXPECT_EQ(s.currentTarget().number, 1) << c.text;
        }
        EXPECT_EQ(std::string(s.scriptText() + s.readPosition()), c.rest) << c.text;
        EXPECT_EQ(s.commaFollows(), c.comma) << c.text;
    }
}

TEST(ExpressionDeathTest, ErrorsEndTheProcess) {
    struct Case { const char* text; const char* message; };
    // With sizes {1, 1} the indexes 0 and 1 are valid. An index of 2 or -1 is refused whether it
    // is a constant, a variable such as %4096 = 2, or computed as in %1 + 1.
    const Case cases[] = {
        {"(1+2", ") is not found."},
        {"?0[1", "parseArray: no ']' is found."},
        {"?9[0]", "Array No. is not declared."},
        {"?0[2][0]", "dim[i] <= array.dim[i]."},
        {"?0[0][-1]", "dim[i] <= array.dim[i]."},
        {"?0[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]", "parseArray: too many dimensions."},
        // After operands already run, and through extended variables and large array numbers.
        {"%1 + ?7[0]", "Array No. is not declared."},
        {"%1 + ?0[%4096][0]", "dim[i] <= array.dim[i]."},
        {"?0[0][%9] + 1", "dim[i] <= array.dim[i]."},
        {"?300[%1 + 1]", "dim[i] <= array.dim[i]."},
        {"%5000 * ?0[0][2]", "dim[i] <= array.dim[i]."},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, c.text);
        const int32_t sizes[] = {1, 1}, sizes300[] = {1};
        s.declareArray(0, sizes, 2);
        s.declareArray(300, sizes300, 1);
        s.variableAt(1).number = 1;
        s.variableAt(4096).number = 2;
        s.variableAt(9).number = -1;
        // The statement runs in a child process, so ending there does not stop the loop over the
        // cases.
        EXPECT_EXIT(s.readNumber(), testing::ExitedWithCode(255), scriptErrorText(c.message, "")) << c.text;
    }
}

TEST(ExpressionDeathTest, DeepNestingIsRefusedNotOverflowed) {
    // Each % or ( asks for another operand inside the previous one. Such input has to end in the
    // nesting error, not by exhausting the stack.
    for (const std::string& text : {std::string(100000, '%'), std::string(100000, '('), std::string(50000, '-') }) {
        ScriptSource s;
        loadText(s, text);
        if (text[0] == '-') {  // only one leading minus is a sign: the rest take back nothing
            EXPECT_EQ(s.readNumber(), 0);
            continue;
        }
        EXPECT_EXIT(s.readNumber(), testing::ExitedWithCode(255), scriptErrorText("expression is nested too deeply.", ""));
    }
}

TEST(StringOperand, EveryOperandKind) {
    ScriptSource s;
    loadText(s, "");
    s.variableAt(1).setText("xy");
    s.addTextAlias("title", "The Title");
    // The form (name) "yes" "no" asks this query and picks the first string if it answers true.
    // Just "a.bmp" counts as logged here, so (title), which expands to "The Title", picks "no".
    s.setFileLogQuery([](const char* name) { return std::string(name) == "a.bmp"; });
    struct Case { const char* text; const char* value; };
    // Labels lose the blanks after the star and are lowered in case. A colour keeps its case and
    // stops after six digits, but a shorter one such as "#12" is returned as it stands, without an
    // error.
    const Case cases[] = {
        {"\"ab\" + $1 + \"c\"", "abxyc"},
        {"\"a;b:c\"", "a;b:c"},
        {"\"open", "open"},  // an unterminated quote ends at the line end
        {"#ff00AAzz", "#ff00AA"},
        {"#12", "#12"},
        {"$2", ""},
        {"*  Start_2", "*start_2"},
        {"TITLE", "The Title"},
        {"(\"a.bmp\") \"yes\" \"no\"", "yes"},
        {"(\"b.bmp\") \"yes\" \"no\"", "no"},
        {"(title) \"yes\" \"no\"", "no"},  // an unquoted name is a text alias
        {"", ""},
    };
    for (const Case& c : cases) {
        loadText(s, c.text);
        EXPECT_STREQ(s.readStr(), c.value) << c.text;
    }
}

TEST(StringOperand, ReadStrRecordsTheCommaAndStopsAtOtherText) {
    ScriptSource s;
    // The comma is at offset 10 and x at 16. The first read joins both strings and passes the
    // comma; the second passes the blank after "c" and stops at x.
    loadText(s, "\"a\" + \"b\" , \"c\" x");
    EXPECT_STREQ(s.readStr(), "ab");
    EXPECT_TRUE(s.commaFollows());
    // The copy outlives the next read: tokenCopy() still returns "ab" after readStr() has moved on
    // to "c".
    EXPECT_STREQ(s.copyToken(), "ab");
    EXPECT_STREQ(s.readStr(), "c");
    EXPECT_FALSE(s.commaFollows());
    EXPECT_STREQ(s.tokenCopy(), "ab");
    EXPECT_EQ(s.readPosition(), 16);
}

TEST(StringOperand, LongestTextsFit) {
    ScriptSource s;
    // Two bytes under the 2048 at which joined text is refused, as the death test with 1024 + 1024
    // bytes shows.
    const std::string quoted(2046, 'q');
    const std::string alias_name(510, 'n');
    s.addTextAlias(alias_name.c_str(), "long");
    // The long alias comes second, so the test also shows that the quoted text was read to its end
    // and the comma after it was found.
    loadText(s, "\"" + quoted + "\"," + alias_name);
    EXPECT_EQ(std::string(s.readStr()), quoted);
    EXPECT_STREQ(s.readStr(), "long");
}

TEST(StringOperandDeathTest, ErrorsEndTheProcess) {
    // Each half is accepted alone; appending the second brings the total to 2048 bytes, which
    // already counts as too long. The expected output for that case carries the text of one half
    // as well.
    const std::string half(1024, 'h');
    struct Case { std::string text; std::string expected; };
    const Case cases[] = {
        {"(\"a\" \"b\" \"c\"", scriptErrorText("parseStr: ) is not found.", "")},
        {"1abc", scriptErrorText("parseStr: number is not allowed for the first letter of str alias.", "")},
        {"\"" + half + "\" + \"" + half + "\"",
         scriptErrorText("readStr: string length exceeds 2048 bytes.", half)},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        loadText(s, c.text);
        EXPECT_EXIT(s.readStr(), testing::ExitedWithCode(255), c.expected) << c.text;
    }
}

TEST(StringOperandDeathTest, UnknownAliasMessageGoesToStandardOutput) {
    ScriptSource s;
    loadText(s, "nosuch");
    // A death test matches what the child writes to standard error, but this message goes to
    // standard output. The child therefore captures its output and has the fatal-exit handler copy
    // it to standard error. The capture must begin inside the statement, because that is the part
    // the child runs.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            s.setFatalExit([] {
                std::string printed = testing::internal::GetCapturedStdout();
                std::fprintf(stderr, "stdout was [%s]", printed.c_str());
                // An exit status keeps its low eight bits, so -1 is seen as 255.
                std::exit(-1);
            });
            s.readStr();
        },
        testing::ExitedWithCode(255), literal("stdout was [can't find str alias for nosuch...\n]"));
}

TEST(VariableRef, TargetsWithAndWithoutReferencePrefix) {
    ScriptSource s;
    // "$%0" names the string variable whose number is in %0, here 6. The leading i marks a
    // reference and adds VAR_REFERENCE to the kind.
    loadText(s, "%3, i%4, ?1[2], s$5, $%0, 12, i");
    s.variableAt(0).number = 6;
    struct Expect { int kind; int32_t number; };
    const Expect expected[] = {
        {VAR_NUMBER, 3}, {VAR_NUMBER | VAR_REFERENCE, 4}, {VAR_ARRAY_ELEM, 1},
        {VAR_STRING | VAR_REFERENCE, 5}, {VAR_STRING, 6}, {VAR_NONE, 0}, 
    };
    for (const Expect& e : expected) {
        s.readVariableRef();
        EXPECT_EQ(s.currentTarget().kind, e.kind);
        // 12 is no variable, so the read yields VAR_NONE and consumes nothing. There is no number
        // to compare, and the remaining text must still begin with "12".
        if (e.kind == VAR_NONE) break;
        EXPECT_EQ(s.currentTarget().number, e.number);
    }
    EXPECT_EQ(std::string(s.scriptText() + s.readPosition()), "12, i\n");
}

TEST(Color, HexDigitsOfEitherCase) {
    uint8_t rgb[3];
    // An assertion rather than an expectation: if parsing failed, rgb might still be uninitialised
    // and the comparisons below would read it.
    ASSERT_EQ(parseColor("#0aFf10", rgb), ColorStatus::Ok);
    EXPECT_EQ(rgb[0], 0x0A);
    EXPECT_EQ(rgb[1], 0xFF);
    EXPECT_EQ(rgb[2], 0x10);
    EXPECT_EQ(parseColor("0aff10", rgb), ColorStatus::NoHash);
    EXPECT_EQ(parseColor("#0aff1g", rgb), ColorStatus::BadDigit);
    EXPECT_EQ(parseColor("#0a", rgb), ColorStatus::BadDigit);  // short text: stops at its end
}

TEST(ColorDeathTest, BadColoursAreParseErrors) {
    ScriptSource s;
    // The label and line in the error message come from this callback, which is why the expected
    // texts say "start:3".
    s.setErrorPosition([](std::string* label, int* line) { *label = "start"; *line = 3; });
    uint8_t rgb[3];
    EXPECT_EXIT(readColorOrFail(s, rgb, "red"), testing::ExitedWithCode(255),
                literal(" *** Parse error at start:3 [readColor: no preceeding #.] ***\n"));
    // Five digits are one short: the end of the text is met where the sixth should be and is
    // reported as an invalid character, not as a missing #.
    EXPECT_EXIT(readColorOrFail(s, rgb, "#12345"), testing::ExitedWithCode(255),
                literal(" *** Parse error at start:3 [convHexToDec: not valid character for color.] ***\n"));
}
