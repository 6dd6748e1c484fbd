// Shutter and curtain transitions draw each frame from what changed since the
// frame before; whatever else draws into the composed screen between two
// frames (the system menu, any drawing) makes the next frame whole again. The
// same game is played twice, with frames from their changes and with every
// frame whole, and every frame shown must be the same in both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_observer.h"
#include "tests/input/virtual_game.h"

using namespace korvane_test;

namespace {

// Every kind of stripes, each over a screen of another colour.
const std::string DEFINE =
    "effect 2,2,300\neffect 3,3,250\neffect 4,4,333\neffect 5,5,200\n"
    "effect 6,6,300\neffect 7,7,410\neffect 8,8,290\neffect 9,9,300\n"
    "rmenu \"Save\",save,\"Load\",load\n";
const std::string START =
    "bg #204080,1\nbg #e0c000,2\nbg #10a030,3\nbg #f0f0f0,4\nbg #802020,5\n"
    "bg #204080,6\nbg #e0c000,7\nbg #10a030,8\nbg #f0f0f0,9\n";

// The screen at each frame of a transition (the wait of no time that follows
// each frame); every `scribble_every` frames a block of colour is drawn into
// the composed screen, as a drawing command would draw; at frame `menu_at`
// the right-click menu is asked for, which opens before the next frame.
class FrameWatch : public RunObserver {
public:
    FrameWatch(VirtualGame& game, int scribble_every, int menu_at)
        : scribble_every_(scribble_every), menu_at_(menu_at) {
        game.configure = [this](KorvaneLabel& e) {
            engine = &e;
            e.drawEffectFramesFromChanges(from_changes);
        };
        setRunObserver(this);
    }
    ~FrameWatch() override { setRunObserver(nullptr); }

    void waitStarted(int mode, int timeout) override {
        if (mode == 0 && timeout != 0) return;  // the blank wait after a transition
        if (!engine || mode != 0) {
            if (mode != 0) menu_waits++;
            return;
        }
        GraphicsState& g = engine->graphicsState();
        std::vector<uint16_t> shot;
        for (int y = 0; y < g.screen.h; y++) shot.insert(shot.end(), g.screen.row(y), g.screen.row(y) + g.screen.w);
        frames.push_back(std::move(shot));
        if (int(frames.size()) == menu_at_) engine->requestSystemMenu(RMENU_CALL);
        if (scribble_every_ > 0 && frames.size() % size_t(scribble_every_) == 0) {
            const Surface16& c = g.drawComposite();
            const int x0 = int(frames.size() * 37 % 300), y0 = int(frames.size() * 53 % 200);
            for (int y = y0; y < y0 + 90 && y < c.h; y++)
                for (int x = x0; x < x0 + 110 && x < c.w; x++) c.row(y)[x] = uint16_t(0xF81F ^ (x * 7 + y));
        }
    }

    bool from_changes = true;
    KorvaneLabel* engine = nullptr;
    std::vector<std::vector<uint16_t>> frames;
    int menu_waits = 0;

private:
    static constexpr int RMENU_CALL = 7;
    int scribble_every_, menu_at_;
};

struct Played {
    std::vector<std::vector<uint16_t>> frames;
    uint64_t changed_frames = 0;
    int menu_waits = 0;
};

Played play(bool from_changes, int scribble_every, bool menu, const std::string& define = DEFINE,
            const std::string& start = START) {
    VirtualGame game;
    // The menu during the third transition, cancelled after a while; the
    // transition then goes on, with a long step.
    FrameWatch watch(game, scribble_every, menu ? 25 : 0);
    watch.from_changes = from_changes;
    if (menu) game.keyAt(5000, SDLK_ESCAPE);
    game.run(define, start);
    Played p;
    p.frames = std::move(watch.frames);
    p.changed_frames = game.engine().effectState().changed_frames;
    p.menu_waits = watch.menu_waits;
    return p;
}

void expectSameFrames(const Played& changes, const Played& whole) {
    ASSERT_EQ(changes.frames.size(), whole.frames.size());
    for (size_t k = 0; k < whole.frames.size(); k++) {
        size_t bad = 0;
        for (size_t i = 0; i < whole.frames[k].size(); i++) bad += changes.frames[k][i] != whole.frames[k][i];
        ASSERT_EQ(bad, 0u) << "frame " << k << " differs in " << bad << " pixels";
    }
}

TEST(EffectRedraw, FramesFromTheirChangesShowWhatWholeFramesShow) {
    const Played changes = play(true, 0, false), whole = play(false, 0, false);
    // Eight transitions of 200 ms and more at 16 ms a frame.
    EXPECT_GT(whole.frames.size(), 100u);
    EXPECT_EQ(whole.changed_frames, 0u);
    // Each transition draws one frame more than it shows before the last
    // (the one its time runs out in): all but its first come from their change.
    EXPECT_EQ(changes.changed_frames, changes.frames.size());
    expectSameFrames(changes, whole);
}

TEST(EffectRedraw, DrawingIntoTheComposedScreenBetweenFramesMakesTheNextOneWhole) {
    const Played changes = play(true, 5, false), whole = play(false, 5, false);
    EXPECT_GT(changes.changed_frames, 0u);
    EXPECT_LT(changes.changed_frames, changes.frames.size() - 20);
    expectSameFrames(changes, whole);
}

TEST(EffectRedraw, TheSystemMenuOpenedDuringATransitionLeavesTheNextFramesRight) {
    const Played changes = play(true, 0, true), whole = play(false, 0, true);
    EXPECT_GT(whole.menu_waits, 0) << "the menu opened";
    EXPECT_EQ(changes.menu_waits, whole.menu_waits);
    EXPECT_GT(changes.changed_frames, 0u);
    expectSameFrames(changes, whole);
}

// The window effect runs over the window's rectangle only, between the
// screen with the window and the scene without it.
TEST(EffectRedraw, WindowEffectsOfStripesShowTheSameFrames) {
    const std::string define = "windoweffect 3,230\n";
    const std::string start = "bg #204080,1\nあいう\ntextoff\ntexton\ntextoff\n";
    const Played changes = play(true, 4, false, define, start), whole = play(false, 4, false, define, start);
    EXPECT_GT(whole.frames.size(), 20u);
    EXPECT_GT(changes.changed_frames, 0u);
    expectSameFrames(changes, whole);
}

}  // namespace
