// The bundled demo game, played through with its tour input: every part of
// it (pictures, transitions, text, a sound, selections, sprite buttons, the
// right-click menu's save and load lists and its log) reaches its end the
// same way on every run.
#include <gtest/gtest.h>

#include <string>

#include "run/run_options.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

TEST(DemoGame, TheTourPlaysToTheEndThroughEveryBranch) {
    const std::string demo = std::string(KORVANE_SOURCE_DIR) + "/examples/demo";
    TempDir out;
    std::string transcripts[2];
    for (int run = 0; run < 2; run++) {
        const std::string dir = out.file("run" + std::to_string(run));
        const RunResult r = runProgram(builtProgram("korvane-run"),
                                       {demo, "-i", demo + "/tour.input", "-o", dir, "-f", testFontPath()}, 60000);
        ASSERT_EQ(r.exit_status, RUN_OK) << r.out << r.err;
        transcripts[run] = readWholeFile(dir + "/transcript.txt");
        EXPECT_NE(readWholeFile(dir + "/sounds.txt").find("se\\chime.wav"), std::string::npos);
        EXPECT_NE(readWholeFile(dir + "/summary.txt").find("missing resources: 0"), std::string::npos);
        // The save list wrote slot 1; the log was on screen for the tour's one shot.
        EXPECT_FALSE(readWholeFile(dir + "/game/save1.dat").empty());
        EXPECT_FALSE(readWholeFile(dir + "/shots/shot-00001.png").empty());
    }
    EXPECT_EQ(transcripts[0], transcripts[1]);
    for (const char* seen : {"* chose 1: 部屋へ行く", "* chose 2: 星を見る", "２番目の星を選びました。",
                             "* chose 3: 終わる", "遊んでくれてありがとう。"})
        EXPECT_NE(transcripts[0].find(seen), std::string::npos) << seen;
    // The room was visited after the save; the load took its count back to 0.
    const size_t room = transcripts[0].find("ここは部屋です。");
    ASSERT_NE(room, std::string::npos);
    EXPECT_LT(room, transcripts[0].find("* chose 2: 星を見る"));
    EXPECT_NE(transcripts[0].find("部屋には０回入りました。"), std::string::npos) << transcripts[0];
}
