// The slot, file, registry and DLL commands run by scripts: results, messages
// and the parse errors that end the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "archive/archive_writer.h"
#include "tests/save/played_twice.h"
#include "tests/support/engine_session.h"

using namespace korvane_test;

namespace {

// What one run printed, kept apart because the commands report progress on stdout and problems on
// stderr.
struct Output {
    std::string out, err;
};

// Runs the start label's body; the engine stays for the test to look at.
Output runBody(EngineSession& run, const std::string& body) {
    // The body has to end with a line end of its own, since end is appended straight after it. The
    // nsa line is there for the archive test, and the other tests are not affected by it.
    run.writeScript("*define\nnsa\ngame\n*start\n" + body + "end\n");
    // Capturing starts before the run and is collected right after it. Both streams are fetched
    // before the exit status is checked, so that a failure can show the error text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run.run());
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exitStatus(), 0) << o.err;
    return o;
}

// Reads a variable from the engine after the script has ended, so the session must outlive the
// run.
int32_t number(EngineSession& run, int n) { return run.engine().scriptSource().variableAt(n).number; }
std::string text(EngineSession& run, int n) { return run.engine().scriptSource().variableAt(n).text; }

// Slot 2 is saved with a description and slot 3 without one, while slots 5 and 9 are never
// written. The variables given to the missing slots are filled beforehand, so that a value left
// alone can be told from one set to zero.
TEST(SaveCommands, SlotsAreQueriedForExistenceTimeAndDescription) {
    EngineSession run;
    const Output o = runBody(run,
                             "savegame2 2,\"第一章\"\n"
                             "savegame 3\n"
                             "savefileexist %0,2\n"
                             "savefileexist %1,5\n"
                             "mov %11,99:mov %12,98:mov %13,97\n"
                             "savetime 5,%10,%11,%12,%13\n"
                             "savetime 2,%20,%21,%22,%23\n"
                             "mov $2,\"old\"\n"
                             "getsavestr $0,2\n"
                             "getsavestr $1,3\n"
                             "getsavestr $2,9\n");
    EXPECT_EQ(number(run, 0), 1);
    EXPECT_EQ(number(run, 1), 0);
    // A missing slot: the month is 0, the rest read and left as they were.
    EXPECT_EQ(number(run, 10), 0);
    EXPECT_EQ(number(run, 11), 99);
    EXPECT_EQ(number(run, 12), 98);
    EXPECT_EQ(number(run, 13), 97);
    struct stat st;
    // The expected time is the modification time of the save file, read back from disk in local
    // time, so the test does not depend on when it runs.
    ASSERT_EQ(stat(run.game.file("save2.dat").c_str(), &st), 0);
    std::tm local;
    localtime_r(&st.st_mtime, &local);
    // tm_mon counts from 0, while the script gets months from 1.
    EXPECT_EQ(number(run, 20), local.tm_mon + 1);
    EXPECT_EQ(number(run, 21), local.tm_mday);
    EXPECT_EQ(number(run, 22), local.tm_hour);
    EXPECT_EQ(number(run, 23), local.tm_min);
    EXPECT_EQ(utf8(text(run, 0)), "第一章");
    EXPECT_EQ(text(run, 1), "");
    // A slot that cannot be opened empties the variable: the old text is gone. The getreg command
    // differs here, as it keeps the old text when it finds nothing.
    EXPECT_EQ(text(run, 2), "");
    // The message is matched in two pieces, because the path of the game directory stands between
    // them and changes from run to run.
    EXPECT_NE(o.err.find("readSaveStrFromFile: can't open save file "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("save9.dat\n"), std::string::npos) << o.err;
}

TEST(SaveCommands, SaveSlotTimeFillsTheScreensTexts) {
    EngineSession run;
    runBody(run, "savegame 4\n");
    const SaveSlotInfo present = run.engine().readSaveSlotTime(4);
    EXPECT_TRUE(present.exists);
    EXPECT_GE(present.month, 1);
    // The minutes are padded with a zero and not a space, so the first place is a digit at any
    // time of the hour. Full-width digits begin with 0x82, the full-width space with 0x81.
    EXPECT_EQ(present.minute_text[0], '\x82');  // two full-width places
    const SaveSlotInfo missing = run.engine().readSaveSlotTime(7);
    EXPECT_FALSE(missing.exists);
    // The second byte is 0x4F + 7 = 0x56. The number does not depend on the file, so an empty slot
    // can still be labelled.
    EXPECT_EQ(std::string(missing.number_text), "\x82\x56");  // full-width 7, filled anyway
}

TEST(SaveCommands, FileexistSeesLooseFilesAndArchiveEntries) {
    EngineSession run;
    run.game.writeFile("loose.txt", "x");
    std::string nsa, error;
    // The entry is stored uncompressed under a name with a backslash and small letters. The script
    // then asks for it once in that form and once with a slash and capitals.
    ASSERT_TRUE(buildArchive({PackedEntry{"inside\\entry.txt", COMPRESSION_NONE, "abc", 3}}, INDEX_NSA, 0, nullptr,
                             &nsa, &error))
        << error;
    // The archive must be in place before runBody starts the engine, whose script opens it through
    // the nsa line.
    run.game.writeFile("arc.nsa", nsa);
    runBody(run,
            "fileexist %0,\"loose.txt\"\n"
            "fileexist %1,\"inside\\entry.txt\"\n"
            "fileexist %2,\"INSIDE/ENTRY.TXT\"\n"
            "fileexist %3,\"none.txt\"\n");
    EXPECT_EQ(number(run, 0), 1);
    EXPECT_EQ(number(run, 1), 1);
    // Neither letter case nor the kind of slash matters when an archive entry is looked up.
    EXPECT_EQ(number(run, 2), 1);
    EXPECT_EQ(number(run, 3), 0);
}

TEST(SaveCommands, GetregReadsTheRegistryFile) {
    EngineSession run;
    // The key deep stands only under Later, yet the script asks for it under Game, which works
    // because the search passes over later headers.
    run.game.writeFile("registry.txt",
                       "[Game]\n\"user\" = \"alice\"\n[Later]\n\"deep\" = \"below\"\n");
    const Output o = runBody(run,
                             "mov $5,\"unchanged\"\n"
                             "getreg $1,\"Game\",\"user\"\n"
                             "getreg $2,\"Game\",\"deep\"\n"
                             "getreg $5,\"Game\",\"absent\"\n");
    EXPECT_EQ(text(run, 1), "alice");
    EXPECT_EQ(text(run, 2), "below");
    // A key that is not found leaves the variable as it was and only prints a message; the run
    // goes on.
    EXPECT_EQ(text(run, 5), "unchanged");
    EXPECT_NE(o.out.find("  reading Registry file for [Game] user\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("  $1 = alice\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("  The key is not found.\n"), std::string::npos) << o.err;
}

TEST(SaveCommands, AMissingRegistryOrDllFileIsReported) {
    EngineSession run;
    // The path has to be set through configure before the run. The messages then name ext.txt,
    // which shows that the setting is used in place of dll.txt.
    run.configure = [](KorvaneLabel& e) { e.dll_emulation_path = "ext.txt"; };
    const Output o = runBody(run,
                             "mov $1,\"kept\"\n"
                             "getreg $1,\"a\",\"b\"\n"
                             "exec_dll \"x.dll/go\"\n"
                             "getret %2\n");
    EXPECT_EQ(text(run, 1), "kept");
    EXPECT_NE(o.err.find("Cannot open file [registry.txt]\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Cannot open file [ext.txt]\n"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("  reading ext.txt for x.dll\n"), std::string::npos) << o.out;
    // No DLL result was ever set, so getret gives 0. The missing file does not end the run,
    // otherwise the exit status checked in runBody would differ.
    EXPECT_EQ(number(run, 2), 0);
}

TEST(SaveCommands, ExecDllSetsWhatGetretReads) {
    EngineSession run;
    // The first section gives both a text and a number, the second only a number, so the second
    // call shows which result is replaced and which stays.
    run.game.writeFile("dll.txt",
                       "[text.dll]\nstr = \"result\"\nret = 12\n[number.dll]\nret = -3\n");
    const Output o = runBody(run,
                             "exec_dll \"text.dll/some/args\"\n"
                             "getret $1\n"
                             "getret %1\n"
                             "exec_dll \"number.dll\"\n"
                             "getret $2\n"
                             "getret %2\n"
                             "exec_dll \"none.dll\"\n");
    // Only text.dll is looked up, since the part from the first slash on is not in the section
    // name. The type of the variable decides what getret delivers: $1 gets the text and %1 the
    // number.
    EXPECT_EQ(text(run, 1), "result");
    EXPECT_EQ(number(run, 1), 12);
    // Only a ret line: the text result stays.
    EXPECT_EQ(text(run, 2), "result");
    EXPECT_EQ(number(run, 2), -3);
    EXPECT_NE(o.out.find("  getret_str = result\n  getret_int = 12\n"), std::string::npos) << o.out;
    // An unknown name is reported on stderr and the script carries on to its end.
    EXPECT_NE(o.err.find("  The DLL is not found in dll.txt.\n"), std::string::npos) << o.err;
}

TEST(SaveCommands, WrongArgumentsEndTheRunWithAParseError) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"savegame -1", "savegame: the specified number is less than 0."},
        {"savegame2 -2,\"x\"", "savegame: the specified number is less than 0."},
        {"loadgame -1", "loadgame: no < 0."},
        {"getsavestr %0,1", "not a string variable"},
        {"getreg %0,\"a\",\"b\"", "getreg: no string variable."},
        {"getret 5", "getret: no variable."},
    };
    for (const Case& c : cases) {
        // Each line needs a game directory and a run of its own, because the first parse error
        // ends the run.
        GameDir game;
        game.installFont();
        game.writeScript(std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
        const RunResult r = runKorvane(game.playArgs());
        EXPECT_EQ(r.exit_status, 255) << c.line;
        // The wrong line is the first one below the start label, hence start:1. The message is
        // compared only up to the end of the expected text, so whatever follows it in the brackets
        // is not checked.
        EXPECT_NE(r.err.find(std::string(" *** Parse error at start:1 [") + c.message), std::string::npos)
            << c.line << ": " << r.err;
    }
}

TEST(SaveCommands, LoadgosubRunsAfterTheLoadAndReturnsToTheSavedPlace) {
    // In the first run slot 1 does not exist, so %0 becomes 5, the game is saved, and inc makes it
    // 6. In the second run loadgame comes before the mov, so the 5 that the hook copies to %301
    // can only come from the save. After return the script continues behind savegame, and inc
    // gives 6 again.
    const std::string script =
        "*define\nloadgosub *after_load\ngame\n*start\n"
        "savefileexist %300,1\n"
        "if %300==1 loadgame 1\n"
        "mov %0,5\n"
        "テキスト\n"
        "if %300==0 savegame 1\n"
        "inc %0\n"
        "end\n"
        "*after_load\n"
        "mov %301,%0\n"
        "return\n";
    EngineSession second;
    // A fatal failure inside the helper only returns from the helper. This wrapper ends the test
    // as well, before it looks at an engine that may not have run.
    ASSERT_NO_FATAL_FAILURE(playAgainWithItsSave(script, second));
    EXPECT_EQ(second.engine().scriptSource().variableAt(301).number, 5);  // the hook saw the loaded state
    EXPECT_EQ(second.engine().scriptSource().variableAt(0).number, 6);   // then the saved place went on
}

}  // namespace
