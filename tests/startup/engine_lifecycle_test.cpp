// Start-up, restart and stop of the whole engine.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "tests/support/engine_session.h"
#include "tests/support/game_fixture.h"

using korvane_test::EngineSession;
using korvane_test::GameDir;
using korvane_test::RunResult;
using korvane_test::runKorvane;

namespace {

// Enough script to pass start-up: the define section hands over with game, and start ends at once.
// Tests put a header line such as ;mode320 in front of it to change the resolution.
const char* const MINIMAL_GAME = "*define\ngame\n*start\nend\n";

std::vector<std::string> withFont(const GameDir& game, std::vector<std::string> more = {}) {
    // playArgs already names the root and the font, so the extra options always come after a
    // complete command line.
    std::vector<std::string> args = game.playArgs();
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(EngineStart, PrintsTheDisplayAndAudioLinesAndEndsWithStatusZero) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The whole of stdout is compared, so one more printed line fails the test. The size is the
    // default 640 x 480 scaled by 424/640: 480 * 424 / 640 = 318.
    EXPECT_EQ(r.out,
              "Korvane version 20100510(2.94)\n"
              "Display: 424 x 318 (16 bpp)\n"
              "Audio: 22050 Hz 16 bit stereo\n");
    EXPECT_EQ(r.err, "");
}

TEST(EngineStart, MissingDefaultFontEndsStartUpNamingTheFile) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    // rootArgs carries no -f option, which leaves the engine to look for default.ttf in the game
    // directory.
    RunResult r = runKorvane(game.rootArgs());
    // A process status keeps only its low eight bits, so an exit with -1 arrives here as 255.
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.err, "can't open font file: " + game.path() + "\\default.ttf\n");
}

TEST(EngineStart, DefaultTtfInTheGameDirectoryIsTheFont) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    game.installFont();
    RunResult r = runKorvane(game.rootArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
}

TEST(EngineStart, ScriptWithoutDefineLabelFails) {
    GameDir game;
    game.writeScript("*start\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_NE(r.err.find("Label \"define\" is not found."), std::string::npos) << r.err;
}

TEST(EngineStart, MissingScriptFails) {
    GameDir game;
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out.find("Display:"), std::string::npos);  // before the multimedia layer
}

TEST(EngineStart, CdDriveThatDoesNotExistIsReportedAndTheGameRuns) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    // The test relies on the machine having no CD drive with index 5.
    RunResult r = runKorvane(withFont(game, {"--cdaudio", "--cdnumber", "5"}));
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("Couldn't open default CD-ROM: Invalid CD-ROM drive index\n"), std::string::npos)
        << r.err;
}

// The engine run with one of SDL's drivers replaced.
RunResult runWithDriver(const GameDir& game, const std::string& assignment) {
    // The assignment goes through env because the child side of runProgram sets both SDL drivers
    // to dummy just before it executes the program. A variable set in the test process would be
    // overwritten there, while env applies its own afterwards and then starts the engine.
    std::vector<std::string> args = {assignment, KORVANE_BINARY};
    for (const std::string& a : game.playArgs()) args.push_back(a);
    return korvane_test::runProgram("/usr/bin/env", args);
}

TEST(EngineStart, NoVideoEndsStartUpWithTheLayersReason) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    RunResult r = runWithDriver(game, "SDL_VIDEODRIVER=nosuch");
    EXPECT_EQ(r.exit_status, 255);
    // rfind with position 0 can match only at the start of the text, so this checks a prefix; what
    // follows it is SDL's own wording.
    EXPECT_EQ(r.err.rfind("Couldn't initialize SDL: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out.find("Display:"), std::string::npos);
    EXPECT_FALSE(game.exists("envdata"));
}

TEST(EngineStart, NoSoundSystemIsReportedAndTheGamePlaysSilently) {
    GameDir game;
    game.writeScript(MINIMAL_GAME);
    RunResult r = runWithDriver(game, "SDL_AUDIODRIVER=nosuch");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("Couldn't open audio device!\n  reason: [", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("].\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Audio:"), std::string::npos);
    EXPECT_NE(r.out.find("Display: 424 x 318 (16 bpp)\n"), std::string::npos);
}

TEST(EngineStart, EndOfTheLastLabelSavesAndEndsWithStatusZero) {
    GameDir game;
    // The script has no end command, so execution runs off the last label after the mov.
    game.writeScript("*define\ngame\n*start\nmov %0,1\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, " ***** End *****\n");
    EXPECT_TRUE(game.exists("envdata"));
}

TEST(EngineStart, GeometryFollowsTheScriptResolution) {
    struct Case {
        const char* header;
        // x640 is 640 scaled to the device: 640 * 424 / 320 = 848 for mode320, and 640 * 848 /
        // 1600 = 339.2, expected as 339, for mode800. The ratio 848/1600 equals 424/800.
        int scale_num, scale_den, x640;
    } cases[] = {{"", 424, 640, 424}, {";mode320\n", 424, 320, 848}, {";mode800\n", 848, 1600, 339}};
    for (const Case& c : cases) {
        // Each case gets its own directory and engine, so no geometry carries over from the case
        // before.
        EngineSession run;
        run.writeScript(std::string(c.header) + MINIMAL_GAME);
        ASSERT_EQ(run.start(), 0);
        const DeviceGeometry& g = run.engine().deviceGeometry();
        EXPECT_EQ(g.scale_num, c.scale_num) << c.header;
        EXPECT_EQ(g.scale_den, c.scale_den) << c.header;
        EXPECT_EQ(g.device_width, 424);
        EXPECT_EQ(g.device_height, 318);
        EXPECT_EQ(g.toDevice(640), c.x640) << c.header;
        // This is the last row of the 318-row device, counted from 0, whatever the script
        // resolution.
        EXPECT_EQ(run.engine().defineSettings().underline_position, 317);
        EXPECT_NE(run.engine().textFont(), nullptr);
        EXPECT_TRUE(run.engine().media().audio_ready);
    }
}

TEST(EngineStart, CaptionsStartAsKorvaneAndFollowTheCaptionCommand) {
    EngineSession run;
    run.writeScript("*define\ncaption \"Korvane デモ\"\ngame\n*start\nend\n");
    ASSERT_EQ(run.start(), 0);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    // Start-up alone does not run the define section, so the caption command has had no effect
    // yet.
    EXPECT_STREQ(title, "Korvane");
    EXPECT_EQ(run.engine().media().window_caption, "Korvane");
    run.loop();
    EXPECT_EQ(run.exitStatus(), 0);
    // SDL owns these strings and replaces them when the caption changes, so the pointers are
    // fetched again.
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "Korvane デモ");  // shown as the window system takes it
    // The engine keeps the caption in the script's Shift_JIS bytes, while the window above
    // received UTF-8.
    EXPECT_EQ(run.engine().media().window_caption, korvane_test::sjis("Korvane デモ"));
    EXPECT_EQ(run.engine().media().icon_caption, korvane_test::sjis("Korvane デモ"));
}

TEST(EngineLifecycle, ResetKeepsGlobalVariablesAndClearsTheOthers) {
    EngineSession run;
    // On the first pass %201 is 0, so the variables are set and the subroutine resets. On the
    // second pass %201 is still 5 and the script jumps to after. If reset cleared %201, the script
    // would go round forever.
    run.writeScript(
        "*define\ngame\n*start\n"
        "if %201 == 5 goto *after\n"
        "mov %201,5\nmov $202,\"g\"\nmov %5,5\nmov $6,\"x\"\ngosub *sub\n"
        "*sub\nreset\n"
        "*after\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.exitStatus(), 0);
    ScriptSource& s = run.engine().scriptSource();
    EXPECT_EQ(s.variableAt(201).number, 5);
    EXPECT_EQ(s.variableAt(202).text, "g");
    EXPECT_EQ(s.variableAt(5).number, 0);
    // A cleared string variable has no text at all, which differs from holding an empty string.
    EXPECT_FALSE(s.variableAt(6).has_text);
    EXPECT_EQ(run.engine().callDepth(), 0u);  // the gosub's frame is gone
    EXPECT_EQ(run.engine().execPhase(), ExecPhase::Game);
}

TEST(EngineLifecycle, DefineresetClearsEverythingThenReadsTheGlobalsBack) {
    EngineSession run;
    run.writeScript("*define\nglobalon\ngame\n*start\nmov %200,42\nmov $300,\"t\"\nmov %5,1\nend\n");
    ASSERT_TRUE(run.run());
    ScriptSource& s = run.engine().scriptSource();
    // Memory is changed after the run has saved its globals, so a 42 read later can only come from
    // the file, not from a value that was left alone.
    s.variableAt(200).number = 1;
    s.variableAt(300).clearText();
    s.variableAt(5).number = 7;
    // Called directly and not from the script, so the engine can be examined before its define
    // section runs again.
    run.engine().defineresetCommand();
    EXPECT_EQ(s.variableAt(200).number, 42);  // from the file written at the end
    EXPECT_EQ(s.variableAt(300).text, "t");
    EXPECT_EQ(s.variableAt(5).number, 0);
    EXPECT_EQ(run.engine().execPhase(), ExecPhase::Define);
    EXPECT_EQ(run.engine().currentLabel().name, "define");
    EXPECT_FALSE(run.engine().defineSettings().globals_enabled);  // until the section runs again
}

TEST(EngineLifecycle, GameClearsTheVariablesBelowTheBorder) {
    EngineSession run;
    // Both variables are set before game runs: 3 lies below the border and is cleared, 250 lies
    // above it and stays, even without globalon.
    run.writeScript("*define\nmov %3,3\nmov %250,4\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.engine().scriptSource().variableAt(3).number, 0);
    EXPECT_EQ(run.engine().scriptSource().variableAt(250).number, 4);
}

}  // namespace

TEST(EngineStart, PicturesAndCompositionReachTheDeviceScreen) {
    EngineSession s;
    s.writeScript("*define\nnsa\ngame\n*start\nend\n");
    ASSERT_EQ(s.start(), 0);
    KorvaneLabel& e = s.engine();
    GraphicsState& g = e.graphicsState();
    // Comparing addresses shows that the graphics state draws straight into SDL's surfaces and
    // holds no copy that would need transferring.
    EXPECT_EQ(g.screen.pixels, static_cast<uint16_t*>(e.media().screen->pixels));
    EXPECT_EQ(g.composite().pixels, static_cast<uint16_t*>(e.media().composite->pixels));
    EXPECT_EQ(g.composite().w, 424);
    EXPECT_EQ(g.effectTarget().h, 318);
    EXPECT_EQ(g.pictures.scale_num, e.deviceGeometry().scale_num);
    EXPECT_EQ(g.pictures.rescale_disabled, e.rescale_disabled);
    ASSERT_NE(g.pictures.reader, nullptr);
    EXPECT_EQ(g.pictures.reader, e.archiveReader());

    // A composed scene lands on the screen: a red background everywhere.
    g.background.cell_count = 1;
    ASSERT_TRUE(g.background.allocateImage(424, 318));
    g.background.fillImage(255, 0, 0, 255);
    g.background.shown = true;
    g.composeScreen(g.screen, nullptr, REFRESH_SCENE);
    // Row 317, column 423 is the bottom right pixel, so the fill must reach the far corner. Full
    // red in 5-6-5 format is 31 << 11 = 0xF800.
    EXPECT_EQ(g.screen.row(317)[423], 0xF800);

    // The archive commands replace the reader; the loader follows it.
    ASSERT_TRUE(s.run());
    // run calls start, which replaces the engine and destroys the earlier one. The references e
    // and g are dangling from here on, so the new engine is fetched.
    KorvaneLabel& after = s.engine();
    EXPECT_STREQ(after.archiveReader()->getReaderKind(), "nsa");
    EXPECT_EQ(after.graphicsState().pictures.reader, after.archiveReader());
}

TEST(EngineStart, InterruptAndTerminateEndAScriptThatNeverWaits) {
    GameDir game;
    game.writeScript("*define\ngame\n*start\ngoto *start\n");
    // The command line below passes only -r, so the font has to lie in the game directory.
    game.installFont();
    for (const char* sig : {"TERM", "INT"}) {
        // The shell signals the engine after one second, and a second background job kills it
        // after five more if it ignores the signal. That job's output goes to /dev/null because an
        // inherited pipe would keep runProgram reading until its sleep ended.
        std::string cmd = std::string(KORVANE_BINARY) + " -r '" + game.path() + "' & pid=$!; sleep 1; kill -" +
                          sig + " $pid; (sleep 5; kill -9 $pid) >/dev/null 2>&1 & wait $pid; echo status=$?";
        RunResult r = korvane_test::runProgram("/bin/sh", {"-c", cmd}, 10000);
        EXPECT_FALSE(r.timed_out) << sig;
        // The shell reports death by a signal as 128 plus its number: 143 for TERM (15), 130 for
        // INT (2). A shell without job control starts background commands with INT ignored, so 130
        // needs the process to set its own handling; the fallback kill would show 137.
        EXPECT_NE(r.out.find(std::string("status=") + (sig[0] == 'T' ? "143" : "130")), std::string::npos)
            << sig << ": " << r.out;
    }
}
