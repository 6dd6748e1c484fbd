/*
 * Runs small scripts through the engine and compares what they leave behind with expected values.
 * Most tests give a table of cases to runCases, which puts each case into a script frame, plays it
 * in-process and reads the variables once the game has ended. Tests that need more than variables,
 * such as the call depth, a stored label or a fixed random seed, call runScriptInProcess
 * themselves and question the run. Scripts that must stop with an error go through runScript,
 * which yields an exit status and the error output. Each case has a run of its own, so no case
 * builds on the variables of another.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

// What one variable must hold when the game has ended.
struct Expect {
    // The number without its sign; is_text decides whether it means %var or $var, and which of the
    // two value fields below is compared.
    int32_t var;
    bool is_text;
    int32_t number;
    std::string text;  // UTF-8
};
Expect N(int32_t var, int32_t value) { return {var, false, value, ""}; }
Expect T(int32_t var, const std::string& utf8_text) { return {var, true, 0, utf8_text}; }

// Both script pieces are pasted in as they are, so each nonempty one must end its last line with a
// newline; without it the last define line would run into "game".
struct Case {
    const char* name;
    const char* define;  // lines of the definition section before game
    const char* start;   // the game section
    std::vector<Expect> expect;
};

// A run that does not start ends the whole table, because ASSERT_TRUE returns from this function.
// A wrong value or exit status is recorded and the next case still runs. The trace adds the case's
// name to the failure message.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run = runScriptInProcess(std::string("*define\n") + c.define + "game\n*start\n" + c.start);
        ASSERT_TRUE(run.started);
        // Status 0 is also expected of the many cases without a closing end: running off the last
        // line ends the game normally.
        EXPECT_EQ(run.exit_status, 0);
        for (const Expect& e : c.expect) {
            if (e.is_text) {
                // The engine keeps texts in Shift_JIS, so the expected UTF-8 is converted before
                // the bytes are compared.
                EXPECT_EQ(run.text(e.var), sjis(e.text)) << "$" << e.var;
            } else {
                EXPECT_EQ(run.number(e.var), e.number) << "%" << e.var;
            }
        }
    }
}

RunResult runScript(const std::string& utf8_script) {
    // The directory object must live until the run is over, since the arguments of the run come
    // from it.
    GameDir dir;
    dir.writeScript(utf8_script);
    return runKorvane(dir.playArgs());
}

std::string parseError(int line, const std::string& message, const char* label = "start") {
    return " *** Parse error at " + std::string(label) + ":" + std::to_string(line) + " [" + message + "] ***\n";
}

}  // namespace

// The variable is stepped first and tested afterwards. From 1 to 3 the body adds 1, 2 and 3,
// giving 6, and %0 ends at 4; from 5 down by 2 it adds 5, 3 and 1, giving 9, and ends at -1. With
// intlimit holding %0 at 3 the limit of 10 is never passed, so that case, like the one with step
// 0, needs its break to finish.
TEST(CountedLoops, RunWithEveryStepAndLeaveTheVariablePastTheLimit) {
    runCases({
        {"up by one", "", "for %0 = 1 to 3\nadd %1, %0\nnext\n", {N(0, 4), N(1, 6)}},
        {"start beyond limit skips the body", "", "for %0 = 3 to 1\nmov %1, 1\nnext\nmov %2, 1\n",
         {N(0, 3), N(1, 0), N(2, 1)}},
        {"negative step", "", "for %0 = 5 to 1 step -2\nadd %1, %0\ninc %2\nnext\n", {N(0, -1), N(1, 9), N(2, 3)}},
        {"body on the same line", "", "for %0 = 1 to 4 : inc %1 : next\n", {N(1, 4)}},
        {"step 0 repeats until break", "", "for %0 = 1 to 2 step 0\ninc %1\nif %1 == 5 break\nnext\nmov %2, 1\n",
         {N(0, 1), N(1, 5), N(2, 1)}},
        {"limit on the loop variable below the loop's limit", "intlimit 0, 0, 3\n",
         "for %0 = 1 to 10\ninc %1\nif %1 == 20 break\nnext\n", {N(0, 3), N(1, 20)}},
        {"nested loops", "", "for %0 = 1 to 3\nfor %1 = 1 to 2\ninc %2\nnext\nnext\n", {N(2, 6)}},
        {"break skips to the first next and ends the loop", "",
         "for %0 = 1 to 9\nif %0 == 4 break\nmov %1, %0\nnext\nmov %2, 7\n", {N(0, 4), N(1, 3), N(2, 7)}},
    });
}

// Jumping out of a loop must also drop the loop's entry from the call stack; otherwise the depth
// would still be 1 at the end. %5 takes the value of %0 at the moment of the break.
TEST(CountedLoops, BreakToALabelPopsTheLoop) {
    EngineRun run = runScriptInProcess(
        "*define\ngame\n*start\nfor %0 = 1 to 9\nif %0 == 3 break *out\nnext\nend\n*out\nmov %5, %0\n");
    EXPECT_EQ(run.number(5), 3);
    EXPECT_EQ(run.engine->callDepth(), 0u);
}

// A notif is not the negation of its chain. With %0 at 1, "%0 == 1 && %0 == 2" is false as a
// whole, yet notif does not run the rest, because one comparison holds. So && and || give the same
// result there. A bare "if %0" is false even when %0 is 5, and a false condition also skips the
// commands after a colon.
TEST(Conditions, ChainsDecideAsIfAndNotifRequire) {
    runCases({
        {"and chain", "", "mov %0, 1 : mov %1, 2\nif %0 == 1 && %1 == 2 mov %2, 1\nif %0 == 0 && %1 == 2 mov %3, 1\n",
         {N(2, 1), N(3, 0)}},
        {"or chain", "", "mov %0, 1 : mov %1, 2\nif %0 == 0 || %1 == 2 mov %2, 1\nif %0 == 0 || %1 == 0 mov %3, 1\n",
         {N(2, 1), N(3, 0)}},
        {"single & also works", "", "if 1 == 1 & 2 == 2 mov %2, 1\nif 1 == 1 | 2 == 3 mov %3, 1\n",
         {N(2, 1), N(3, 1)}},
        {"notif runs the rest only when all are false", "",
         "mov %0, 1\nnotif %0 == 0 && %0 == 2 mov %1, 1\nnotif %0 == 1 && %0 == 2 mov %2, 1\n"
         "notif %0 == 0 || %0 == 2 mov %3, 1\nnotif %0 == 0 || %0 == 1 mov %4, 1\n",
         {N(1, 1), N(2, 0), N(3, 1), N(4, 0)}},
        {"operators", "",
         "mov %0, 5\nif %0 < 6 mov %1, 1\nif %0 <= 5 mov %2, 1\nif %0 > 4 mov %3, 1\nif %0 >= 6 mov %4, 1\n"
         "if %0 = 5 mov %5, 1\nif %0 != 5 mov %6, 1\nif %0 <> 4 mov %7, 1\nif %0 == 5 mov %8, 1\n",
         {N(1, 1), N(2, 1), N(3, 1), N(4, 0), N(5, 1), N(6, 0), N(7, 1), N(8, 1)}},
        {"expressions on both sides", "", "mov %0, 3\nif %0 * 2 + 1 == 14 / 2 mov %1, 1\n", {N(1, 1)}},
        {"without an operator there is no comparison", "", "mov %0, 5\nif %0 mov %1, 1\n", {N(1, 0)}},
        {"texts compare byte-wise", "stralias greet, \"abd\"\nnumalias ten, 10\n",
         "if \"abc\" < \"abd\" mov %0, 1\nif \"abd\" < \"abc\" mov %1, 1\nif greet == \"abd\" mov %2, 1\n"
         "if ten > 9 mov %3, 1\nmov $4, \"x\"\nif $4 == \"x\" mov %4, 1\nif \"あい\" == \"あい\" mov %5, 1\n",
         {N(0, 1), N(1, 0), N(2, 1), N(3, 1), N(4, 1), N(5, 1)}},
        {"label log and file log", "", "goto *seen\n*seen\nif lchk *seen mov %0, 1\nif LCHK *never mov %1, 1\n"
         "if fchk \"a.bmp\" mov %2, 1\nnotif fchk \"a.bmp\" mov %3, 1\n",
         {N(0, 1), N(1, 0), N(2, 0), N(3, 1)}},
        {"a false condition skips the whole rest of the line", "", "if 1 == 2 mov %0, 1 : mov %1, 1\nmov %2, 1\n",
         {N(0, 0), N(1, 0), N(2, 1)}},
    });
}

// After a gosub the rest of the calling line still runs, while return with a label abandons it. In
// getparam, i%2 and s%4 receive the number of the variable passed, so %7 arrives as 7 and $3 as 3.
// Targets beyond the given arguments keep their old value, as %2 keeps 3. The recursive case
// multiplies 5, 4, 3 and 2 into %1, giving 120. The end before each subroutine keeps the main
// script from falling into it.
TEST(Subroutines, CallsReturnAndTakeTheirParameters) {
    runCases({
        {"gosub and return", "", "gosub *sub : mov %1, 2\nend\n*sub\nmov %0, 1\nreturn\n", {N(0, 1), N(1, 2)}},
        {"return to a label", "", "gosub *sub\nmov %1, 1\nend\n*sub\nreturn *other\n*other\nmov %2, 1\n",
         {N(1, 0), N(2, 1)}},
        {"label from a text variable", "", "mov $0, \"*sub\"\ngosub $0\nend\n*sub\nmov %0, 1\nreturn\n", {N(0, 1)}},
        {"user command with number and text", "defsub f\n", "f 1, \"x\"\nmov %5, 5\nend\n*f\ngetparam %0, $0\nreturn\n",
         {N(0, 1), T(0, "x"), N(5, 5)}},
        {"by-reference parameter", "defsub g\n", "g %7, $3\nend\n*g\ngetparam i%2, s%4\nreturn\n", {N(2, 7), N(4, 3)}},
        {"the caller decides how many parameters", "defsub h\n",
         "mov %2, 3\nh 4, 5 : mov %9, 1\nend\n*h\ngetparam %0, %1, %2\nreturn\n",
         {N(0, 4), N(1, 5), N(2, 3), N(9, 1)}},
        {"fewer arguments than targets", "defsub k\n", "k 8\nend\n*k\ngetparam %0, %1\nreturn\n", {N(0, 8), N(1, 0)}},
        {"luasub names are accepted and do nothing", "luasub lfn\n", "lfn\nluacall somewhere\nmov %0, 1\nend\n*lfn\nmov %1, 1\n",
         {N(0, 1), N(1, 0)}},
        {"recursion", "defsub fact\n",
         "mov %0, 5\nmov %1, 1\nfact\nend\n*fact\nif %0 <= 1 return\nmul %1, %0\ndec %0\nfact\nreturn\n",
         {N(1, 120)}},
    });
}

// Skip counts from its own line: 2 passes over one line, and -1 goes back to the line above, so
// inc runs until %0 is 4. The list of tablegoto starts at 0, which makes index 1 choose *b. An
// index outside the list, negative or too large, is no error and the script goes on with the next
// command.
TEST(Jumps, SkipAndTablegotoMoveByLinesAndByList) {
    runCases({
        {"skip forward", "", "skip 2\nmov %0, 1\nmov %1, 1\n", {N(0, 0), N(1, 1)}},
        {"skip backward", "", "inc %0\nif %0 < 4 skip -1\n", {N(0, 4)}},
        {"tablegoto", "", "tablegoto 1, *a, *b, *c\n*a\nmov %0, 1\nend\n*b\nmov %1, 1\nend\n*c\nmov %2, 1\n",
         {N(0, 0), N(1, 1), N(2, 0)}},
        {"tablegoto beyond the list", "", "tablegoto 5, *a, *b\nmov %3, 1\nend\n*a\nend\n*b\nend\n", {N(3, 1)}},
        {"tablegoto negative", "", "tablegoto -1, *a\nmov %3, 1\nend\n*a\nend\n", {N(3, 1)}},
    });
}

TEST(HookLabels, AreStoredWithoutTheirStar) {
    EngineRun run = runScriptInProcess(
        "*define\ntextgosub *tg\npretextgosub *ptg\nloadgosub *lg\ngame\n*start\n*tg\n*ptg\n*lg\n");
    ASSERT_TRUE(run.started);
    // The getters return pointers, so each is asserted to be non-null before it is read.
    ASSERT_NE(run.engine->textgosubLabel(), nullptr);
    EXPECT_EQ(*run.engine->textgosubLabel(), "tg");
    ASSERT_NE(run.engine->pretextgosubLabel(), nullptr);
    EXPECT_EQ(*run.engine->pretextgosubLabel(), "ptg");
    ASSERT_NE(run.engine->loadgosubLabel(), nullptr);
    EXPECT_EQ(*run.engine->loadgosubLabel(), "lg");
}

// Values go into consecutive variables or elements from the first target on. Surplus values are
// dropped, as the eleventh of mov10 is, and targets without a value stay as they were. %%0 goes
// through %0, so with 7 in it the store lands in %7. A limit acts on the store itself: 15 becomes
// 10 before %4 copies it, and the later -4 becomes 0.
TEST(Assignment, MovFamilyStoresItsCountOfValues) {
    runCases({
        {"mov stores one value", "", "mov %0, 1, 2\n", {N(0, 1), N(1, 0)}},
        {"mov3", "", "mov3 %0, 1, 2, 3\n", {N(0, 1), N(1, 2), N(2, 3)}},
        {"mov3 with fewer values", "", "mov3 %0, 7, 8\n", {N(0, 7), N(1, 8), N(2, 0)}},
        {"mov10", "", "mov10 %0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\n", {N(9, 10), N(10, 0)}},
        {"movl", "", "movl %0, 1, 2, 3, 4, 5\n", {N(4, 5)}},
        {"into array elements", "dim ?0[4]\n", "mov3 ?0[1], 7, 8, 9\nmov %0, ?0[1]\nmov %1, ?0[3]\nmov %2, ?0[0]\n",
         {N(0, 7), N(1, 9), N(2, 0)}},
        {"texts join with +", "", "mov $1, \"xy\"\nmov $0, \"ab\" + $1 + \"c\"\n", {T(0, "abxyc")}},
        {"expressions", "", "mov %0, 1 + 2 * 3\nmov %1, -(2 + 3) * 2\nmov %2, 7 mod 3\n", {N(0, 7), N(1, -10), N(2, 1)}},
        {"through %%", "", "mov %0, 7\nmov %%0, 3\n", {N(7, 3)}},
        {"limits apply to every store", "intlimit 3, 0, 10\n", "mov %3, 15\nmov %4, %3\nmov %3, -4\n",
         {N(3, 0), N(4, 10)}},
    });
}

// Division cuts toward zero and the remainder takes the sign of the dividend, so -7 gives -3 when
// divided by 2 and -1 modulo 3. A zero divisor is no error. The size in a dim is itself a valid
// index, which is why ?1[2][3] can be used after dim ?1[2][3]. Adding to a text variable that was
// never set starts from nothing.
TEST(Arithmetic, OperatesOnNumbersAndTexts) {
    runCases({
        {"add numbers and texts", "", "mov %0, 2\nadd %0, 40\nmov $0, \"abc\"\nadd $0, \"xyz\"\nadd $1, \"xyz\"\n",
         {N(0, 42), T(0, "abcxyz"), T(1, "xyz")}},
        {"sub mul div mod", "",
         "mov %0, 10\nsub %0, 3\nmov %1, 6\nmul %1, 7\nmov %2, -7\ndiv %2, 2\nmov %3, -7\nmod %3, 3\n",
         {N(0, 7), N(1, 42), N(2, -3), N(3, -1)}},
        {"by zero gives 0", "", "mov %0, 5\ndiv %0, 0\nmov %1, 5\nmod %1, 0\n", {N(0, 0), N(1, 0)}},
        {"inc and dec", "", "inc %0\ninc %0\ndec %1\n", {N(0, 2), N(1, -1)}},
        {"inc stays at the upper limit", "intlimit 0, 0, 10\n", "mov %0, 10\ninc %0\n", {N(0, 10)}},
        {"on array elements", "dim ?1[2][3]\n", "mov ?1[2][3], 5\nadd ?1[2][3], 1\ninc ?1[2][3]\nmov %0, ?1[2][3]\n",
         {N(0, 7)}},
        {"wraps around", "", "mov %0, 2147483647\ninc %0\n", {N(0, INT32_MIN)}},
    });
}

// The trigonometric results are thousandths cut off, not rounded, so the sine of 30 degrees, just
// under 0.5 in floating point, gives 499. Lengths count bytes, two for each kana here. Split
// clears targets it has no piece for, turning the 9 in %2 into 0. The second Shift_JIS byte of ア
// equals the letter A, so splitting byte by byte would cut that character in half.
TEST(TextCommands, CompareConvertMeasureAndCut) {
    runCases({
        {"cmp", "", "cmp %0, \"abc\", \"abd\"\ncmp %1, \"b\", \"a\"\ncmp %2, \"a\", \"a\"\n", {N(0, -1), N(1, 1), N(2, 0)}},
        {"itoa", "", "itoa $0, -12\nitoa $1, 3 * 4\n", {T(0, "-12"), T(1, "12")}},
        {"itoa2 full-width digits", "", "itoa2 $0, -12\nitoa2 $1, 5\n", {T(0, "－１２"), T(1, "５")}},
        {"atoi", "", "atoi %0, \"  -42abc\"\natoi %1, \"x1\"\n", {N(0, -42), N(1, 0)}},
        {"len in bytes", "", "len %0, \"abcdef\"\nlen %1, \"あい\"\nlen %2, \"\"\n", {N(0, 6), N(1, 4), N(2, 0)}},
        {"mid", "",
         "mid $0, \"abcdef\", 2, 3\nmid $1, \"abcdef\", 4, 10\nmov $2, \"old\"\nmid $2, \"abcdef\", 6, 1\n"
         "mov $3, \"old\"\nmid $3, \"abcdef\", -1, 2\nmov $4, \"old\"\nmid $4, \"abcdef\", 1, -2\n",
         {T(0, "cde"), T(1, "ef"), T(2, ""), T(3, ""), T(4, "")}},
        {"trigonometry", "", "sin %0, 30\ncos %1, 60\ncos %2, 0\ntan %3, 45\ncos %4, 90\n",
         {N(0, 499), N(1, 500), N(2, 1000), N(3, 999), N(4, 0)}},
        {"split into texts", "", "split \"a,b,,c\", \",\", $0, $1, $2, $3\n", {T(0, "a"), T(1, "b"), T(2, ""), T(3, "c")}},
        {"split into numbers", "", "mov %2, 9\nsplit \"10/20\", \"/\", %0, %1, %2\n", {N(0, 10), N(1, 20), N(2, 0)}},
        {"split keeps two-byte characters whole", "", "splitstring \"アA1\", \"A\", $0, $1\n", {T(0, "ア"), T(1, "1")}},
        {"getversion", "", "getversion %0\n", {N(0, 294)}},
    });
}

// The table above can't tell a missing text from an empty one by its value, so hasText is asked
// here. Position 3 in "abc" is already past its last character and removes the text, while a count
// of 0 at a valid position stores an empty one.
TEST(TextCommands, MidWithoutStartInTheTextLeavesNoText) {
    EngineRun run = runScriptInProcess("*define\ngame\n*start\nmov $0, \"x\"\nmid $0, \"abc\", 3, 1\nmid $1, \"abc\", 0, 0\n");
    EXPECT_FALSE(run.hasText(0));
    EXPECT_TRUE(run.hasText(1)) << "a count of 0 gives the empty text";
}

// The upper bound is excluded for rnd and included for rnd2: rnd 10 gives 0 to 9, and rnd2 -3, 3
// may give either end. %9 counts the values outside, so it must stay 0 after 500 rounds.
TEST(RandomNumbers, StayInRangeAndFollowTheSeed) {
    runCases({
        {"degenerate ranges", "", "rnd %0, 1\nrnd2 %1, 5, 5\n", {N(0, 0), N(1, 5)}},
        {"in range", "",
         "for %0 = 1 to 500\nrnd %1, 10\nif %1 < 0 || %1 > 9 inc %9\nrnd2 %2, -3, 3\nif %2 < -3 || %2 > 3 inc %9\nnext\n",
         {N(9, 0)}},
    });
    // The second argument sets the seed, which makes the sequence repeatable and lets exact values
    // be compared. The wide range is needed for a value as large as 18467 to appear.
    EngineRun run = runScriptInProcess("*define\ngame\n*start\nrnd %0, 32768\nrnd %1, 32768\n", 1u);
    EXPECT_EQ(run.number(0), 41);
    EXPECT_EQ(run.number(1), 18467);
}

TEST(Clock, DateAndTimeComeFromTheLocalClock) {
    // The run may cross a second, a minute, an hour or a day: the values must
    // be those of one second between the start and the end of the run.
    const time_t before = time(nullptr);
    EngineRun run = runScriptInProcess("*define\ngame\n*start\ndate %0, %1, %2\ntime %3, %4, %5\n");
    const time_t after = time(nullptr);
    std::vector<int32_t> got;
    for (int v = 0; v < 6; v++) got.push_back(run.number(v));
    bool matched = false;
    // The last second is included, so a run that begins and ends within one second is still
    // compared once.
    for (time_t t = before; t <= after && !matched; t++) {
        struct tm local = {};
        localtime_r(&t, &local);
        // The six values are compared together, so a date from one second and a time from another
        // do not pass. The script sees a two-digit year and months from 1, while struct tm counts
        // years from 1900 and months from 0.
        matched = got == std::vector<int32_t>{local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec};
    }
    EXPECT_TRUE(matched) << got[0] << "-" << got[1] << "-" << got[2] << " " << got[3] << ":" << got[4] << ":"
                         << got[5];
}

TEST(ComputingErrors, EndWithTheParseErrorNamingTheCommand) {
    struct ErrorCase {
        const char* body;
        std::string message;
    } cases[] = {
        {"mov 5, 1\n", "mov: no variable"},
        {"add \"x\", 1\n", "add: no variable."},
        {"itoa %0, 1\n", "itoa: no string variable."},
        {"itoa2 %0, 1\n", "itoa: no string variable."},
        {"mid %0, \"abc\", 0, 1\n", "mid: no string variable"},
        {"dim ?0[3]\n", "dim: not in the define section"},
        {"numalias a, 1\n", "numalias: numalias: not in the define section"},
        {"stralias a, \"x\"\n", "stralias: not in the define section"},
        {"intlimit 0, 0, 1\n", "intlimit: not in the define section"},
    };
    for (const ErrorCase& c : cases) {
        RunResult r = runScript(std::string("*define\ngame\n*start\n") + c.body);
        EXPECT_EQ(r.exit_status, 255) << c.body;
        EXPECT_EQ(r.err, parseError(1, c.message)) << c.body;
    }
}

// After dim ?0[4] the last index is 4. The values 7 and 8 would fit at 3 and 4, but the third
// belongs at 5, and that ends the script.
TEST(ComputingErrors, ArrayOffsetsBeyondTheLastSizeAreScriptErrors) {
    RunResult r = runScript("*define\ndim ?0[4]\ngame\n*start\nmov3 ?0[3], 7, 8, 9\n");
    EXPECT_EQ(r.exit_status, 255);
    // Just the fixed start of the message is looked for; what follows the bracket is left open.
    EXPECT_NE(r.err.find(" **** Script error, dim[i-1] <= array.dim[i-1] + offset. ["), std::string::npos) << r.err;
}
