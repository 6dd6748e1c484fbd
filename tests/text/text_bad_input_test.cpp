// Broken text, windows and fonts: the game goes on, or ends with the message
// that names the fault; nothing is drawn or read outside its buffer.
#include <gtest/gtest.h>

#include "tests/support/engine_session.h"

using namespace korvane_test;

namespace {

// Runs raw script bytes in-process; the exit status (0 after "end").
int runBytes(const std::string& script_bytes) {
    EngineSession s;
    s.game.writeFile("0.txt", script_bytes);
    // -1000 cannot be mistaken for a process exit status, which lies between 0 and 255, so a
    // session that did not run stands out in the failure message.
    if (!s.run()) return -1000;
    return s.exitStatus();
}

// Only the frame goes through sjis(). The body is appended byte for byte, so callers convert their
// own text and can mix in broken bytes that a conversion would not let through.
std::string game(const std::string& start_utf8) { return sjis("*define\ngame\n*start\n") + start_utf8 + "\nend\n"; }

}  // namespace

TEST(TextBadInput, BrokenCharactersAndGroupsAreShownAsFarAsTheyGo) {
    // Every case expects status 0: the broken text must not keep the script from finishing.
    const struct {
        const char* name;
        std::string start;
    } cases[] = {
        {"a lead byte at the end of a line", sjis("あ") + "\x82"},
        {"a lead byte at the end of the script", sjis("あ") + "\x82"},
        {"a trail byte below 0x40", "\x82\x30" + sjis("あ") + "\x88\x0d"},
        {"an unclosed ruby group", sjis("(漢字/かんじ") + "\n" + sjis("続き/") + "\n" + sjis("また)")},
        {"ruby without its separator", sjis("(漢字)です")},
        {"a line of nothing but @", std::string(2000, '@')},
        {"a line of nothing but \\", std::string(300, '\\')},
        {"in-text sequences cut short", "!s" + sjis("あ") + "!w!d!"},
        {"glyphs the font lacks", "\xEF\xF8\xFC\xFC\x81\xB4" + sjis("あ")},
        {"a long line", std::string(1000, 'x').insert(0, "\x82\xA0")},
        {"half-width katakana", "\xB1\xB2\xB3"},
    };
    for (const auto& c : cases) {
        std::string script = game(c.start);
        // game() adds a newline and "end", which would follow the lead byte. This case needs 0x82
        // as the very last byte of the file, so it builds its script without them. The name is
        // wrapped in std::string because == on two char pointers would compare addresses.
        if (std::string(c.name) == "a lead byte at the end of the script") script = sjis("*define\ngame\n*start\n") + c.start;
        EXPECT_EQ(runBytes(script), 0) << c.name;
    }
}

TEST(TextBadInput, WindowsOfEveryShapeAndFontSizesOfEverySize) {
    const char* windows[] = {
        "setwindow -100,-100,100,100,26,26,0,2,0,0,1,#999999,-1000,-1000,5000,5000",  // larger than the screen
        "setwindow 0,0,0,0,26,26,0,2,0,0,1,#999999,0,0,639,479",                      // no cells
        "setwindow 0,0,-3,-3,26,26,0,2,0,0,1,#999999,639,479,0,0",                     // negative grid, inverted rectangle
        "setwindow 0,0,20,5,0,0,0,0,0,0,1,#999999,0,0,639,479",                        // size 0
        "setwindow 0,0,20,5,-26,-26,0,2,0,0,1,#999999,0,0,639,479",                    // negative size
        "setwindow 0,0,3,2,1000,1000,0,2,0,0,1,#999999,0,0,639,479",                   // 1000 pixels
        "setwindow 0,0,20",                                                            // arguments missing
    };
    // Each window gets the same text: a click wait, a page wait, then vertical writing with a ruby
    // group, so that one odd shape is tried in both directions.
    for (const char* w : windows) {
        EXPECT_EQ(runBytes(game(std::string(w) + "\n" + sjis("あいうえおかきくけこ@さしす\\せそ") + "\ntateyoko 1\n" +
                                sjis("たちつてと(漢字/かんじ)")))
                      ,
                  0)
            << w;
    }
    // The same extremes for text sprites: cells far larger than the screen, zero and negative
    // grids and sizes, and the sprite numbers 1000 and -1.
    EXPECT_EQ(runBytes(game("strsp 1,\"ABC\",0,0,3,2,1000,1000,0,0,0,1\nstrsp 2,\"A\",0,0,0,0,0,0,0,0,0,0\n"
                            "strsp 3,\"A\",0,0,-5,-5,-20,-20,0,0,0,0\nlogsp2 4,\"A\",0,0,1000,1000,0,0\n"
                            "strsp 1000,\"A\",0,0,5,5,20,20,0,0,0,0\nlogsp -1,\"A\",0,0\n")),
              0);
}

TEST(TextBadInput, NumbersAtTheEndsOfTheIntegerRangeKeepTheWindowArithmeticDefined) {
    // Every product and sum of the window's arithmetic stays a 32-bit integer
    // (the sanitizer build traps on any that would not).
    const char* const lines[] = {
        "setwindow 2147483647,-2147483648,2147483647,2147483647,425,542,2147483647,651,-8,522,2147483647,#3000AB,0,0,639,479",
        "locate 2147483647,2147483647",
        "indent 2147483647",
        "strsp 1,\"AB\",2147483647,2147483647,2147483647,2147483647,2147483647,2147483647,2147483647,2147483647,0,1",
        "logsp2 2,\"A\",-2147483648,2147483647,2147483647,2147483647,2147483647,2147483647",
        "lsp 3,\":s/2147483647,2147483647,2147483647;#FFFFFFAB\",10,10",
    };
    // Text is written straight after the extreme command and again after locate 3,1, so the values
    // it left behind go through both the drawing and the cursor arithmetic.
    for (const char* line : lines)
        EXPECT_EQ(runBytes(game(std::string(line) + "\n" + sjis("あいう@") + "\nlocate 3,1\n" + sjis("えお"))), 0) << line;
}

TEST(TextBadInput, FaultsWithAMessageEndTheGameWithIt) {
    // The messages are matched as substrings of the error output. The last case puts 1 << 20 =
    // 1048576 characters on one line, far past the 2048 its message names.
    const struct {
        std::string start;
        const char* message;
    } cases[] = {
        {sjis("あ#GGGGGGい"), "convHexToDec: not valid character for color."},
        {sjis("あ#12"), "convHexToDec: not valid character for color."},
        {sjis("あ/い"), "'new line' must follow '/'."},
        {"checkpage $0,1", "checkpage: no variable."},
        {"gettag $0", "gettag: not in a subroutine, i.e. pretextgosub"},
        {sjis("あ") + std::string(1 << 20, 'x'), "addStringBuffer: string exceeds 2048."},
    };
    for (const auto& c : cases) {
        GameDir dir;
        dir.writeFile("0.txt", game(c.start));
        // Run through runKorvane rather than runBytes, because the test needs the error output as
        // well as the exit status.
        RunResult r = runKorvane(dir.playArgs());
        EXPECT_FALSE(r.timed_out);
        // 255 is what a POSIX parent sees when a process exits with -1, since only the low eight
        // bits are passed on.
        EXPECT_EQ(r.exit_status, 255) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(TextBadInput, AFileThatIsNotAFontStopsStartUp) {
    GameDir dir;
    dir.writeScript("*define\ngame\n*start\nあ\nend\n");
    dir.writeFile("default.ttf", "not a font at all");
    RunResult r = runKorvane(dir.rootArgs());
    EXPECT_EQ(r.exit_status, 255);
    // The message and the file name are looked for separately, so the directory printed between
    // them does not matter.
    EXPECT_NE(r.err.find("can't open font file: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("default.ttf"), std::string::npos);
}
