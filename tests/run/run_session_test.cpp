// A run inside the test's process: the input actions reach the engine's waits
// through the virtual clock, choices and buttons as the button code reports them.
#include <gtest/gtest.h>

#include "run/run_session.h"
#include "startup/korvane_label.h"
#include "tests/support/engine_session.h"

using korvane_test::EngineSession;

namespace {

struct InProcessRun {
    EngineSession session;
    std::unique_ptr<RunSession> run;

    // The script, the input file's text; runs to the end.
    void play(const std::string& script, const std::string& input, const std::function<void(RunSession&)>& before) {
        session.writeScript(script);
        std::vector<RunAction> actions;
        std::string error;
        ASSERT_TRUE(parseInputScript(input, &actions, &error)) << error;
        RunOptions options;
        options.game = session.game.path();
        options.in_place = true;
        session.configure = [&](KorvaneLabel& engine) {
            run = std::make_unique<RunSession>(engine, options, actions);
            ASSERT_TRUE(run->prepare());
            run->attachBeforeInit();
        };
        ASSERT_EQ(session.start(), 0);
        run->attachAfterInit();
        if (before) before(*run);
        session.loop();
    }
};

const char* const POINTER_SCRIPT =
    "*define\ngame\n*start\nclick\ngetmousepos %1,%2\n"
    "if %1>0 && %2>0 goto *moved\nそのまま。\\\nend\n*moved\n動いた。\\\nend\n";

TEST(RunSession, ChooseClicksTheMiddleOfTheChoiceButton) {
    InProcessRun r;
    r.play(POINTER_SCRIPT, "choose 2\n", [](RunSession& s) {
        s.choicesOffered({});
        s.choiceOffered("a");
        s.choiceOffered("b");
        s.buttonWaitBegins();
        s.buttonShown(1, RunRect{0, 0, 0, 0});
        s.buttonShown(2, RunRect{100, 80, 40, 20});
    });
    EXPECT_EQ(r.session.exitStatus(), 0);
    EXPECT_EQ(r.run->status(), RUN_OK);
    EXPECT_EQ(r.run->transcriptText(), "動いた。\n\n");
}

TEST(RunSession, PlainClickLeavesThePointerWhereItWas) {
    InProcessRun r;
    r.play(POINTER_SCRIPT, "", nullptr);
    EXPECT_EQ(r.run->status(), RUN_OK);
    EXPECT_EQ(r.run->transcriptText(), "そのまま。\n\n");
}

TEST(RunSession, AChoiceTheWaitDoesNotOfferStopsTheRun) {
    const struct {
        const char* input;
        bool offer;
    } cases[] = {{"choose 3\n", true}, {"choose 1\n", false}, {"button 9\n", true}};
    for (const auto& c : cases) {
        InProcessRun r;
        r.play(POINTER_SCRIPT, c.input, [&](RunSession& s) {
            if (c.offer) s.choicesOffered({"a", "b"});
            s.buttonWaitBegins();
            s.buttonShown(1, RunRect{10, 10, 10, 10});
            s.buttonShown(2, RunRect{30, 10, 10, 10});
        });
        EXPECT_EQ(r.run->status(), RUN_INPUT_MISFIT) << c.input;
        EXPECT_EQ(r.run->transcriptText(), "") << c.input;
    }
}

// The right-click menu's entries are buttons to the input while it is open;
// once it is closed, the selection it was opened over is chosen from again.
TEST(RunSession, MenuEntriesAreButtonsAndTheGameWaitComesBackAfterTheMenu) {
    const char* const script =
        "*define\nrmenu \"Erase\",windowerase,\"Log\",lookback\ngame\n*start\n"
        "select \"one\",*one,\"two\",*two\n*one\nいち。\\\nend\n*two\nに。\\\nend\n";
    const struct {
        const char* input;
        const char* transcript_has;
    } cases[] = {
        {"right click\nbutton 1\nclick\nchoose 2\n", "* chose 2: two"},
        {"right click\nright click\nchoose 1\n", "* chose 1: one"},
    };
    for (const auto& c : cases) {
        InProcessRun r;
        r.play(script, c.input, nullptr);
        EXPECT_EQ(r.run->status(), RUN_OK) << c.input;
        EXPECT_NE(r.run->transcriptText().find(c.transcript_has), std::string::npos)
            << c.input << r.run->transcriptText();
    }
}

TEST(RunSession, AWaitThatTakesNoInputEndsTheRun) {
    InProcessRun r;
    // Moves alone never end a wait: the run gives up after its bound.
    std::string input;
    for (int i = 0; i < MAX_ACTIONS_PER_WAIT + 5; ++i) input += "move 1,1\n";
    r.play(POINTER_SCRIPT, input, nullptr);
    EXPECT_EQ(r.run->status(), RUN_INPUT_MISFIT);
}

TEST(RunSession, DefaultClicksThatNeverMoveTheScriptEndTheRun) {
    const struct {
        const char* what;
        const char* script;
        int status;
    } cases[] = {
        // A left click never closes a menu without entries or the log
        // display: each click is a new wait at the same place.
        {"empty right-click menu", "*define\ngame\n*start\nsystemcall rmenu\nend\n", RUN_INPUT_MISFIT},
        {"log display", "*define\ngame\n*start\nあ\\\nい\\\nsystemcall lookback\nend\n", RUN_INPUT_MISFIT},
        // Many click waits, each after a script step, are a game going on.
        {"long game", "*define\ngame\n*start\nfor %0=1 to 1500\nclick\nnext\nend\n", RUN_OK},
    };
    for (const auto& c : cases) {
        InProcessRun r;
        r.play(c.script, "", nullptr);
        EXPECT_EQ(r.run->status(), c.status) << c.what;
    }
}

}  // namespace

namespace {

TEST(RunSession, AGameThatNamedMissingResourcesEndsWithItsOwnStatus) {
    InProcessRun r;
    r.play(POINTER_SCRIPT, "", [](RunSession& s) { s.resourceMissing("picture", "bg\\none.bmp"); });
    EXPECT_EQ(r.session.exitStatus(), 0);  // the engine itself ended normally
    EXPECT_EQ(r.run->status(), RUN_MISSING);
}

}  // namespace
