// The five files that outlive a run, written by whole games and read back by
// the next run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include "commands/global_files.h"
#include "script/script_logs.h"
#include "tests/support/engine_session.h"
#include "tests/support/game_fixture.h"

using korvane_test::EngineSession;
using korvane_test::GameDir;
using korvane_test::RunResult;
using korvane_test::runKorvane;

using korvane_test::int32le;

namespace {

// The name logs hold each byte of a name XORed with 0x5D. Applying the function twice gives the
// name back, so it serves for writing test logs as well as for expecting them.
std::string xored(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x5D);
    return out;
}

// "envdata" as a run with the default preferences writes it.
std::string defaultEnvdata() {
    // The three zeros in a row are volumes, stored as 100 minus the level, so they stand for full
    // level.
    return int32le(0) + int32le(1) + int32le(1) + int32le(0) + korvane_test::sjis("ＭＳ ゴシック") + std::string(1, '\0') + int32le(1) +
           std::string(1, '\0') + int32le(0) + int32le(0) + int32le(0) + int32le(1) + int32le(0) + std::string(1, '\0') + int32le(1000);
}

TEST(EnvironmentFile, WrittenAtEveryEndWithTheDefaults) {
    EngineSession run;
    run.writeScript("*define\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.game.readFile("envdata"), defaultEnvdata());
    // The other files each need their own command in the define section, and this script has none
    // of them.
    EXPECT_FALSE(run.game.exists("gloval.sav"));
    EXPECT_FALSE(run.game.exists("NScrllog.dat"));
    EXPECT_FALSE(run.game.exists("NScrflog.dat"));
    EXPECT_FALSE(run.game.exists("kidoku.dat"));
}

TEST(EnvironmentFile, KeepsTheScriptsSoundDefaultsAndFontName) {
    EngineSession run;
    run.writeScript(
        "*define\ndefmp3vol 70\ndefsevol 60\ndefvoicevol 50\ndefaultfont \"ＭＳ 明朝\"\nkidokumode 0\n"
        "game\n*start\nend\n");
    ASSERT_TRUE(run.run());
    // The volumes are stored as 100 minus the level and in the order voice, effect, music,
    // whatever the order of the script's lines: 50 gives 50, 60 gives 40 and 70 gives 30. The 0
    // after them comes from kidokumode 0.
    std::string expected = int32le(0) + int32le(1) + int32le(1) + int32le(0) + korvane_test::sjis("ＭＳ 明朝") + std::string(1, '\0') +
                           int32le(1) + std::string(1, '\0') + int32le(50) + int32le(40) + int32le(30) + int32le(0) + int32le(0) +
                           std::string(1, '\0') + int32le(1000);
    EXPECT_EQ(run.game.readFile("envdata"), expected);
}

TEST(EnvironmentFile, ReadAtStartUp) {
    EngineSession run;
    // The file stops after kidokumode, three fields short of a complete one, so the reader has to
    // accept it and the write at the end has to complete it.
    run.game.writeFile("envdata", int32le(0) + int32le(0) + int32le(2) + int32le(1) + std::string("F\0", 2) + int32le(0) +
                                      std::string("pref\0", 5) + int32le(0) + int32le(20) + int32le(100) + int32le(0));
    run.writeScript("*define\ngame\n*start\nend\n");
    // Start-up and the main loop are run separately here, so that the values read can be looked at
    // before the script ends and envdata is written again.
    ASSERT_EQ(run.start(), 0);
    const EnvironmentData& env = run.engine().environmentData();
    EXPECT_FALSE(env.preference_flag_1);
    EXPECT_EQ(env.speed_index, 2);
    // The fourth field is checked through the engine's skip flags, so this also shows that the
    // value reaches the place where it takes effect.
    EXPECT_NE(run.engine().skipFlags() & ONE_PAGE, 0);
    EXPECT_EQ(env.font_name, "F");
    EXPECT_FALSE(env.preference_flag_2);
    EXPECT_EQ(env.preference_text, "pref");
    EXPECT_EQ(env.voice_level, 100);
    EXPECT_EQ(env.effect_level, 80);
    EXPECT_EQ(env.music_level, 0);
    EXPECT_FALSE(env.kidokumode);
    run.loop();
    // Written back as it was read (the three trailing fields filled in).
    EXPECT_EQ(run.game.readFile("envdata"), int32le(0) + int32le(0) + int32le(2) + int32le(1) + std::string("F\0", 2) + int32le(0) +
                                                std::string("pref\0", 5) + int32le(0) + int32le(20) + int32le(100) + int32le(0) +
                                                int32le(0) + std::string(1, '\0') + int32le(1000));
}

TEST(EnvironmentFile, DamagedFilesStartTheGame) {
    // Three bytes are too few for one number, and the second file is empty. In the third, the
    // first four numbers read as -1, and the font name finds no NUL and runs through the remaining
    // 4984 bytes. Each case runs as its own process, so a crash shows up as a bad exit status.
    for (const std::string& bytes : {std::string("\x01\x02\x03", 3), std::string(), std::string(5000, '\xFF')}) {
        GameDir game;
        game.writeScript("*define\ngame\n*start\nend\n");
        game.writeFile("envdata", bytes);
        RunResult r = runKorvane(game.playArgs());
        EXPECT_EQ(r.exit_status, 0) << bytes.size() << r.err;
    }
}

TEST(GlobalVariableFile, WrittenWithGlobalonAndReadByTheNextRun) {
    GameDir game;
    // Both globals are changed by adding to them, so a second run gives a different result only if
    // it has read the first run's file. %5 lies below the border of 200 and must not reach the
    // file.
    game.writeScript("*define\nglobalon\ngame\n*start\nadd %200,21\nadd $4095,\"z\"\nmov %5,9\nend\n");
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    std::string file = game.readFile("gloval.sav");
    ASSERT_EQ(file.size(), 19481u);  // 3896 variables of five bytes, and one text byte
    EXPECT_EQ(file.substr(0, 5), int32le(21) + std::string(1, '\0'));
    // Variable 4095 is the last one stored: four bytes of number, then "z" and its NUL, six bytes
    // in all.
    EXPECT_EQ(file.substr(file.size() - 6), int32le(0) + std::string("z\0", 2));
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    file = game.readFile("gloval.sav");
    // 21 from the first run plus 21 again. The text has likewise grown from "z" to "zz", which
    // makes the last record seven bytes long.
    EXPECT_EQ(file.substr(0, 4), int32le(42));
    EXPECT_EQ(file.substr(file.size() - 7), int32le(0) + std::string("zz\0", 3));
}

TEST(GlobalVariableFile, HeaderBorderDecidesWhatIsStored) {
    EngineSession run;
    // The header line moves the border from 200 to 4000, so 4096 - 4000 = 96 variables are stored
    // and the file begins with %4000.
    run.writeScript(";value4000\n*define\nglobalon\ngame\n*start\nmov %4000,3\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.game.readFile("gloval.sav").size(), 96u * 5u);
    EXPECT_EQ(run.game.readFile("gloval.sav").substr(0, 4), int32le(3));
}

TEST(GlobalVariableFile, ReadFromGlobalSavWhenGlovalSavIsMissing) {
    EngineSession run;
    // One whole record of eight bytes: the number 42, then "old" and its NUL. It belongs to
    // variable 200, the first global.
    std::string old = int32le(42) + std::string("old\0", 4);
    run.game.writeFile("global.sav", old);  // short: the other variables become 0
    run.writeScript("*define\nglobalon\ngame\n*start\nend\n");
    ASSERT_EQ(run.start(), 0);
    ScriptSource& s = run.engine().scriptSource();
    EXPECT_EQ(s.variableAt(200).number, 42);
    EXPECT_EQ(s.variableAt(200).text, "old");
    EXPECT_EQ(s.variableAt(201).number, 0);
    // An empty text in the file leaves the variable without a text, not with a text of length 0.
    EXPECT_FALSE(s.variableAt(201).has_text);
    run.loop();
    // The fallback file is only read. What came from it is written to gloval.sav, whose first
    // eight bytes therefore equal the old record.
    EXPECT_EQ(run.game.readFile("global.sav"), old);
    EXPECT_EQ(run.game.readFile("gloval.sav").substr(0, 8), old);
}

TEST(GlobalVariableFile, ReadEvenWithoutGlobalonButNotWritten) {
    EngineSession run;
    // Four bytes hold just the number of variable 200. Since nothing is written without globalon,
    // the file must still be exactly these four bytes after the run, not a full set of variables.
    run.game.writeFile("gloval.sav", int32le(-5));
    run.writeScript("*define\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.engine().scriptSource().variableAt(200).number, -5);
    EXPECT_EQ(run.game.readFile("gloval.sav"), int32le(-5));
}

TEST(LabelLog, WrittenWithLabellogInTheOrderLabelsWereReached) {
    GameDir game;
    game.writeScript("*define\nlabellog\ngame\n*start\ngosub *a_1\nend\n*a_1\nreturn\n");
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    // The log starts with the number of names and a line feed, then gives each name in quotes with
    // nothing between them. Names are stored in upper case and without the asterisk. The define
    // section counts as the first label reached, and *a_1 comes last because the gosub gets there
    // after *start.
    EXPECT_EQ(game.readFile("NScrllog.dat"), "3\n\"" + xored("DEFINE") + "\"\"" + xored("START") + "\"\"" +
                                                 xored("A_1") + "\"");
}

TEST(LabelLog, EarlierRunsAreSeenByLchkEvenWithoutLabellog) {
    GameDir game;
    game.writeFile("NScrllog.dat", "1\n\"" + xored("SEEN") + "\"");
    // The script stores each lchk result in a global, and globalon is there only to carry those
    // results out of the run. Neither label is reached in this run, so a 1 can come only from the
    // log file.
    game.writeScript(
        "*define\nglobalon\ngame\n*start\nif lchk *seen mov %200,1\nif lchk *never mov %201,1\nend\n"
        "*seen\nreturn\n*never\nreturn\n");
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    std::string globals = game.readFile("gloval.sav");
    EXPECT_EQ(globals.substr(0, 4), int32le(1));
    // Each record takes five bytes while the texts are empty, so the number of %201 starts at
    // offset 5.
    EXPECT_EQ(globals.substr(5, 4), int32le(0));
    EXPECT_EQ(game.readFile("NScrllog.dat"), "1\n\"" + xored("SEEN") + "\"");  // not written
}

TEST(FileLog, ReadByFilelogAndWrittenWithTheCursorFiles) {
    GameDir game;
    // This name is not used by the script, so finding it in the new log shows that the old entries
    // were loaded and kept, ahead of the names added by this run.
    game.writeFile("NScrflog.dat", "1\n\"" + xored("IMG\\A.BMP") + "\"");
    game.writeScript("*define\nfilelog\nlookbacksp 1,2\ngame\n*start\nend\n");
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    NameLog log(FILE_LOG_FILE);
    // The file is read back with the engine's own parser, so the entries can be compared as plain
    // names in their order.
    parseNameLog(log, game.readFile("NScrflog.dat"));
    std::vector<std::string> expected = {"IMG\\A.BMP", "UONCUR.BMP", "UOFFCUR.BMP", "DONCUR.BMP",
                                         "DOFFCUR.BMP", "CURSOR0.BMP", "CURSOR1.BMP"};
    EXPECT_EQ(log.entries(), expected);
}

TEST(ReadHistory, KidokuskipLoadsAndWritesTheMarks) {
    EngineSession run;
    run.writeScript("*define\nkidokuskip\ngame\n*start\nmov %0,1\nend\n");
    ASSERT_TRUE(run.run());
    size_t script_length = static_cast<size_t>(run.engine().scriptSource().scriptLength());
    std::string marks = run.game.readFile("kidoku.dat");
    // One byte of marks covers eight bytes of script, and the division drops the remainder: a
    // script of 50 bytes would give 6 bytes of marks.
    ASSERT_EQ(marks.size(), script_length / 8);
    EXPECT_NE(marks.find_first_not_of('\0'), std::string::npos);  // the tokens run are marked
    EXPECT_TRUE(run.engine().scriptSource().readHistoryOn());
    EXPECT_TRUE(run.engine().defineSettings().kidoku_skip);
    // The next run starts with them.
    EngineSession again;
    // The second run gets the same script text, because the size of the marks follows from the
    // script's length. Going through the same script again adds no new marks, so the file must
    // come out identical.
    again.game.writeFile("0.txt", run.game.readFile("0.txt"));
    again.game.writeFile("kidoku.dat", marks);
    ASSERT_EQ(again.start(), 0);
    again.loop();
    EXPECT_EQ(again.game.readFile("kidoku.dat"), marks);
}

// A file the engine cannot replace (here a directory stands in its way; the
// tests may run as a user whom permissions do not stop).
struct BlockedCase {
    // Line for the define section that makes the engine write the blocked file. It is empty for
    // envdata, which is written without being asked for.
    const char* define_line;
    const char* blocked;
    // Expected exit status: 0 where the game ends normally in spite of the failed write, 255 where
    // the failure ends it with an error.
    int status;
    // The whole of the expected error output, compared exactly, so a second message would fail the
    // case too.
    std::string message;
};

TEST(PersistentFiles, WritesThatFailAreReportedAndLeaveTheOldFileAlone) {
    const BlockedCase cases[] = {
        {"", "envdata", 0, "can't write envdata\n"},
        {"kidokuskip", "kidoku.dat", 0, "can't write kidoku.dat\n"},
        {"labellog", "NScrllog.dat", 255, "can't write NScrllog.dat\n"},
        {"filelog", "NScrflog.dat", 255, "can't write NScrflog.dat\n"},
        {"globalon", "gloval.sav", 255, "can't open gloval.sav for writing\n"},
    };
    for (const BlockedCase& c : cases) {
        GameDir game;
        game.writeScript(std::string("*define\n") + c.define_line + "\ngame\n*start\nend\n");
        ASSERT_EQ(mkdir(game.file(c.blocked).c_str(), 0755), 0);
        // The file inside gives the directory contents, so it cannot be removed like an empty one.
        // Its text is checked afterwards to show that the attempt to write changed nothing.
        game.writeFile(std::string(c.blocked) + "/inside", "old");
        RunResult r = runKorvane(game.playArgs());
        EXPECT_EQ(r.exit_status, c.status) << c.blocked << r.err;
        EXPECT_EQ(r.err, c.message) << c.blocked;
        EXPECT_EQ(game.readFile(std::string(c.blocked) + "/inside"), "old");
    }
}

TEST(PersistentFiles, ReadOnlyGameDirectoryStillPlays) {
    GameDir game;
    game.writeScript("*define\nkidokuskip\ngame\n*start\nend\n");
    // Without write permission on the directory no entry can be created in it or renamed into it,
    // which stops the final writes, while the script can still be read.
    ASSERT_EQ(chmod(game.path().c_str(), 0555), 0);
    RunResult r = runKorvane(game.playArgs());
    // Write permission is restored straight after the run, since entries cannot be removed from a
    // read-only directory either.
    chmod(game.path().c_str(), 0755);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Root is not held back by permission bits and would write the files, so the messages are
    // checked only for other users.
    if (geteuid() != 0) {
        EXPECT_EQ(r.err, "can't write envdata\ncan't write kidoku.dat\n");
        EXPECT_FALSE(game.exists("envdata"));
    }
}

TEST(PersistentFiles, NoTemporaryFilesAreLeftBehind) {
    GameDir game;
    game.writeScript("*define\nglobalon\nlabellog\nfilelog\nkidokuskip\ngame\n*start\nend\n");
    ASSERT_EQ(runKorvane(game.playArgs()).exit_status, 0);
    int files = 0;
    for (const char* name : {"0.txt", "envdata", "gloval.sav", "NScrllog.dat", "NScrflog.dat", "kidoku.dat"})
        files += game.exists(name);
    EXPECT_EQ(files, 6);
    // The six expected names are known to exist at this point, so a listing of exactly six lines
    // leaves no room for another file. The option -A also shows names that begin with a dot, and
    // ls prints one name a line when its output is not a terminal.
    std::string listing = korvane_test::runProgram("/bin/ls", {"-A", game.path()}).out;
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 6) << listing;
}

}  // namespace

namespace {

TEST(EnvironmentFile, FullScreenPreferenceSwitchesUnlessKeptWindowed) {
    for (bool keep_windowed : {false, true}) {
        EngineSession run;
        run.configure = [&](KorvaneLabel& engine) { engine.keep_windowed = keep_windowed; };
        // Only the first field is given, a 1 for full screen, and the rest of the file is missing.
        run.game.writeFile("envdata", int32le(1));
        run.writeScript("*define\ngame\n*start\nend\n");
        ASSERT_EQ(run.start(), 0);
        bool fullscreen = (run.engine().media().screen->flags & SDL_FULLSCREEN) != 0;
        EXPECT_EQ(fullscreen, !keep_windowed);
        EXPECT_EQ(run.engine().start_fullscreen, !keep_windowed);
        run.loop();
        // What is stored is the mode the game ran in, not the preference it read: a run kept
        // windowed turns the stored 1 into 0.
        EXPECT_EQ(run.game.readFile("envdata").substr(0, 4), int32le(keep_windowed ? 0 : 1));
    }
}

TEST(EnvironmentFile, FullScreenOptionIsStored) {
    EngineSession run;
    // There is no envdata here, so the option alone has to switch the screen and then end up in
    // the file.
    run.configure = [](KorvaneLabel& engine) { engine.start_fullscreen = true; };
    run.writeScript("*define\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_NE(run.engine().media().screen->flags & SDL_FULLSCREEN, 0u);
    EXPECT_EQ(run.game.readFile("envdata").substr(0, 4), int32le(1));
}

}  // namespace

namespace {

TEST(PersistentFiles, NamesThatAreNotRegularFilesAreNoFiles) {
    // Every file read at start-up or by the definition section, as a FIFO
    // without a writer (a read would wait for ever) or a link to /dev/zero (a
    // read would never end). Each case is one run that must end on its own.
    const char* files[] = {"envdata", "gloval.sav", "global.sav", "kidoku.dat", "NScrllog.dat", "NScrflog.dat"};
    for (bool fifo : {true, false}) {
        GameDir game;
        // All four commands are present so that each file is both read and written. The value put
        // in %300 is found later at (300 - 200) * 5 = 500 bytes into gloval.sav.
        game.writeScript("*define\nglobalon\nlabellog\nfilelog\nkidokuskip\ngame\n*start\nmov %300,7\nend\n");
        for (const char* name : files) {
            if (fifo) {
                ASSERT_EQ(mkfifo(game.file(name).c_str(), 0644), 0);
            } else {
                ASSERT_EQ(symlink("/dev/zero", game.file(name).c_str()), 0);
            }
        }
        // The time limit turns a read that never returns into a failed check instead of a test run
        // that hangs.
        RunResult r = runKorvane(game.playArgs(), 20000);
        EXPECT_FALSE(r.timed_out) << fifo;
        EXPECT_EQ(r.exit_status, 0) << fifo << r.err;
        // Such names are passed over without a message, just as if the files were missing.
        EXPECT_EQ(r.err, "") << fifo;
        // The files written at the end replace the names.
        EXPECT_EQ(game.readFile("gloval.sav").substr(100 * 5, 4), int32le(7));
        // Two labels were reached, the define section and *start, so nothing was taken over from
        // the blocked log.
        EXPECT_EQ(game.readFile("NScrllog.dat").substr(0, 2), "2\n");
    }
}

TEST(PersistentFiles, OversizedFilesAreReportedAndIgnored) {
    GameDir game;
    game.writeScript("*define\nglobalon\ngame\n*start\nend\n");
    // The fallback holds a value of its own, which shows in the end which file the globals came
    // from.
    game.writeFile("global.sav", int32le(9));
    // A sparse file: no disk space, but far beyond anything the engine writes.
    game.writeFile("gloval.sav", "");
    // One byte past the limit is enough to be refused. The empty file is written first because
    // truncate needs an existing file to extend.
    ASSERT_EQ(truncate(game.file("gloval.sav").c_str(), off_t(MAX_PERSISTENT_FILE_LENGTH) + 1), 0);
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The message is the whole error output, and the game still ends with status 0.
    EXPECT_EQ(r.err, "can't read gloval.sav: too large\n");
    // The fallback file is read instead, and the next write is whole again.
    EXPECT_EQ(game.readFile("gloval.sav").substr(0, 4), int32le(9));
}

}  // namespace
