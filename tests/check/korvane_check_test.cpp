// korvane-check run as a program on small games: broken ones, whose reports
// are compared with the faults put in, a clean one, and hostile ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/archive/readers_test_util.h"
#include "tests/support/game_fixture.h"

namespace {

using korvane_test::GameDir;
using korvane_test::RunResult;

// Starts the built program instead of calling its code, so the tests see the exit status and both
// output streams just as a user would.
RunResult runCheck(const std::vector<std::string>& args) {
    return korvane_test::runProgram(korvane_test::builtProgram("korvane-check"), args, 30000);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // The newline at the end of the output adds no empty last element, so whole reports can be
    // compared line by line and an extra or lost line is noticed.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Packs pairs of name and content into an NSA archive in the order given.
std::string nsaArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<PackedEntry> entries;
    for (const auto& f : files) entries.push_back(archive_test::entry(f.first, f.second));
    return archive_test::archiveBytes(entries, INDEX_NSA);
}

TEST(KorvaneCheck, ACleanGameOverPartsAndArchivesExitsZero) {
    GameDir game;
    game.installFont();
    // The jump leads to a label in the second part and the archive is made known by the nsa
    // command, so the report is clean only if the parts are joined and the archives opened before
    // names are looked up.
    game.writeScript("*define\n"
                     "nsa\n"
                     "game\n"
                     "*start\n"
                     "bg \"bg\\room.bmp\",1\n"
                     "gosub *scene\n"
                     "end\n");
    game.writeScript("*scene\n"
                     "wave \"se\\door.wav\"\n"
                     "「やあ」@\n"
                     "return\n",
                     "01.txt");
    // The content is no real bitmap: a clean result shows that the check asks whether a picture
    // exists and does not decode it. The stored name is upper case and the script's is lower case,
    // so case must not matter either.
    game.writeFile("arc.nsa", nsaArchive({{"BG\\ROOM.BMP", "BM-not-decoded"}}));
    // On disk the path has a '/', in the script a '\\'; both must mean the same file.
    game.writeFile("se/door.wav", "RIFF");
    const RunResult r = runCheck({game.path()});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{game.path() + ": 0 errors, 0 notes"}));
}

TEST(KorvaneCheck, ABrokenGameIsReportedWithPartFilesAndLines) {
    GameDir game;
    game.installFont();
    game.writeScript("*define\n"              // 0.txt:1
                     "arc \"arc.sar\"\n"      // 2
                     "game\n"                 // 3
                     "*start\n"               // 4
                     "bg \"bg\\gone.bmp\",1\n"  // 5: missing picture
                     "goto *chapter\n");      // 6
    // Part 1 with CR LF line ends, and part 3 with no part 2 between.
    game.writeFile("1.txt", "*chapter\r\n"        // 1.txt:1
                            "lsp 1,\"a.bmp\"\r\n"   // 2: too few arguments
                            "wibble 3\r\n"          // 3: unknown command
                            "gosub *nothere\r\n"    // 4: missing label
                            "\x82\xa0\x82\r\n"      // 5: lead byte at the line end
                            "goto *ending\r\n");    // 6
    // Its *chapter is the second of that name. The error is given here, at the later definition,
    // and points back to 1.txt:1, which the goto in 0.txt uses.
    game.writeScript("*ending\n"                 // 03.txt:1
                     "dwave 0,\"voice\\1.wav\"\n"   // 2: missing sound
                     "end\n"                     // 3
                     "*chapter\n",               // 4: a second *chapter
                     "03.txt");
    // With the picture present, the short lsp in 1.txt has one fault, the number of arguments, and
    // gives one line.
    game.writeFile("a.bmp", "BM");
    const RunResult r = runCheck({game.path()});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    // The report follows the joined script, so 03.txt comes after 1.txt by number although it
    // would sort before it as text. Byte positions count from 1: the pair fills bytes 1 and 2, and
    // the lone lead is byte 3.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                                "0.txt:2: error: arc: the archive \"arc.sar\" cannot be opened",
                                "0.txt:5: error: bg: picture \"bg\\gone.bmp\" is not found",
                                "1.txt:2: error: lsp takes 4 to 5 arguments, 2 given",
                                "1.txt:3: error: unknown command [wibble]",
                                "1.txt:4: error: gosub: label *nothere does not exist",
                                "1.txt:5: error: Shift_JIS lead byte at the end of the line (byte 3: 82)",
                                "03.txt:2: error: dwave: sound \"voice\\1.wav\" is not found",
                                "03.txt:4: error: label *chapter is defined again; jumps go to the first one "
                                "(first defined at 1.txt:1)",
                                game.path() + ": 8 errors, 0 notes"}));
}

TEST(KorvaneCheck, ScrambledScriptsAreReportedUnderTheirFileName) {
    GameDir game;
    game.installFont();
    std::string plain = korvane_test::sjis("*define\ngame\n*start\n*unused\nend\n");
    // Done after the conversion to Shift_JIS, so bytes and not characters are changed. XOR with
    // the same value undoes itself, so applying it once more gives the plain script back.
    for (char& c : plain) c = static_cast<char>(c ^ 0x5D);
    game.writeFile("nscript.dat", plain);
    const RunResult r = runCheck({game.path()});
    // A note alone leaves the status at 0; errors are what turn it to 1.
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"nscript.dat:4: note: label *unused is never named by a jump",
                                                      game.path() + ": 0 errors, 1 note"}));
}

TEST(KorvaneCheck, FontAndNonRegularResourcesAreReportedWithoutHanging) {
    GameDir game;  // no default.ttf
    game.writeScript("*define\ngame\n*start\nwave \"pipe.wav\"\nend\n");
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // The program therefore has to look at the kind of file before it opens it.
    ASSERT_EQ(mkfifo(game.file("pipe.wav").c_str(), 0600), 0);
    const RunResult r = runCheck({game.path()});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    // The font is no matter of the script, so its error bears the path of the game instead of a
    // part and a line, and comes first.
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{
                  game.path() + ": error: default.ttf is missing: the engine cannot open its font (unless --font names one)",
                  "0.txt:4: error: wave: sound \"pipe.wav\" is not a regular file", game.path() + ": 2 errors, 0 notes"}));
    // With the font named, only the pipe remains.
    const RunResult named = runCheck({"--font", korvane_test::testFontPath(), game.path()});
    EXPECT_EQ(named.exit_status, 1);
    // One line for the pipe and one for the totals; the font error has gone.
    EXPECT_EQ(lines(named.out).size(), 2u) << named.out;
}

TEST(KorvaneCheck, BadUsageIsStatusTwo) {
    // Nothing at all, an option it does not know, two games where one is allowed, and an option
    // without its value. Each must print the usage to stderr, while --help prints it to stdout and
    // succeeds.
    const std::vector<std::vector<std::string>> cases = {{}, {"--bogus", "x"}, {"a", "b"}, {"--key-exe"}};
    for (const auto& args : cases) {
        const RunResult r = runCheck(args);
        EXPECT_EQ(r.exit_status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("Usage: korvane-check"), std::string::npos);
    }
    const RunResult help = runCheck({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("Usage: korvane-check"), std::string::npos);
}

TEST(KorvaneCheck, GamesThatCannotBeReadGiveAMessageAndStatusOne) {
    struct Case {
        const char* what;
        void (*make)(GameDir&);
        const char* message;
    };
    // In the third case 0.txt itself is fine, so the message must come from part 07, found
    // although no parts lie between. The last one expects the name of the option that would supply
    // the key.
    const Case cases[] = {
        {"no script", [](GameDir&) {}, "no script"},
        {"0.txt is a directory", [](GameDir& g) { ASSERT_EQ(mkdir(g.file("0.txt").c_str(), 0700), 0); },
         "0.txt is not a regular file"},
        {"a later part is a directory",
         [](GameDir& g) {
             g.writeScript("*define\n");
             ASSERT_EQ(mkdir(g.file("07.txt").c_str(), 0700), 0);
         },
         "07.txt is not a regular file"},
        {"keyed script without key", [](GameDir& g) { g.writeFile("nscript.___", "x"); }, "--key-exe"},
    };
    for (const Case& c : cases) {
        GameDir game;
        // A failed ASSERT in one of these lambdas leaves just the lambda, so the program would
        // still be run and its own checks would follow.
        c.make(game);
        const RunResult r = runCheck({game.path()});
        EXPECT_EQ(r.exit_status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
    const RunResult missing = runCheck({"/nonexistent/game"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.err.find("not a game directory"), std::string::npos);
}

TEST(KorvaneCheck, GarbageScriptsEndWithAReportNotACrash) {
    GameDir game;
    game.installFont();
    std::string garbage = "*define\n";
    uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps by definition, so the same garbage is made on each run and
        // platform and a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The literal is split before abcz because a hex escape takes in all hex digits that
        // follow: "\x01abc" would be read as a single character.
        const char alphabet[] = "\"*,:;~%$?()[]#&|<>=!-+ \n\x82\xa0\xff\x01" "abcz019_";
        // The upper bits are used, as the low ones of such a generator repeat in short cycles. The
        // size less one keeps the closing NUL of the array out.
        garbage += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    // After the random part come extremes that chance would not build: 50000 open brackets, a list
    // of 20000 commas, and then a condition of 30000 '%'.
    garbage += std::string(50000, '(') + "\n" + "select " + std::string(20000, ',') + "\n";
    garbage += "if " + std::string(30000, '%') + "\n";
    game.writeFile("0.txt", garbage);
    const RunResult r = runCheck({game.path()});
    EXPECT_FALSE(r.timed_out);
    // Status 1 together with the line of totals shows that the program reached its end and
    // reported errors, where a crash would give neither.
    EXPECT_EQ(r.exit_status, 1) << r.err;
    EXPECT_NE(r.out.find(" errors, "), std::string::npos);
}

}  // namespace
