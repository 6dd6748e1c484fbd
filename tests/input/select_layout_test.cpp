// Where a selection's choices go: text buttons laid out by the sentence font
// from its writing position, one under the other in the column they started
// in, each rectangle the text's (scaled to the device, widened by the shadow).
#include <gtest/gtest.h>

#include <vector>

#include "tests/input/virtual_game.h"

using namespace korvane_test;

namespace {

int dev(int v) { return v * 424 / 640; }

// The choices' hit rectangles at the selection's wait, oldest first; the
// first one is then clicked.
std::vector<ClipRect> choiceRects(const std::string& start) {
    VirtualGame game;
    std::vector<ClipRect> rects;
    game.configure = [&](KorvaneLabel& e) {
        EngineClock& clock = e.engineClock();
        clock.setStarvedHook([&e, &clock, &rects] {
            const ButtonList& list = e.buttonState().button_list;
            if (!rects.empty() || list.count() == 0) return false;
            for (int i = list.count() - 1; i >= 0; i--) rects.push_back(list.at(i).select_rect);
            const ClipRect& r = rects.front();
            clock.inject(makeMouseButtonEvent(true, SDL_BUTTON_LEFT, r.x + r.w / 2, r.y + r.h / 2));
            clock.inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, r.x + r.w / 2, r.y + r.h / 2));
            return true;
        });
    };
    game.run("", start);
    return rects;
}

}  // namespace

TEST(SelectLayout, ChoicesStackUnderEachOtherFromTheWritingPosition) {
    // The sentence font after a reset: top (21, 16), pitch 26 x 28, a one-pixel shadow.
    const std::vector<ClipRect> rects = choiceRects("selnum %0, \"はい\", \"あいう\"\n");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, dev(21));
    EXPECT_EQ(rects[0].y, dev(16));
    EXPECT_EQ(rects[0].w, dev(4 * 26 / 2 + 1) + 1);
    EXPECT_EQ(rects[0].h, dev(28) + 1);
    EXPECT_EQ(rects[1].x, dev(21));
    EXPECT_EQ(rects[1].y, dev(16 + 28));
    EXPECT_EQ(rects[1].w, dev(6 * 26 / 2 + 1) + 1);
}

TEST(SelectLayout, ChoicesKeepTheColumnTheWritingPositionIsIn) {
    const std::vector<ClipRect> rects = choiceRects("locate 3,2\nselnum %0, \"はい\", \"いいえ\"\n");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, dev(21 + 3 * 26));
    EXPECT_EQ(rects[0].y, dev(16 + 2 * 28));
    EXPECT_EQ(rects[1].x, dev(21 + 3 * 26));
    EXPECT_EQ(rects[1].y, dev(16 + 3 * 28));
}

TEST(SelectLayout, AChoiceLongerThanTheLineCoversWholeLines) {
    std::string text;
    for (int i = 0; i < 30; i++) text += "は";  // 30 characters on a 23-column line
    const std::vector<ClipRect> rects = choiceRects("selnum %0, \"" + text + "\", \"あ\"\n");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, dev(21));
    EXPECT_EQ(rects[0].w, dev(23 * 26) + 1);
    EXPECT_EQ(rects[0].h, dev(2 * 28) + 1);
    EXPECT_EQ(rects[1].y, dev(16 + 2 * 28));  // the next choice goes under both lines
}
