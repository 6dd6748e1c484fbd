// Games saved by one run and loaded by another: what the second run shows,
// holds and does next.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/draw_bmp.h"
#include "tests/save/legacy_body.h"
#include "tests/save/played_twice.h"
#include "tests/support/engine_session.h"

using namespace korvane_test;

namespace {

// A BMP of w x h pixels coloured by fn(x, y) = 0xRRGGBB.
std::string bmpFile(int w, int h, const std::function<uint32_t(int, int)>& fn) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) pixels[size_t(y) * w + x] = 0xFF000000u | fn(x, y);
    ArgbView view{pixels.data(), w, h, w};
    const std::vector<uint8_t> bytes = encodeBmp24(view);
    return std::string(bytes.begin(), bytes.end());
}

// A short 8-bit mono PCM WAV.
std::string wavFile() {
    std::string data(2000, '\x80');
    std::string out = "RIFF";
    out += int32le(int32_t(36 + data.size()));
    out += "WAVEfmt ";
    out += int32le(16);
    out += std::string("\x01\x00\x01\x00", 4);
    out += int32le(22050);
    out += int32le(22050);
    out += std::string("\x01\x00\x08\x00", 4);
    out += "data";
    out += int32le(int32_t(data.size()));
    return out + data;
}

void writeAssets(const GameDir& game) {
    game.writeFile("bg.bmp", bmpFile(640, 480, [](int x, int y) { return uint32_t(((x / 40) * 0x101010) ^ (y * 0x000200)); }));
    game.writeFile("sp.bmp", bmpFile(60, 40, [](int x, int) { return x < 30 ? 0xFF2020u : 0x2040FFu; }));
    game.writeFile("m.wav", wavFile());
}

// The same script for both runs. %300 lies above the global border, so a
// load leaves it alone: 0 in the run that saves, 1 in the run that loads.
const char* const ROUND_TRIP =
    "*define\n"
    "dim ?5[3]\n"
    "game\n"
    "*start\n"
    "savefileexist %300,1\n"
    "if %300==1 loadgame 1\n"
    "mov %0,42:mov $1,\"abc\":mov ?5[2],9\n"
    "setwindow 16,300,20,3,24,24,2,4,0,0,1,#336699,0,290,639,479\n"
    "bg \"bg.bmp\",1\n"
    "lsp 5,\":c;sp.bmp\",30,40\n"
    "lsp2 3,\":c;sp.bmp\",320,200,150,50,30\n"
    "print 1\n"
    "bgm \"m.wav\"\n"
    "for %3=1 to 2\n"
    "gosub *sub\n"
    "next\n"
    "mov %2,7\n"
    "end\n"
    "*sub\n"
    "最初のページ\\\n"
    "こんにちは\n"
    "if %300==0 savegame 1\n"
    "if %300==1 savegame 2\n"
    "getscreenshot 424,318\n"
    "if %300==0 savescreenshot \"first.bmp\"\n"
    "if %300==1 savescreenshot \"second.bmp\"\n"
    "inc %4\n"
    "return\n";

// Two screenshots of the device screen (24-bit BMP, rows bottom-up), whole.
void expectSameScreen(const std::string& a, const std::string& b) {
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), size_t(BMP_HEADER_BYTES + 424 * 3 * 318));
    int differing = 0, first_x = -1, first_y = -1, last_y = -1;
    for (int y = 0; y < 318; y++)
        for (int x = 0; x < 424; x++) {
            const size_t at = BMP_HEADER_BYTES + size_t(317 - y) * 424 * 3 + size_t(x) * 3;
            if (a.compare(at, 3, b, at, 3) == 0) continue;
            if (differing++ == 0) first_x = x, first_y = y;
            last_y = y;
        }
    EXPECT_EQ(differing, 0) << "pixels differ from " << first_x << "," << first_y << " to row " << last_y;
}

struct TwoRuns {
    EngineSession saving, loading;
    TwoRuns() {
        saving.writeScript(ROUND_TRIP);
        writeAssets(saving.game);
        EXPECT_TRUE(saving.run());
        EXPECT_EQ(saving.exitStatus(), 0);
        loading.writeScript(ROUND_TRIP);
        writeAssets(loading.game);
        loading.game.writeFile("save1.dat", saving.game.readFile("save1.dat"));
        EXPECT_TRUE(loading.run());
        EXPECT_EQ(loading.exitStatus(), 0);
    }
    KorvaneLabel& first() { return saving.engine(); }
    KorvaneLabel& second() { return loading.engine(); }
};

TEST(SaveGame, ALoadedGameShowsTheSameScreenAndHoldsTheSameState) {
    TwoRuns runs;
    ASSERT_TRUE(runs.saving.game.exists("first.bmp"));
    ASSERT_TRUE(runs.loading.game.exists("second.bmp"));
    expectSameScreen(runs.saving.game.readFile("first.bmp"), runs.loading.game.readFile("second.bmp"));

    ScriptSource& s = runs.second().scriptSource();
    EXPECT_EQ(s.variableAt(0).number, 42);
    EXPECT_EQ(s.variableAt(1).text, "abc");
    EXPECT_EQ(s.arrays()[0].elements[2], 9);
    // The loop and the subroutine went on: the second round ran and the code after them.
    EXPECT_EQ(s.variableAt(2).number, 7);
    EXPECT_EQ(s.variableAt(3).number, 3);
    EXPECT_EQ(s.variableAt(4).number, runs.first().scriptSource().variableAt(4).number);

    const GraphicsState& a = runs.first().graphicsState();
    const GraphicsState& b = runs.second().graphicsState();
    EXPECT_EQ(b.sprites[5].tag, std::string(":c;sp.bmp"));
    EXPECT_EQ(b.sprites[5].rect.x, a.sprites[5].rect.x);
    EXPECT_EQ(b.sprites[5].rect.y, a.sprites[5].rect.y);
    EXPECT_TRUE(b.sprites[5].shown);
    const SpriteInfo& t = b.transformed_sprites[3];
    EXPECT_EQ(t.zoom_x, 150);
    EXPECT_EQ(t.zoom_y, 50);
    EXPECT_EQ(t.angle, 30);
    EXPECT_EQ(t.rect.x, a.transformed_sprites[3].rect.x);
    EXPECT_EQ(t.matrix[0][0], a.transformed_sprites[3].matrix[0][0]);
    // The window keeps its device size at a scale that is not whole.
    EXPECT_EQ(b.window_layer.rect.x, a.window_layer.rect.x);
    EXPECT_EQ(b.window_layer.rect.y, a.window_layer.rect.y);
    EXPECT_EQ(b.window_layer.rect.w, a.window_layer.rect.w);
    EXPECT_EQ(b.window_layer.rect.h, a.window_layer.rect.h);
    EXPECT_EQ(runs.second().sentenceFont().window_color.b, 0x99);

    // The music played again after the load: the second run's own save (of
    // its first text after the load) holds it.
    const std::string again = runs.loading.game.readFile("save2.dat");
    ASSERT_EQ(recogniseSaveFile(reinterpret_cast<const uint8_t*>(again.data()), again.size()).version, 206);
    SaveBuffer buffer;
    buffer.load(again);
    buffer.seek(SAVE_HEADER_SIZE);
    SavedGame saved;
    saved.variables.resize(200);
    saved.arrays.emplace_back(4);
    ASSERT_TRUE(readSavedGame(buffer, 206, saved));
    EXPECT_EQ(saved.music_name, std::string("m.wav"));
    EXPECT_EQ(saved.music_loop, 1);
    EXPECT_EQ(saved.music_in_save, 1);
    EXPECT_EQ(saved.variables[0].number, 42);
}

TEST(SaveGame, TheHistoryPagesComeBack) {
    TwoRuns runs;
    const TextHistory& h = runs.second().textState().history;
    // The page before the snapshot's is in the history; the snapshot's own
    // page was shown again after the load.
    std::vector<std::string> pages;
    for (int p = h.startIndex();; p = h.page(p).next) {
        pages.push_back(utf8(h.page(p).contents()));
        if (p == h.currentIndex()) break;
    }
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[0], "最初のページ");
}

// Where field 56 starts in a body saved with 200 variables: after the fixed
// fields, the thousand sprite records and the variables, each of whose
// lengths is read from the body itself.
size_t layoutOffsetOfCallStack(const std::string& file) {
    const std::string body = file.substr(5);
    size_t p = 0;
    auto text = [&] { p = body.find('\0', p) + 1; };
    auto ints = [&](int n) { p += 4 * size_t(n); };
    ints(8); text(); text(); ints(2); text(); ints(8); p += 4; ints(5); text();
    ints(6); text(); text(); text(); text(); ints(6); ints(3); ints(3);
    for (int i = 0; i < 1000; i++) { text(); ints(5); }
    for (int i = 0; i < 200; i++) { ints(1); text(); }
    return p;
}

// The save file of a first run that saved at its first text.
std::string savedFile(const std::string& script, const std::string& name = "save1.dat") {
    EngineSession run;
    run.writeScript(script);
    EXPECT_TRUE(run.run());
    return run.game.exists(name) ? run.game.readFile(name) : std::string();
}

TEST(SaveGame, TheFileHasTheHeaderTheCopyLacksIt) {
    EngineSession run;
    run.writeScript("*define\ngame\n*start\nあ\nsavegame2 3,\"chapter\"\nend\n");
    ASSERT_TRUE(run.run());
    const std::string file = run.game.readFile("save3.dat");
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(file.substr(0, 5), std::string("KRV\x02\x06", 5));
    EXPECT_EQ(file.substr(file.size() - 10), "\"chapter\"*");
    ASSERT_TRUE(run.game.exists("sav/save3.dat"));
    EXPECT_EQ(run.game.readFile("sav/save3.dat"), file.substr(5));
}

TEST(SaveGame, WithSavingOffTheLastSnapshotIsSaved) {
    // The snapshot is of the first text; what changes after saveoff is not in it.
    const std::string script =
        "*define\ngame\n*start\n"
        "savefileexist %300,1\n"
        "if %300==1 loadgame 1\n"
        "mov %0,1\n"
        "ページ\n"
        "saveoff\n"
        "mov %0,2\n"
        "もう一つ\\\n"
        "mov %0,3\n"
        "if %300==0 savegame 1\n"
        "inc %1\n"
        "end\n";
    EngineSession second;
    ASSERT_NO_FATAL_FAILURE(playAgainWithItsSave(script, second));
    // Loaded at the first text with %0 = 1, the run went on from there.
    ScriptSource& s = second.engine().scriptSource();
    EXPECT_EQ(s.variableAt(0).number, 3);
    EXPECT_EQ(s.variableAt(1).number, 1);  // 0 at the snapshot, one inc after the load
}

TEST(SaveGame, ASaveDueSinceANewPageIsTakenAtTheSaveCommand) {
    // The page wait starts a page: the save made before its first text takes
    // a snapshot of itself, so the load goes on from the save command.
    // %301 lies above the global border: only what runs after the load counts it.
    const std::string script =
        "*define\ngame\n*start\n"
        "savefileexist %300,1\n"
        "if %300==1 loadgame 1\n"
        "ページ\\\n"
        "inc %301\n"
        "mov %0,2\n"
        "savegame 1\n"
        "inc %1\n"
        "end\n";
    EngineSession second;
    ASSERT_NO_FATAL_FAILURE(playAgainWithItsSave(script, second));
    ScriptSource& s = second.engine().scriptSource();
    EXPECT_EQ(s.variableAt(301).number, 0);
    EXPECT_EQ(s.variableAt(0).number, 2);
    EXPECT_EQ(s.variableAt(1).number, 1);
}

TEST(SaveGame, DamagedFilesLeaveTheRunningGameAlone) {
    const std::string good = savedFile("*define\ngame\n*start\nmov %0,5\nあ\nsavegame 1\nend\n");
    ASSERT_GT(good.size(), 100u);
    // A call-stack count far beyond the file: 8 bytes before the first
    // monochrome field, which follows the empty call stack of this save.
    std::string huge_stack = good;
    const size_t variables_end = 5 + layoutOffsetOfCallStack(good);
    huge_stack.replace(variables_end, 4, int32le(0x10000000));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"too new", std::string("KRV\x02\x07", 5) + good.substr(5), "Save file is newer than 2.6, please use the latest Korvane.\n"},
        {"empty", "", "Save file version is 0.0\n"},
        {"garbage", std::string(3000, '\xAB'), "Save file version is 0.0\n"},
        {"call stack beyond the file", huge_stack, "is damaged\n"},
    };
    for (const Case& c : cases) {
        EngineSession run;
        run.writeScript(
            "*define\ngame\n*start\nmov %0,77\nmov $0,\"kept\"\nlsp 1,\":c;none.bmp\",3,4\nloadgame 1\nmov %1,1\nend\n");
        run.game.writeFile("save1.dat", c.bytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(run.run());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE((out + err).find(c.message), std::string::npos) << c.what << ": " << out << err;
        ScriptSource& s = run.engine().scriptSource();
        EXPECT_EQ(s.variableAt(0).number, 77) << c.what;
        EXPECT_EQ(s.variableAt(0).text, "kept") << c.what;
        EXPECT_EQ(s.variableAt(1).number, 1) << c.what;  // the script went on after loadgame
        EXPECT_EQ(run.engine().graphicsState().sprites[1].tag, std::string(":c;none.bmp")) << c.what;
    }
}

TEST(SaveGame, AMissingSlotIsReportedAndTheScriptGoesOn) {
    EngineSession run;
    run.writeScript("*define\ngame\n*start\nloadgame 4\nmov %1,1\nend\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run.run());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("can't open save file "), std::string::npos) << err;
    EXPECT_NE(err.find("save4.dat\n"), std::string::npos) << err;
    EXPECT_EQ(run.engine().scriptSource().variableAt(1).number, 1);
}

// A file of the older layout: the chain's first record is a return into
// *start (before "mov %2,2"), the second the current position in *sub.
const char* const LEGACY_SCRIPT =
    "*define\n"
    "game\n"
    "*start\n"
    "loadgame 1\n"
    "mov %1,1\n"
    "mov %2,2\n"
    "end\n"
    "*sub\n"
    "mov %3,3\n"
    "savegame 2\n"
    "return\n";

// The music of a save this engine wrote, read back.
SavedGame readBack(const std::string& file) {
    SaveBuffer buffer;
    buffer.load(file);
    buffer.seek(SAVE_HEADER_SIZE);
    SavedGame g;
    g.variables.resize(200);
    EXPECT_TRUE(readSavedGame(buffer, SAVE_VERSION, g));
    return g;
}

TEST(SaveGame, OlderFilesLoadAndTheScriptGoesOnFromTheirPosition) {
    struct Case {
        const char* what;
        std::string file;
        const char* version_line;
    } cases[] = {
        {"1.05", std::string("KRV\x01\x05", 5) + legacyBody(105, {{"start", 2, 0}, {"sub", 0, 0}}, -1, 0, ""),
         "Save file version is 1.5\n"},
        {"headerless", legacyBody(0, {{"START", 2, 0}, {"sub", 0, 0}}, -1, 0, ""), "Save file version is 0.0\n"},
    };
    for (const Case& c : cases) {
        EngineSession run;
        run.writeScript(LEGACY_SCRIPT);
        run.game.writeFile("save1.dat", c.file);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(run.run());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.version_line), std::string::npos) << c.what << ": " << out;
        ScriptSource& s = run.engine().scriptSource();
        EXPECT_EQ(s.variableAt(0).number, 5) << c.what;
        EXPECT_EQ(s.variableAt(1).text, "v1") << c.what;
        EXPECT_EQ(s.variableAt(3).number, 3) << c.what;  // ran from the position in *sub
        EXPECT_EQ(s.variableAt(2).number, 2) << c.what;  // returned into *start
        EXPECT_EQ(s.variableAt(1).number, 0) << c.what;  // the line before the return was not run
        EXPECT_EQ(run.exitStatus(), 0);
        // The window and text of the file.
        const TextFont& f = run.engine().sentenceFont();
        EXPECT_EQ(f.font_size_x, 24) << c.what;
        EXPECT_EQ(f.columns, 3) << c.what;
        EXPECT_EQ(f.window_color.r, 0x11) << c.what;
        const TextHistory& h = run.engine().textState().history;
        EXPECT_EQ(h.page(h.pageBack(1) < 0 ? h.currentIndex() : h.pageBack(1)).contents(), "xyz") << c.what;
    }
}

TEST(SaveGame, TheOlderMusicByteTellsWhichMusicTheNameIs) {
    struct Case {
        int cd_track, once;
        SavedText midi;  // the play music; otherwise the name is the mp3 family's
        int midi_loop, music_loop;
    } cases[] = {
        {-2, 0, std::string("x.mid"), 1, 0},
        {-2, 1, std::string("x.mid"), 0, 0},
        {-1, 0, std::nullopt, 0, 1},
        {-1, 1, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        EngineSession run;
        run.writeScript(LEGACY_SCRIPT);
        run.game.writeFile("save1.dat", std::string("KRV\x01\x05", 5) +
                                            legacyBody(105, {{"start", 2, 0}, {"sub", 0, 0}}, c.cd_track, c.once, "x.mid"));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(run.run());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const SavedGame g = readBack(run.game.readFile("save2.dat"));
        EXPECT_EQ(g.midi_name, c.midi) << c.cd_track << c.once;
        EXPECT_EQ(g.midi_loop, c.midi_loop) << c.cd_track << c.once;
        EXPECT_EQ(g.music_loop, c.music_loop) << c.cd_track << c.once;
        EXPECT_EQ(g.cd_track, -1) << c.cd_track << c.once;  // -2 is held as none
    }
}

TEST(SaveGame, AnOlderFileNamingALabelTheScriptLacksIsDamaged) {
    EngineSession run;
    run.writeScript("*define\ngame\n*start\nmov %0,8\nloadgame 1\nmov %1,1\nend\n");
    run.game.writeFile("save1.dat", std::string("KRV\x01\x05", 5) + legacyBody(105, {{"nowhere", 0, 0}}, -1, 0, ""));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(run.run());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is damaged\n"), std::string::npos) << err;
    EXPECT_EQ(run.engine().scriptSource().variableAt(0).number, 8);
    EXPECT_EQ(run.engine().scriptSource().variableAt(1).number, 1);
}

// Runs the script twice on one directory: the first run saves slot 1, the
// second (with the save) loads it.
struct SaveThenLoad {
    EngineSession saving, loading;
    explicit SaveThenLoad(const std::string& script, const std::string& transform_file = "") {
        saving.writeScript(script);
        EXPECT_TRUE(saving.run());
        loading.writeScript(script);
        std::string file = saving.game.readFile(transform_file.empty() ? "save1.dat" : transform_file);
        loading.game.writeFile("save1.dat", file);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(loading.run());
        out = testing::internal::GetCapturedStdout();
    }
    std::string out;
};

const char* const STATUS_SCRIPT =
    "*define\ngame\n*start\n"
    "savefileexist %300,1\n"
    "if %300==1 loadgame 1\n"
    "bar 1,5,10,20,100,8,10,#ff0000\n"
    "bar 2,0,10,40,100,8,10,#00ff00\n"
    "bar 3,5,10,60,0,8,10,#0000ff\n"
    "prnum 1,42,200,20,16,16,#ffffff\n"
    "prnum 2,0,200,40,16,16,#ffffff\n"
    "mov %0,9\n"
    "テキスト\n"
    "if %300==0 savegame 1\n"
    "end\n";

TEST(SaveGame, BarsAndNumberDisplaysWithAValueComeBack) {
    SaveThenLoad runs(STATUS_SCRIPT);
    const GraphicsState& g = runs.loading.engine().graphicsState();
    ASSERT_TRUE(g.bars[1]);
    EXPECT_EQ(g.bars[1]->value, 5);
    EXPECT_EQ(g.bars[1]->max_value, 10);
    ASSERT_TRUE(g.bars[1]->image);
    // Half of the full width (100 script pixels) at the device scale.
    const int full = runs.loading.engine().deviceGeometry().toDevice(100);
    EXPECT_EQ(g.bars[1]->image->w, full * 5 / 10);
    EXPECT_FALSE(g.bars[2]);  // value 0: not restored
    ASSERT_TRUE(g.bars[3]);   // no width: restored without a picture
    EXPECT_FALSE(g.bars[3]->image);
    ASSERT_TRUE(g.number_displays[1]);
    EXPECT_EQ(g.number_displays[1]->value, 42);
    EXPECT_EQ(g.number_displays[1]->image_file, std::string("\x81\x40\x82\x53\x82\x51"));
    EXPECT_FALSE(g.number_displays[2]);
}

TEST(SaveGame, TheCopyWithoutHeaderReadsAsTheCurrentLayout) {
    SaveThenLoad runs(STATUS_SCRIPT, "sav/save1.dat");
    EXPECT_NE(runs.out.find("Save file version is unknown\n"), std::string::npos) << runs.out;
    EXPECT_EQ(runs.loading.engine().scriptSource().variableAt(0).number, 9);
    EXPECT_TRUE(runs.loading.engine().graphicsState().bars[1]);
}

}  // namespace

namespace {

int drawnTextPixels(const SpriteInfo& layer) {
    if (!layer.image) return 0;
    int n = 0;
    for (int i = 0; i < layer.image->w * layer.image->h; i++) n += layer.alpha[i] != 0;
    return n;
}

}  // namespace

TEST(SaveGame, AnOlderFileShowsItsPageAndTheCursorOfItsWait) {
    // The cursor stands at an absolute place away from the window: its
    // pixels show on the screen only when it is drawn.
    const char* const script =
        "*define\n"
        "game\n"
        "*start\n"
        "abssetcursor 0,\":c;cur.bmp\",400,20\n"
        "loadgame 1\n"
        "end\n"
        "*sub\n"
        "end\n";
    for (int wait_kind : {1, 0}) {
        EngineSession run;
        run.writeScript(script);
        run.game.writeFile("cur.bmp", bmpFile(16, 16, [](int, int) { return 0xF80000u; }));
        run.game.writeFile("save1.dat", std::string("KRV\x01\x05", 5) + legacyBody(105, {{"sub", 0, 0}}, -1, 0, "", wait_kind));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(run.run());
        testing::internal::GetCapturedStdout();
        const GraphicsState& g = run.engine().graphicsState();
        // The page of the file, cut at its text cursor, is in the text layer.
        EXPECT_GT(drawnTextPixels(g.text_layer), 0) << wait_kind;
        const SpriteInfo& cursor = g.cursors[0];
        ASSERT_TRUE(cursor.image);
        ASSERT_LE(cursor.rect.x + cursor.rect.w, g.screen.w);
        int red = 0;
        for (int y = cursor.rect.y; y < cursor.rect.y + cursor.rect.h; y++)
            for (int x = cursor.rect.x; x < cursor.rect.x + cursor.rect.w; x++) red += g.screen.row(y)[x] == 0xF800;
        EXPECT_EQ(red, wait_kind ? cursor.rect.w * cursor.rect.h : 0) << wait_kind;
    }
}

TEST(SaveGame, ALoadedGameStartsItsPageEmpty) {
    // The loading run shows text of its own first; the saved page had none
    // yet. The same run without the load keeps its text.
    for (const char* last : {"loadgame 1", "end"}) {
        const std::string script = std::string(
                                       "*define\n"
                                       "game\n"
                                       "*start\n"
                                       "savefileexist %300,1\n"
                                       "if %300==1 goto *again\n"
                                       "savegame 1\n"
                                       "end\n"
                                       "*again\n"
                                       "あいうえお\n") +
                                   last + "\n";
        EngineSession saving;
        saving.writeScript(script);
        ASSERT_TRUE(saving.run());
        EngineSession loading;
        loading.writeScript(script);
        loading.game.writeFile("save1.dat", saving.game.readFile("save1.dat"));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loading.run());
        testing::internal::GetCapturedStdout();
        const int drawn = drawnTextPixels(loading.engine().graphicsState().text_layer);
        if (std::string(last) == "end") EXPECT_GT(drawn, 0);
        else EXPECT_EQ(drawn, 0);
    }
}

namespace {

// A click-wait hook that saves on its first call. %7 counts its calls; %300
// (above the global border) tells the run that loads.
std::string hookScript(const std::string& define, const std::string& line) {
    return "*define\n" + define +
           "textgosub *hook\n"
           "game\n"
           "*start\n"
           "savefileexist %300,1\n"
           "if %300==1 loadgame 1\n"
           "saveoff\n" +
           line +
           "\n"
           "mov %6,1\n"
           "end\n"
           "*hook\n"
           "inc %7\n"
           "saveon\n"
           "if %300==0 if %7==1 savegame 1\n"
           "saveoff\n"
           "return\n";
}

}  // namespace

TEST(SaveGame, AGameSavedInATextHookGoesOnWithTheRestOfTheLine) {
    struct Case {
        const char* define;
        const char* line;
        const char* rest;  // what the page shows after the load
        const char* before;
    } cases[] = {
        {"", "あいう@えお@かき", "えおかき", "あいう"},
        {"", "あいう\\えお@かき", "えおかき", "あいう"},
        // The rest would not read as text on its own: it begins with a letter.
        {"clickstr \"。\",0\n", "あいう。ab@かき", "abかき", "あいう"},
        {"", "あいう@ab@かき", "abかき", "あいう"},
    };
    for (const Case& c : cases) {
        const std::string script = hookScript(c.define, c.line);
        EngineSession saving;
        saving.writeScript(script);
        ASSERT_TRUE(saving.run());
        EXPECT_EQ(saving.engine().scriptSource().variableAt(7).number, 2) << c.line;
        EngineSession loading;
        loading.writeScript(script);
        loading.game.writeFile("save1.dat", saving.game.readFile("save1.dat"));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loading.run());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(loading.exitStatus(), 0);
        ScriptSource& s = loading.engine().scriptSource();
        // The hook ran again at the second wait, and the line's end was reached.
        EXPECT_EQ(s.variableAt(7).number, 2) << c.line;
        EXPECT_EQ(s.variableAt(6).number, 1) << c.line;
        const TextHistory& h = loading.engine().textState().history;
        std::string shown;
        for (int p = h.startIndex();; p = h.page(p).next) {
            shown += h.page(p).contents();
            if (p == h.currentIndex()) break;
        }
        EXPECT_NE(shown.find(sjis(c.rest)), std::string::npos) << c.line;
        EXPECT_EQ(shown.find(sjis(c.before)), std::string::npos) << c.line;
    }
}

TEST(SaveGame, AReturnAfterAWaitMarkOfAnOverlongLineStaysAPlainReturn) {
    // A made-up file: the subroutine returns just after an '@' that starts a
    // line of commands longer than any text line can be.
    std::string commands;
    for (int i = 0; i < 300; i++) commands += "mov %1,1:";
    const std::string script = "*define\ngame\n*start\nloadgame 1\nend\n*sub\nreturn\n@" + commands + "end\n";
    EngineSession probe;
    probe.writeScript(script);
    ASSERT_EQ(probe.start(), 0);
    const std::string text(probe.engine().scriptSource().scriptText(), size_t(probe.engine().scriptSource().scriptLength()));
    const size_t mark = text.find("\n@mov");
    ASSERT_NE(mark, std::string::npos);
    SavedGame g;
    g.variables.resize(200);
    SavedFrame frame;
    frame.return_offset = int32_t(mark + 2);
    g.frames.push_back(frame);
    g.line = 6;  // the return
    SaveBuffer buffer;
    buffer.beginSizing();
    writeSavedGame(buffer, g);
    buffer.beginWriting();
    writeSavedGame(buffer, g);

    EngineSession run;
    run.writeScript(script);
    run.game.writeFile("save1.dat", std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length()));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(run.run());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.engine().scriptSource().variableAt(1).number, 1);
}
