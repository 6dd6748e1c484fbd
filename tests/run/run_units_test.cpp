// The pure parts of korvane-run: the input file, the text of a transcript,
// the screenshot encoders, the output folder and the command line.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL_keysym.h>

#include "run/image_files.h"
#include "run/input_script.h"
#include "run/run_files.h"
#include "run/run_options.h"
#include "run/transcript.h"
#include "tests/support/game_fixture.h"

using korvane_test::sjis;
using korvane_test::TempDir;

namespace {

// Turns a parse into one string, so that good input and faults can be checked by the same
// comparison: the actions joined with "; ", or "error " and the parser's message. Input without
// actions gives the empty string.
std::string described(const std::string& text) {
    std::vector<RunAction> actions;
    std::string error;
    if (!parseInputScript(text, &actions, &error)) return "error " + error;
    std::string out;
    for (const RunAction& a : actions) out += (out.empty() ? "" : "; ") + describeAction(a);
    return out;
}

// The expected side is the normalised form, not the text as typed: case is folded, "esc" becomes
// "escape" and "20ms" becomes 20. A repeat count is unrolled, so "click x 3" gives three separate
// actions, while "keep clicking" stays a single one.
TEST(InputScript, EachActionAsWritten) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"click\nright click\nwheel up\nwheel down\n", "click; right click; wheel up; wheel down"},
        {"  CLICK   # a comment\n\n# only a comment\r\n", "click"},
        {"key return\nkey Space\nkey f12\nkey a\nkey 7\nkey esc\n",
         "key return; key space; key f12; key a; key 7; key escape"},
        {"move 10,20\nmove 3, 4\nmove 5 6\n", "move 10,20; move 3,4; move 5,6"},
        {"choose 2\nbutton 0\nwait 500\nwait 20ms\nwait 7 ms\nshot\nstop\n",
         "choose 2; button 0; wait 500; wait 20; wait 7; shot; stop"},
        {"click x 3\nkeep clicking", "click; click; click; keep clicking"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.text;
}

TEST(InputScript, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"click\nclack\n", "error 2: unknown action 'clack'"},
        {"key\n", "error 1: key needs one key name"},
        {"key hyper\n", "error 1: unknown key name 'hyper'"},
        {"\n\nmove 10\n", "error 3: move needs X,Y (screen pixels, 0 to 65535)"},
        {"move -1,5\n", "error 1: move needs X,Y (screen pixels, 0 to 65535)"},
        {"move 1,99999\n", "error 1: move needs X,Y (screen pixels, 0 to 65535)"},
        {"choose 0\n", "error 1: choose needs a choice number from 1"},
        {"button x\n", "error 1: button needs a button number from 0"},
        {"wait 0\n", "error 1: wait needs a time in ms (1 to 86400000)"},
        {"wait 99999999999\n", "error 1: wait needs a time in ms (1 to 86400000)"},
        {"click x 0\n", "error 1: repeat count must be 1 to 100000"},
        {"click x 100001\n", "error 1: repeat count must be 1 to 100000"},
        {"keep clicking x 2\n", "error 1: keep clicking takes no repeat count"},
        {"right\n", "error 1: unknown action 'right'"},
    };
    for (const auto& c : cases) EXPECT_EQ(described(c.text), c.expected) << c.text;
}

// The result for a name that is not known, or an empty one, is 0, which a caller has to check
// before using it as a key.
TEST(InputScript, KeyCodesAreSdlKeys) {
    EXPECT_EQ(keyCodeForName("return"), SDLK_RETURN);
    EXPECT_EQ(keyCodeForName("z"), SDLK_z);
    EXPECT_EQ(keyCodeForName("f1"), SDLK_F1);
    EXPECT_EQ(keyCodeForName("f13"), 0);
    EXPECT_EQ(keyCodeForName(""), 0);
}

// A text token (UTF-8 here, Shift_JIS for the reader) read from offset 0.
std::string transcribed(const std::string& utf8, bool name_tags = false, bool zenkakko = false) {
    // A fresh transcript for each call, so no open line carries over from an earlier case.
    // finished() closes the last line, which is why the expected texts end in a newline even where
    // the token has no line end.
    Transcript t;
    const std::string token = sjis(utf8);
    readTextLine(token.c_str(), 0, name_tags, zenkakko, false, &t);
    return t.finished();
}

// An underscore keeps an ordinary character but swallows a wait mark: "_。" leaves the full stop,
// while "_@" and "_\" leave nothing and start no new page. A "!" sequence takes its digits or its
// "d" with it; in "!x" only the mark goes. Half-width spaces and tabs are dropped.
TEST(TranscriptText, InTextSequencesAreLeftOut) {
    const struct {
        const char* token;
        const char* expected;
    } cases[] = {
        {"あいう@えお\\", "あいうえお\n\n"},
        {"あい!w500う!d300え!s0お!sdか", "あいうえおか\n"},
        {"#FF0000赤#00ff00緑", "赤緑\n"},
        {"_。_@x_\\y", "。xy\n"},
        {"A B\tC", "ABC\n"},
        {"(漢字/かんじ)です", "(漢字/かんじ)です\n"},
        {"!x残る", "x残る\n"},
        {"#12ab", "12ab\n"},  // not a colour: '#' alone is passed over
        {"\\", ""},          // an empty page leaves no paragraph
        {"一頁\\二頁", "一頁\n\n二頁\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(transcribed(c.token), c.expected) << c.token;
}

// The open line lives in the Transcript, so the three reads must share one object. The slash holds
// the line open across the first call's end; the second token has none, so the third starts a new
// line.
TEST(TranscriptText, SlashGoesOnWithTheNextTextLine) {
    Transcript t;
    const std::string first = sjis("続く/"), second = sjis("同じ行"), third = sjis("次の行");
    readTextLine(first.c_str(), 0, false, false, false, &t);
    readTextLine(second.c_str(), 0, false, false, false, &t);
    readTextLine(third.c_str(), 0, false, false, false, &t);
    EXPECT_EQ(t.finished(), "続く同じ行\n次の行\n");
}

// The third argument turns name tags on and the fourth adds the 【】 brackets, which come out as []
// in the transcript. An empty tag leaves nothing, and a tag that is not closed takes the rest of
// the line as the name.
TEST(TranscriptText, NameTagsOnlyWhereTheDisplayReadsThem) {
    EXPECT_EQ(transcribed("[アリス]こんにちは", true), "[アリス] こんにちは\n");
    EXPECT_EQ(transcribed("[アリス]こんにちは", false), "[アリス]こんにちは\n");
    EXPECT_EQ(transcribed("【ボブ】やあ", true, true), "[ボブ] やあ\n");
    EXPECT_EQ(transcribed("【ボブ】やあ", true, false), "【ボブ】やあ\n");
    EXPECT_EQ(transcribed("[]空", true), "空\n");
    EXPECT_EQ(transcribed("[閉じない", true), "[閉じない] \n");
}

// With the fifth argument true, a read ends at the first wait and returns the offset to pass to
// the next read. finished() may be asked in between: the newline it puts after 前 is in its result
// only, since the next read still joins 後 to the same line.
TEST(TranscriptText, TextHookStopsAtTheFirstWaitAndGoesOnLater) {
    Transcript t;
    const std::string token = sjis("前@後\\次");
    const int stop = readTextLine(token.c_str(), 0, false, false, true, &t);
    EXPECT_EQ(t.finished(), "前\n");
    const int stop2 = readTextLine(token.c_str(), stop, false, false, true, &t);
    EXPECT_EQ(t.finished(), "前後\n\n");
    readTextLine(token.c_str(), stop2, false, false, true, &t);
    EXPECT_EQ(t.finished(), "前後\n\n次\n");
}

// A selection closes whatever text is open and stands as its own paragraph, so "after" needs no
// lineEnd() before it. The chosen number counts from 1, and 0 means that nothing was chosen.
TEST(TranscriptText, LinesPagesAndSelections) {
    Transcript t;
    t.text(sjis("一行目"));
    t.lineEnd();
    t.lineEnd();  // at a line start: nothing
    t.text(sjis("二行目"));
    t.lineEnd();
    t.selection({sjis("左へ"), sjis("右へ")}, 2);
    t.text("after");
    t.selection({sjis("一")}, 0);
    EXPECT_EQ(t.finished(),
              "一行目\n二行目\n\n"
              "* choices: 1. 左へ | 2. 右へ\n* chose 2: 右へ\n\n"
              "after\n\n"
              "* choices: 1. 一\n* chose none\n\n");
}

TEST(TranscriptText, BytesThatDoNotConvertBecomeReplacements) {
    EXPECT_EQ(transcriptUtf8("ok"), "ok");
    // The literals are split because a hex escape takes as many hex digits as follow: "\x01b"
    // would be the single byte 0x1B. The bytes EF BF BD are U+FFFD, the replacement character, in
    // UTF-8.
    EXPECT_EQ(transcriptUtf8(std::string("a\x01" "b")), "a\xEF\xBF\xBD" "b");
    // A lead byte with no second byte, then a good character.
    EXPECT_EQ(transcriptUtf8(sjis("あ") + "\x81"), "あ\xEF\xBF\xBD");
    EXPECT_EQ(transcriptUtf8(std::string("\xA0")), "\xEF\xBF\xBD");
}

// ---- Screenshots ---------------------------------------------------------------

// A 3 x 2 picture with a pitch of 4 pixels: the fourth column is never shown.
const uint16_t PIXELS[8] = {0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF, 0x0000, 0x8410, 0x4321};

TEST(ShotFiles, Rgb565SpreadsToEightBits) {
    uint8_t rgb[3];
    // Full intensity must reach 255. Shifting the bits up alone would stop at 248 for red and blue
    // and at 252 for green, so white would come out slightly grey.
    rgb565ToRgb888(0xFFFF, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 255);
    rgb565ToRgb888(0x8410, rgb);  // 10000 100000 10000
    // The top bits are repeated in the low ones: 16 of 31 gives 128 + 4 = 0x84, and 32 of 63 gives
    // 128 + 2 = 0x82. Green differs because it has six bits.
    EXPECT_EQ(rgb[0], 0x84);
    EXPECT_EQ(rgb[1], 0x82);
    EXPECT_EQ(rgb[2], 0x84);
}

TEST(ShotFiles, PngDecodesToTheScreenPixels) {
    std::string png;
    ASSERT_TRUE(encodePng(PIXELS, 3, 2, 4, &png));
    png_image image;
    // libpng's simplified reader wants the structure zeroed with its version set before the read
    // begins. The format is chosen between the begin and finish calls, and it decides the buffer
    // size.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Indexes into PIXELS of the visible pixels: 3 and 7 are the fourth column, which the pitch
    // skips.
    const int shown[6] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        uint8_t want[3];
        rgb565ToRgb888(PIXELS[shown[i]], want);
        EXPECT_EQ(rgb[3 * i], want[0]) << i;
        EXPECT_EQ(rgb[3 * i + 1], want[1]) << i;
        EXPECT_EQ(rgb[3 * i + 2], want[2]) << i;
    }
    // The same picture must encode to the same bytes, so that shots from two runs can be compared
    // as files.
    std::string again;
    ASSERT_TRUE(encodePng(PIXELS, 3, 2, 4, &again));
    EXPECT_EQ(png, again);
}

TEST(ShotFiles, BmpRowsBottomUpPaddedToFourBytes) {
    std::string bmp;
    ASSERT_TRUE(encodeBmp(PIXELS, 3, 2, 4, &bmp));
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Reads a little-endian header field. The casts to uint8_t matter where char is signed: a byte
    // of 0x80 or more would otherwise spread its sign over the higher bits.
    const auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 |
               uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    // The header fields by offset: file size at 2, start of the pixels at 10, width at 18, height
    // at 22 and bits per pixel at 28.
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    // The first row stored is the bottom one: white, black, grey; blue, green, red order.
    EXPECT_EQ(uint8_t(bmp[54]), 255);
    // Three bytes a pixel from 54: white at 54, black at 57, grey at 60, then padding from 63 to
    // 65. The top row therefore begins at 66, with its red byte at 68.
    EXPECT_EQ(uint8_t(bmp[57]), 0);
    EXPECT_EQ(uint8_t(bmp[60]), 0x84);
    EXPECT_EQ(uint8_t(bmp[61]), 0x82);
    EXPECT_EQ(uint8_t(bmp[63]), 0);  // padding
    // The top row: red first, so its blue byte is 0 and its red byte 255.
    EXPECT_EQ(uint8_t(bmp[66]), 0);
    EXPECT_EQ(uint8_t(bmp[68]), 255);
}

TEST(ShotFiles, NoPictureIsRefused) {
    // Starts non-empty so that the check below shows a refusal clearing the output.
    std::string out = "left";
    EXPECT_FALSE(encodePng(nullptr, 3, 2, 4, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(encodePng(PIXELS, 0, 2, 4, &out));
    EXPECT_FALSE(encodeBmp(PIXELS, 3, 2, 2, &out));  // pitch shorter than a row
    // The pitch fits this width, so the size itself is what is refused. That must happen before
    // any pixel is read, since PIXELS holds just 8 values.
    EXPECT_FALSE(encodeBmp(PIXELS, 40000, 1, 40000, &out));
}

// ---- Folders -------------------------------------------------------------------

TEST(RunFolders, EngineStateFilesAreKnownByName) {
    for (const char* name : {"gloval.sav", "GLOBAL.SAV", "envdata", "kidoku.dat", "NScrllog.dat", "nscrflog.dat",
                             "save1.dat", "SAVE12.DAT", "tmp.mus", "sav"})
        EXPECT_TRUE(isEngineStateFile(name)) << name;
    // Near misses: a save file needs digits between "save" and ".dat", so "save.dat" and
    // "savex.dat" are the game's own files.
    for (const char* name : {"0.txt", "arc.nsa", "save.dat", "savex.dat", "save1.bmp", "default.ttf", "bg"})
        EXPECT_FALSE(isEngineStateFile(name)) << name;
}

TEST(RunFolders, OutputFolderIsClaimedOnlyWhenEmptyOrMarked) {
    TempDir dir;
    std::string error;
    const std::string out = dir.file("out/deeper");
    // The parent folder does not exist yet either; claiming creates the whole path and leaves the
    // mark file, which is what lets the second claim below clear the folder.
    ASSERT_TRUE(claimOutputFolder(out, &error)) << error;
    struct stat st;
    EXPECT_EQ(stat((out + "/" + RUN_MARK_FILE).c_str(), &st), 0);

    // What an earlier run left is cleared; a link inside is removed, not followed.
    korvane_test::writeWholeFile(dir.file("precious"), "keep");
    ASSERT_EQ(mkdir((out + "/game").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.file("precious").c_str(), (out + "/game/0.txt").c_str()), 0);
    ASSERT_EQ(mkdir((out + "/shots").c_str(), 0755), 0);
    korvane_test::writeWholeFile(out + "/shots/wait-00009.png", "old");
    ASSERT_TRUE(claimOutputFolder(out, &error)) << error;
    EXPECT_NE(lstat((out + "/game").c_str(), &st), 0);
    EXPECT_NE(lstat((out + "/shots").c_str(), &st), 0);
    EXPECT_EQ(korvane_test::readWholeFile(dir.file("precious")), "keep");

    // A folder with content and no mark belongs to somebody else: the claim fails and leaves the
    // content as it was. A plain file at the path is refused too.
    korvane_test::writeWholeFile(dir.file("mine/notes.txt"), "x");
    EXPECT_FALSE(claimOutputFolder(dir.file("mine"), &error));
    EXPECT_NE(error.find("did not write"), std::string::npos) << error;
    EXPECT_EQ(korvane_test::readWholeFile(dir.file("mine/notes.txt")), "x");
    korvane_test::writeWholeFile(dir.file("afile"), "x");
    EXPECT_FALSE(claimOutputFolder(dir.file("afile"), &error));
}

TEST(RunFolders, GameLinksLeaveOutTheEngineState) {
    TempDir dir;
    korvane_test::writeWholeFile(dir.file("game/0.txt"), "script");
    korvane_test::writeWholeFile(dir.file("game/gloval.sav"), "state");
    korvane_test::writeWholeFile(dir.file("game/save3.dat"), "state");
    korvane_test::writeWholeFile(dir.file("game/bg/a.bmp"), "pic");
    ASSERT_EQ(mkdir(dir.file("shadow").c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(linkGameFiles(dir.file("game"), dir.file("shadow"), &error)) << error;
    EXPECT_EQ(korvane_test::readWholeFile(dir.file("shadow/0.txt")), "script");
    EXPECT_EQ(korvane_test::readWholeFile(dir.file("shadow/bg/a.bmp")), "pic");
    struct stat st;
    // lstat looks at the entry itself, so a link left under this name would be noticed even if its
    // target could not be reached.
    EXPECT_NE(lstat(dir.file("shadow/gloval.sav").c_str(), &st), 0);
    EXPECT_NE(lstat(dir.file("shadow/save3.dat").c_str(), &st), 0);
    EXPECT_FALSE(linkGameFiles(dir.file("nothing"), dir.file("shadow"), &error));
}

// ---- Command line --------------------------------------------------------------

TEST(RunCommandLine, OptionsAndTheirFaults) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(parseRunOptions({"game", "-i", "in.txt", "-o", "out", "--shot-waits", "5,2,9", "--bmp",
                               "--random-choices", "42", "--max-waits", "10", "--max-virtual-ms", "0",
                               "--max-steps", "7", "--fail-at-limit", "-f", "font.ttf"},
                              &o, &error),
              RunCommand::Run)
        << error;
    EXPECT_EQ(o.game, "game");
    EXPECT_EQ(o.input_file, "in.txt");
    EXPECT_EQ(o.output_dir, "out");
    // Given as 5,2,9: the parser sorts the wait numbers.
    EXPECT_EQ(o.shot_waits, (std::vector<int64_t>{2, 5, 9}));
    EXPECT_EQ(o.format, ShotFormat::Bmp);
    EXPECT_TRUE(o.random_choices);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.max_waits, 10);
    // Zero is accepted here, whereas --max-steps has to be at least 1, as the faults below show.
    EXPECT_EQ(o.max_virtual_ms, 0);
    EXPECT_EQ(o.max_steps, 7);
    EXPECT_TRUE(o.fail_at_limit);
    EXPECT_EQ(o.font, "font.ttf");

    const struct {
        std::vector<std::string> args;
        const char* error;
    } faults[] = {
        {{}, "no game directory given"},
        {{"a", "b"}, "one game directory at a time"},
        {{"g", "--frobnicate"}, "unknown option --frobnicate"},
        {{"g", "-o"}, "-o needs a value"},
        {{"g", "-o", ""}, "-o needs a folder"},
        {{"g", "--max-steps", "0"}, "--max-steps needs a whole number of at least 1, not '0'"},
        {{"g", "--max-waits", "-3"}, "--max-waits needs a whole number of at least 0, not '-3'"},
        {{"g", "--shot-waits", "1,,2"}, "--shot-waits needs wait numbers from 1, separated by commas"},
        {{"g", "--shot-waits", "0"}, "--shot-waits needs wait numbers from 1, separated by commas"},
    };
    for (const auto& f : faults) {
        // Fresh options for each case, so that a game directory or value set by one command line
        // cannot hide a fault in the next.
        RunOptions fo;
        std::string e;
        EXPECT_EQ(parseRunOptions(f.args, &fo, &e), RunCommand::Error);
        EXPECT_EQ(e, f.error);
    }
    // Help needs no game directory, although an empty command line is an error for lacking one.
    RunOptions h;
    EXPECT_EQ(parseRunOptions({"--help"}, &h, &error), RunCommand::Help);
}

}  // namespace
