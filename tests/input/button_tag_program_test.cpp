// Tag programs of exbtn, exbtn_d and spstr, parsed and run on plain sprites.
#include <gtest/gtest.h>

#include "input/button_tag_program.h"

namespace {

struct TagFixture : testing::Test {
    static constexpr int COUNT = 20;
    SpriteInfo sprites[COUNT];
    UpdateRegion dirty;

    TagFixture() {
        // Sprite n: three cells of 10 x 10 at (n x 20, 0), so no two rectangles merge.
        for (int n = 0; n < COUNT; n++) {
            sprites[n].cell_count = 3;
            // The gap of 10 between neighbours keeps each marked rectangle separate, so
            // dirty.count equals the number of marks made.
            sprites[n].rect = Rect16{int16_t(n * 20), 0, 10, 10};
        }
    }
    // Parses and runs in one go and hands back the sounds the program asked for. Positions are
    // scaled by num / den; the default 1 / 1 leaves them as written.
    std::vector<TagSound> run(const std::string& tag, int num = 1, int den = 1) {
        return runTagProgram(parseTagProgram(tag), TagProgramTarget{sprites, COUNT, num, den, &dirty});
    }
};

TEST_F(TagFixture, HidesARangeShowsACellAndPlaysASound) {
    sprites[10].shown = true;
    sprites[12].shown = true;  // 11 is hidden already: nothing to redraw for it
    // Three steps without separators: hide 10 to 12, show 13 with cell 2, and sound ok.wav on
    // channel 1.
    std::vector<TagSound> sounds = run("c10-12p13,2s1,(ok.wav)");
    EXPECT_FALSE(sprites[10].shown);
    EXPECT_FALSE(sprites[11].shown);
    EXPECT_FALSE(sprites[12].shown);
    EXPECT_TRUE(sprites[13].shown);
    EXPECT_EQ(sprites[13].cell, 2);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].channel, 1);
    EXPECT_EQ(sounds[0].file, "ok.wav");
    EXPECT_EQ(dirty.count, 3);  // 10, 12 and 13
    EXPECT_EQ(dirty.bounds.x, 200);
    // Sprite 10 starts at 200 and sprite 13 ends at 13 x 20 + 10 = 270.
    EXPECT_EQ(dirty.bounds.w, 70);
}

TEST_F(TagFixture, LettersAreCaseInsensitiveAndOtherCharactersArePassedOver) {
    run("  P3 , x C4 ; p5,1");
    EXPECT_TRUE(sprites[3].shown);
    // A show step without a cell number means cell 0.
    EXPECT_EQ(sprites[3].cell, 0);
    EXPECT_TRUE(sprites[5].shown);
    EXPECT_EQ(sprites[5].cell, 1);
}

TEST_F(TagFixture, ShowingWhatIsAlreadyShownMarksNothing) {
    sprites[2].shown = true;
    sprites[2].cell = 1;
    // Sprite 2 already shows cell 1 and sprite 3 is already hidden, so neither step changes the
    // screen.
    run("p2,1c3");
    EXPECT_EQ(dirty.count, 0);
    run("p2,9");  // the cell is held to the last one, 2: a change
    EXPECT_EQ(sprites[2].cell, 2);
    EXPECT_EQ(dirty.count, 1);
}

TEST_F(TagFixture, MoveSetsTheScaledPositionShowsAndMarksBothRectangles) {
    sprites[4].rect.x = 80;
    run("m4,100,20", 424, 640);
    EXPECT_EQ(sprites[4].rect.x, 66);  // 100 x 424 / 640
    EXPECT_EQ(sprites[4].rect.y, 13);
    EXPECT_TRUE(sprites[4].shown);
    EXPECT_EQ(dirty.count, 2);
    EXPECT_EQ(dirty.bounds.x, 66);
    // The old place spans 80 to 90 and the new one 66 to 76, so together they span 66 to 90.
    EXPECT_EQ(dirty.bounds.w, 24);
    run("m4,30");  // x alone
    EXPECT_EQ(sprites[4].rect.x, 30);
    EXPECT_EQ(sprites[4].rect.y, 13);
    run("m4,-3,0", 424, 640);
    // -3 x 424 / 640 is about -1.99; rounding down would give -2.
    EXPECT_EQ(sprites[4].rect.x, -1);  // toward zero
}

TEST_F(TagFixture, CutOffStepsAndReversedRangesDoNothing) {
    for (int n = 0; n < COUNT; n++) sprites[n].shown = true;
    for (const char* tag : {"c", "c12-10", "p", "m5", "m", "s1,(ok.wav", "s,(a)", "s1(a.wav)", "-", ""}) {
        EXPECT_TRUE(run(tag).empty()) << tag;
    }
    for (int n = 0; n < COUNT; n++) EXPECT_TRUE(sprites[n].shown) << n;
    // The step "m5" has no x, so sprite 5 must stay at 5 x 20 = 100.
    EXPECT_EQ(sprites[5].rect.x, 100);
}

TEST_F(TagFixture, NumbersBeyondTheSpritesAndChannelsAreHeldOrPassedOver) {
    sprites[19].shown = true;
    // Sprite numbers past the end are passed over: the huge one, -1, and 20, one past the last.
    // The end of a hide range is held to the last sprite instead, so 19 is hidden, and channel 99
    // is held to 49.
    std::vector<TagSound> sounds = run("p99999999999999p-1m20,5,5c19-999999999999s99,(x.ogg)");
    EXPECT_FALSE(sprites[19].shown);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].channel, 49);
}

// The 5 after the two-byte character is then a stray digit. The second literal is split before "c"
// because C++ would take that letter as one more hex digit of the escape.
TEST_F(TagFixture, TwoByteCharactersAreNeverReadAsLetters) {
    // 0x83 0x70 is one character; its second byte is 'p'.
    run("\x83p5\x83" "c");
    EXPECT_FALSE(sprites[5].shown);
}

TEST(TagProgram, ParsesIntoSteps) {
    std::vector<TagStep> steps = parseTagProgram("c1p2,3s4,(a b.wav)m5,-6,7");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, TagStep::HIDE);
    // A single number is stored as a range whose last sprite is the first one.
    EXPECT_EQ(steps[0].last, 1);
    EXPECT_EQ(steps[1].kind, TagStep::SHOW);
    EXPECT_EQ(steps[1].cell, 3);
    EXPECT_EQ(steps[2].kind, TagStep::PLAY);
    EXPECT_EQ(steps[2].file, "a b.wav");
    EXPECT_EQ(steps[3].kind, TagStep::MOVE);
    EXPECT_EQ(steps[3].x, -6);
    // has_y tells a move with both coordinates from one with x alone, which keeps the old y.
    EXPECT_TRUE(steps[3].has_y);
}

}  // namespace
