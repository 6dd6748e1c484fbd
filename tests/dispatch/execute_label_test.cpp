#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run/run_observer.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

// A game whose definition section goes straight on to *start.
std::string game(const std::string& start_body) { return "*define\ngame\n*start\n" + start_body; }

RunResult runScript(const std::string& utf8_script) {
    GameDir dir;
    dir.writeScript(utf8_script);
    return runKorvane(dir.playArgs());
}

std::string parseError(const char* label, int line, const std::string& message) {
    return " *** Parse error at " + std::string(label) + ":" + std::to_string(line) + " [" + message + "] ***\n";
}

const int FAILURE_STATUS = 255;  // exit(-1) as the parent sees it

}  // namespace

TEST(ExecutionLoop, RunsFromDefineThroughStartAndEndsAfterTheLastLabel) {
    RunResult r = runScript("*define\nmov %1, 10\ngame\n*start\nmov %2, 20\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, " ***** End *****\n");

    EngineRun run = runScriptInProcess("*define\nmov %1, 10\ngame\n*start\nmov %2, 20\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.engine->execPhase(), ExecPhase::Game);
    EXPECT_EQ(run.number(1), 0) << "game clears the variables below the global border";
    EXPECT_EQ(run.number(2), 20);
}

TEST(ExecutionLoop, FallsThroughIntoTheNextLabel) {
    EngineRun run = runScriptInProcess(game("mov %0, 1\n*second\nmov %1, 2\n*third, mov %2, 3\n"));
    EXPECT_EQ(run.number(0), 1);
    EXPECT_EQ(run.number(1), 2);
    EXPECT_EQ(run.number(2), 3) << "a label line with commands after the name runs them";
}

TEST(ExecutionLoop, TheScriptEndsAtTheEndOfItsTextEvenWhenTheLastLabelCountsALineMore) {
    // The last label's line count includes one line more than the text has.
    RunResult r = runScript(game("mov %0, 1\n*last, mov %1, 2"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, " ***** End *****\n");
}

TEST(ExecutionLoop, APartEndingWithoutLineFeedStillEndsItsLabel) {
    GameDir dir;
    dir.writeScript(game("mov %0, 1\nmov %1, 1"), "0.txt");
    dir.writeScript("*second\nmov %2, 1\n", "1.txt");
    EngineRun run = runGameInProcess(dir);
    EXPECT_EQ(run.number(1), 1);
    EXPECT_EQ(run.number(2), 1);
}

TEST(ExecutionLoop, SeparatorsCommentsAndCapitalsAreHandled) {
    EngineRun run = runScriptInProcess(game("MOV %0, 1:mov %1, 2 ;mov %2, 3\n; mov %3, 4\nMov %4,5\n"));
    EXPECT_EQ(run.number(0), 1);
    EXPECT_EQ(run.number(1), 2);
    EXPECT_EQ(run.number(2), 0);
    EXPECT_EQ(run.number(3), 0);
    EXPECT_EQ(run.number(4), 5);
}

TEST(ExecutionLoop, UnderscoreReachesTheBuiltInCommandOverAUserCommand) {
    EngineRun run = runScriptInProcess(
        "*define\ndefsub mov\ngame\n*start\n_mov %0, 5\nmov\n_mov %1, 6\nend\n"
        "*mov\n_mov %9, 7\nreturn\n");
    EXPECT_EQ(run.number(0), 5);
    EXPECT_EQ(run.number(1), 6);
    EXPECT_EQ(run.number(9), 7) << "the plain name runs the user command";
}

TEST(ExecutionLoop, AUserCommandTakesOverAnEngineCommandName) {
    EngineRun run = runScriptInProcess(
        "*define\ndefsub rnd\ngame\n*start\nmov %0, 3\nrnd %0, 10\nend\n"
        "*rnd\ngetparam %4, %5\nmov %3, 42\nreturn\n");
    EXPECT_EQ(run.number(3), 42);
    EXPECT_EQ(run.number(4), 3);
    EXPECT_EQ(run.number(5), 10);
}

TEST(ExecutionLoop, UnknownCommandsAreReportedAndSkippedWithTheirArguments) {
    RunResult r = runScript(game("frobnicate 1, \"a:b\", %0 : mov %0, 1\n_zork\n"));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err,
              " command [frobnicate] is not supported yet!!\n"
              " command [zork] is not supported yet!!\n"
              " ***** End *****\n");

    EngineRun run = runScriptInProcess(game("frobnicate 1, \"a:b\", %5 : mov %0, 1\n"));
    EXPECT_EQ(run.number(0), 1) << "execution goes on after the unknown command's arguments";
}

TEST(ExecutionLoop, VoiceShortFormsAreAcceptedAndSkipped) {
    RunResult r = runScript(game("v12 : mov %0, 1\ndv3 : mov %1, 1\n"));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, " ***** End *****\n");
    EngineRun run = runScriptInProcess(game("v12 : mov %0, 1\ndv3 : mov %1, 1\n"));
    EXPECT_EQ(run.number(0), 1);
    EXPECT_EQ(run.number(1), 1);
}

TEST(ExecutionLoop, TextInTheDefinitionSectionIsAParseError) {
    RunResult r = runScript("*define\n\nこんにちは\ngame\n*start\n");
    EXPECT_EQ(r.exit_status, FAILURE_STATUS);
    EXPECT_EQ(r.err, parseError("define", 2, "text cannot be displayed in define section."));
}

TEST(ExecutionLoop, LinesAreCountedThroughJumpsSkipsAndBrokenLoops) {
    // A parse error at the end reports the line the loop counted to.
    RunResult r = runScript(game(
        "mov %0, 0\n"            // 1
        "~\n"                    // 2
        "inc %0\n"               // 3
        "if %0 < 3 jumpb\n"      // 4
        "for %1 = 3 to 1\n"      // 5
        "本文の行\n"             // 6: skipped unshown by the pending break
        "mov %2, 1\n"            // 7
        "next\n"                 // 8
        "skip 2\n"               // 9
        "mov %3, 1\n"            // 10
        "jumpf\n"                // 11
        "mov %4, 1 ~ inc %5\n"   // 12
        "return\n"));            // 13
    EXPECT_EQ(r.exit_status, FAILURE_STATUS);
    EXPECT_EQ(r.err, parseError("start", 13, "return: not in gosub"));
}

TEST(ExecutionLoop, TildeJumpsAndAPendingBreakSkipWithoutRunning) {
    EngineRun run = runScriptInProcess(game(
        "mov %0, 0\n~\ninc %0\nif %0 < 5 jumpb\n"
        "jumpf\nmov %1, 99\n~ mov %2, 1\n"
        "for %5 = 3 to 1\n本文\nmov %3, 1\nnext\nmov %4, 1\n"));
    EXPECT_EQ(run.number(0), 5);
    EXPECT_EQ(run.number(1), 0) << "jumpf passes over everything up to the next ~";
    EXPECT_EQ(run.number(2), 1);
    EXPECT_EQ(run.number(3), 0);
    EXPECT_EQ(run.number(4), 1);
    EXPECT_EQ(run.number(5), 3);
    EXPECT_EQ(run.engine->callDepth(), 0u);
}

TEST(ExecutionLoop, TildeJumpsWithoutATildeAreErrorsNamingTheCommand) {
    RunResult f = runScript(game("mov %0, 1\njumpf\n"));
    EXPECT_EQ(f.exit_status, FAILURE_STATUS);
    EXPECT_EQ(f.err, parseError("start", 2, "jumpf: no ~ follows."));
    RunResult b = runScript(game("jumpb\n~\n"));
    EXPECT_EQ(b.exit_status, FAILURE_STATUS);
    EXPECT_EQ(b.err, parseError("start", 1, "jumpb: no ~ has been passed."));
}

TEST(ExecutionLoop, DeepSubroutineNestingHasNoFixedLimit) {
    EngineRun run = runScriptInProcess(game("inc %0\nif %0 < 100000 gosub *start\n"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.number(0), 100000);
    EXPECT_EQ(run.engine->callDepth(), 99999u);
}

TEST(ExecutionLoop, BadControlFlowEndsWithTheParseErrorAndStatus) {
    struct Case {
        const char* body;
        int line;
        const char* message;
        const char* label = "start";
    } cases[] = {
        {"return\n", 1, "return: not in gosub"},
        {"mov %0, 1\nnext\n", 2, "next: not in for loop\n"},
        {"break\n", 1, "break: not in for loop\n"},
        {"for %0 = 1 to 2\nreturn\n", 2, "return: not in gosub"},
        {"gosub *sub\nend\n*sub\nnext\n", 1, "next: not in for loop\n", "sub"},
        {"getparam %0\n", 1, "getpapam: not in a subroutine"},
        {"if %0 == 0 && %1 == 0 || %2 == 0 mov %3, 1\n", 1, "& and | are not used at the same time."},
        {"for $0 = 1 to 2\n", 1, "for: no integer variable."},
        {"for ?0[0] = 1 to 2\n", 1, "for: no integer variable."},
        {"for %0 1 to 2\n", 1, "for: no ="},
        {"for %0 = 1 until 2\n", 1, "for: no to"},
        {"textgosub *hook\n", 1, "textgosub: not in the define section"},
        {"pretextgosub *hook\n", 1, "pretextgosub: not in the define section"},
        {"loadgosub *hook\n", 1, "loadgosub: not in the define section"},
    };
    for (const Case& c : cases) {
        RunResult r = runScript(game(c.body));
        EXPECT_EQ(r.exit_status, FAILURE_STATUS) << c.body;
        EXPECT_EQ(r.err, parseError(c.label, c.line, c.message)) << c.body;
    }
}

TEST(ExecutionLoop, AMissingLabelIsAScriptError) {
    RunResult r = runScript(game("goto *nowhere\n"));
    EXPECT_EQ(r.exit_status, FAILURE_STATUS);
    EXPECT_NE(r.err.find(" **** Script error, Label \"nowhere\" is not found. ["), std::string::npos) << r.err;
}

// Passing over arguments that end in unquoted two-byte text takes their line
// feed too; the line must still count, or the label ends late and the next
// label's first lines run twice.
TEST(ExecutionLoop, SkippedArgumentsWithTwoByteTextStillCountTheirLine) {
    const char* cases[] = {
        "unknowncmd あいう\nunknowncmd かき\n",  // the not-supported path
        "luasub lf\n*start2\nlf あいう\nlf かき\n",  // a luasub command's arguments
        "for %5 = 1 to 1\nbreak\nunknowncmd あいう\nunknowncmd かき\nnext\n",  // skipped by break
    };
    for (const char* body : cases) {
        RunResult r = runScript(game(std::string(body) + "mov %0, 1\n*second\nadd %1, 1\nadd %2, 1\nend\n"));
        EXPECT_EQ(r.exit_status, 0) << body << r.err;
        EngineRun run = runScriptInProcess(game(std::string(body) +
                                                "mov %0, 1\n*second\nadd %1, 1\nadd %2, 1\nend\n"));
        EXPECT_EQ(run.number(1), 1) << body;
        EXPECT_EQ(run.number(2), 1) << body;
    }
    // The line number in a later error is the line it stands on.
    RunResult r = runScript(game("unknowncmd あいう\nreturn\n"));
    EXPECT_EQ(r.err, " command [unknowncmd] is not supported yet!!\n" + parseError("start", 2, "return: not in gosub"));
}

TEST(ExecutionLoop, LuasubCommandArgumentsAreNotReadAsCommands) {
    RunResult r = runScript("*define\nluasub lf\ngame\n*start\nlf abc def, \"two\", %3\nmov %0, 1\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, " ***** End *****\n");
}

// Lines run again (loops, jumps back) take what was found at their positions
// the first time: what they find must still follow what the script changed.
TEST(ExecutionLoop, LinesRunAgainFollowLaterDefinitionsAndValues) {
    // "add" at one place is first the built-in command, then, after defsub, the
    // user command (numbers from 200 on outlive the reset of game).
    EngineRun run = runScriptInProcess(
        "*define\n"
        "*again\n"
        "add %201, 1\n"
        "if %200 == 1 goto *defined\n"
        "mov %200, 1\n"
        "defsub add\n"
        "goto *again\n"
        "*defined\n"
        "game\n"
        "*start\n"
        // One goto, its label a text that changes: each jump goes where the text says now.
        "mov $1, \"*first\"\n"
        "*jump\n"
        "goto $1\n"
        "*first\n"
        "mov %5, 5\n"
        "mov $1, \"*second\"\n"
        "goto *jump\n"
        "*second\n"
        // One line feed counted per pass, on lines run a thousand times.
        "for %7 = 1 to 1000\n"
        "inc %8\n"
        "next\n"
        "mov %9, 9\n"
        "end\n"
        "*add\n"
        "getparam %203, %204\n"
        "mov %206, 6\n"
        "return\n");
    ASSERT_TRUE(run.exit_status.has_value());
    EXPECT_EQ(*run.exit_status, 0);
    EXPECT_EQ(run.number(201), 1);  // the built-in add ran once
    EXPECT_EQ(run.number(206), 6);  // the second pass ran the user command
    EXPECT_EQ(run.number(203), 1);
    EXPECT_EQ(run.number(204), 1);
    EXPECT_EQ(run.number(5), 5);
    EXPECT_EQ(run.number(8), 1000);
    EXPECT_EQ(run.number(9), 9);
}

namespace {

// Every step the loop reports, as label and line.
struct StepWatch : RunObserver {
    std::vector<std::pair<std::string, int>> steps;
    StepWatch() { setRunObserver(this); }
    ~StepWatch() override { setRunObserver(nullptr); }
    void step(const std::string& label, int line) override { steps.emplace_back(label, line); }
};

}  // namespace

TEST(ExecutionLoop, LinesRunAgainReportTheSameStepsAsTheFirstTime) {
    // The first pass reads every token for the first time; the later ones run
    // the commands found before, one after another. Each token is reported
    // once, at its line, in every pass.
    StepWatch watch;
    EngineRun run = runScriptInProcess(game(
        "for %0 = 1 to 3\n"
        "mov %1, %0\n"
        "add %2, 3 : inc %3\n"
        "if %1 > 0 gosub *sub\n"
        "next\n"
        "end\n"
        "*sub\n"
        "return\n"));
    ASSERT_TRUE(run.exit_status.has_value());
    EXPECT_EQ(run.number(3), 3);
    const std::vector<std::pair<std::string, int>> pass = {
        {"start", 2}, {"start", 3}, {"start", 3}, {"start", 3}, {"start", 4}, {"start", 4}, {"sub", 1}, {"start", 5},
    };
    // The passes begin at the only step on the line of mov.
    size_t first = 0;
    while (first < watch.steps.size() && watch.steps[first] != pass[0]) ++first;
    ASSERT_GE(watch.steps.size(), first + 3 * pass.size());
    for (size_t k = 0; k < 3; ++k) {
        for (size_t i = 0; i < pass.size(); ++i) {
            EXPECT_EQ(watch.steps[first + k * pass.size() + i], pass[i]) << "pass " << k << ", step " << i;
        }
    }
    EXPECT_EQ(watch.steps[first + 3 * pass.size()], (std::pair<std::string, int>{"start", 6}));  // end
}

TEST(ExecutionLoop, ABreakInALoopRunManyTimesStopsTheCommandsAfterIt) {
    // In the second pass of the outer loop every command of the inner one,
    // the break too, has been run before; the break still skips the rest of
    // its pass, and every line is counted.
    const std::string body =
        "for %5 = 1 to 2\n"       // 1
        "for %0 = 1 to 10\n"      // 2
        "inc %1\n"                // 3
        "if %0 == 4 break\n"      // 4
        "inc %2 : inc %3\n"       // 5
        "next\n"                  // 6
        "next\n"                  // 7
        "mov %4, %0\n";           // 8
    EngineRun run = runScriptInProcess(game(body + "end\n"));
    ASSERT_TRUE(run.exit_status.has_value());
    EXPECT_EQ(run.number(1), 8);
    EXPECT_EQ(run.number(2), 6);
    EXPECT_EQ(run.number(3), 6);
    EXPECT_EQ(run.number(4), 4);
    EXPECT_EQ(run.engine->callDepth(), 0u);
    RunResult r = runScript(game(body + "return\n"));  // 9
    EXPECT_EQ(r.exit_status, FAILURE_STATUS);
    EXPECT_EQ(r.err, parseError("start", 9, "return: not in gosub"));
}

// A command line dispatches the same whether it runs once (its name read for
// the first time), twice (the name then kept) or many times (from the store).
TEST(ExecutionLoop, CommandsRunOnceOrRepeatedlyReachTheSameHandler) {
    struct Case {
        const char* define;  // definition-section lines before game
        const char* line;    // the command line under test
        int variable;
        int32_t value;       // the variable's value after the line has run
        const char* text;    // or, when set, $variable's text
    };
    const Case cases[] = {
        {"", "mov %1, 7", 1, 7, nullptr},
        {"", "MOV %1, 7", 1, 7, nullptr},
        {"", "Mov %1, 7", 1, 7, nullptr},
        {"", "mov3 %1, 4, 5, 6", 3, 6, nullptr},
        {"", "movl ?1, 8, 9", 2, 0, nullptr},
        {"", "itoa $2, 35:itoa2 $3, 1", 2, 0, "35"},
        {"", "splitstring \"a,bc\", \",\", $4, $5", 5, 0, "bc"},
        {"", "getversion %6", 6, 0, nullptr},  // compared once against repeated below
        {"defsub mov\n", "_mov %1, 7", 1, 7, nullptr},
        {"defsub mov\n", "mov %1, 7", 9, 1, nullptr},         // the user command
        {"defsub mover\n", "mov %1, 7", 1, 7, nullptr},       // another name of the letter
        {"defsub mover\n", "mover", 9, 1, nullptr},
        {"defsub getversion\n", "getversion %6", 9, 1, nullptr},
        {"luasub mov\n", "mov %1, 7", 1, 0, nullptr},         // accepted, does nothing
    };
    for (const Case& c : cases) {
        int32_t once_value = 0;
        for (int times : {1, 2, 5}) {
            SCOPED_TRACE(std::string(c.define) + c.line + " run " + std::to_string(times) + " times");
            std::string script = std::string("*define\ndim ?1[3]\n") + c.define + "game\n*start\n";
            if (times > 1) script += "for %50 = 1 to " + std::to_string(times) + "\n";
            script += std::string(c.line) + "\n";
            if (times > 1) script += "next\n";
            script += "end\n*mov\n*mover\n*getversion\n_mov %9, 1\nreturn\n";
            EngineRun run = runScriptInProcess(script);
            ASSERT_TRUE(run.exit_status.has_value());
            EXPECT_EQ(*run.exit_status, 0);
            if (c.text) {
                EXPECT_EQ(run.text(c.variable), c.text);
            } else if (c.define[0] == '\0' && std::string(c.line) == "getversion %6") {
                if (times == 1) once_value = run.number(6);
                EXPECT_NE(run.number(6), 0);
                EXPECT_EQ(run.number(6), once_value);
            } else {
                EXPECT_EQ(run.number(c.variable), c.value);
            }
        }
    }
}
