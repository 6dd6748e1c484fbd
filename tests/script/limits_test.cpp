// What the script source refuses instead of crashing or growing without bound:
// script parts that are not regular files or add up to more than 2 GiB, arrays
// past their size limits, calls nested past the call stack's limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "script/script_source.h"
#include "script/variable_store.h"
#include "script_fixture.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;
using script_test::loadText;
using script_test::scriptErrorText;

namespace {

// The first test takes this as the whole of stderr, while the start-up test only searches for it
// among whatever the program prints.
const char NO_SCRIPT[] = "can't open any of 0.txt, 00.txt, nscript.dat and nscript.___\n";

std::string engineDir(const GameDir& dir) { return dir.path() + "/"; }

}  // namespace

TEST(ScriptParts, DirectoriesNamedLikeScriptFilesAreNoScript) {
    for (const char* name : {"0.txt", "00.txt", "nscript.dat", "nscr_sec.dat"}) {
        GameDir dir;
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
        ScriptSource s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.loadScript(engineDir(dir)), -1) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), NO_SCRIPT) << name;
    }
}

// Part 0 comes from 00.txt and part 1 from 01.txt. Part 2 has no 02.txt to fall back on and adds
// nothing, yet loading goes on to part 3, which is found although its extension is in capitals.
TEST(ScriptParts, ADirectoryPartIsSkippedAndTheTwoDigitNameTakesItsPlace) {
    GameDir dir;
    ASSERT_EQ(mkdir(dir.file("0.txt").c_str(), 0755), 0);
    dir.writeScript("*a\n", "00.txt");
    ASSERT_EQ(mkdir(dir.file("1.txt").c_str(), 0755), 0);
    dir.writeScript("*b\n", "01.txt");
    ASSERT_EQ(mkdir(dir.file("2.txt").c_str(), 0755), 0);
    dir.writeScript("*c\n", "3.TXT");
    ScriptSource s;
    ASSERT_EQ(s.loadScript(engineDir(dir)), 0);
    EXPECT_EQ(std::string(s.scriptText(), static_cast<size_t>(s.scriptLength())), "*a\n\n*b\n\n*c\n\n");
}

TEST(ScriptParts, PartsAddingUpToMoreThanTwoGibibytesAreRefusedWithAMessage) {
    GameDir dir;
    for (const char* name : {"0.txt", "1.txt"}) {  // sparse: nothing is written or read
        const int fd = open(dir.file(name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // The shift binds before the |, so each file is 2^30 + 4096 bytes. One alone stays under 2
        // GiB; the two together come to 2^31 + 8192, so only the sum can be refused.
        ASSERT_EQ(ftruncate(fd, off_t(1) << 30 | 4096), 0);
        close(fd);
    }
    ScriptSource s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.loadScript(engineDir(dir)), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than 2 GiB"), std::string::npos);
}

TEST(ScriptParts, StartUpWithADirectoryForTheScriptEndsWithStatusMinusOne) {
    GameDir dir;
    ASSERT_EQ(mkdir(dir.file("nscript.dat").c_str(), 0755), 0);
    const RunResult run = runKorvane(dir.playArgs());
    // The status -1 reaches the parent process as its low eight bits, 255.
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_NE(run.err.find(NO_SCRIPT), std::string::npos) << run.err;
}

TEST(ArrayLimitsDeathTest, SizesThatDoNotFitAreRefused) {
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; the twenty-digit number does not fit 64
    // bits either. 4096 times 4096 is 16777216 again, so the product of the dimensions counts too.
    const char* const declarations[] = {"?0[4294967296]", "?0[99999999999999999999]", "?0[16777216]",
                                        "?0[4096][4096]", "?0[-2]"};
    for (const char* text : declarations) {
        ScriptSource s;
        loadText(s, std::string(text) + "\n");
        EXPECT_EXIT(s.readArrayDeclaration(), testing::ExitedWithCode(255),
                    scriptErrorText("dim: array size is out of range.", ""))
            << text;
    }
}

TEST(ArrayLimitsDeathTest, AllArraysTogetherHaveALimit) {
    VariableStore store;
    const int32_t sizes[] = {16000000};
    for (int i = 0; i < 4; ++i) store.declareArray(i, sizes, 1);  // 64 million elements
    // A fifth array would bring the total to about 80 million. The statement runs in a child
    // process, so the store here keeps its four arrays until resetAll.
    EXPECT_EXIT(store.declareArray(4, sizes, 1), testing::ExitedWithCode(255),
                scriptErrorText("dim: the arrays together exceed 67108864 elements.", ""));
    store.resetAll();
    store.declareArray(0, sizes, 1);  // a reset frees the room
    EXPECT_EQ(store.arrays().size(), 1u);
}

TEST(CallStackLimit, EndlessRecursionEndsWithAScriptError) {
    GameDir dir;
    // *again runs straight into its own gosub and no return is ever reached, so each pass leaves
    // one more call on the stack.
    dir.writeScript("*define\ngame\n*start\n*again\ngosub *again\n");
    const RunResult run = runKorvane(dir.playArgs(), 120000);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_NE(run.err.find(" **** Script error, call stack is too deep (more than 4194304 calls and loops). ["),
              std::string::npos)
        << run.err;
}

TEST(CallStackLimit, LoopsThatNeverEndCountToo) {
    GameDir dir;
    // The goto leaves the loop before any next, so each pass enters another for while the earlier
    // ones stay on the stack. No gosub is involved: loops alone reach the limit.
    dir.writeScript("*define\ngame\n*start\n*again\nfor %0 = 1 to 2\ngoto *again\n");
    const RunResult run = runKorvane(dir.playArgs(), 120000);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_NE(run.err.find("call stack is too deep"), std::string::npos) << run.err;
}
