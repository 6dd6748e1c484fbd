// Where the text of a choice goes: the layout arithmetic of select's choice
// lines and of cselbtn, in game pixels and half-cells, scaled to the device.
#include <gtest/gtest.h>

#include "input/choice_layout.h"

namespace {

// "はい" and friends in Shift_JIS, written out so the test needs no converter.
const std::string HAI = "\x82\xcd\x82\xa2";                 // 2 characters
const std::string AIU = "\x82\xa0\x82\xa2\x82\xa4";         // 3 characters

void expectRect(const ClipRect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
}

TEST(ChoiceLayout, ChoicesStackUnderEachOtherFromTheWritingPosition) {
    ChoiceFont font;  // the sentence font after a reset: top (21, 16), pitch 26 x 28
    // w = 4 half-cells x 26 / 2 + 1, h = 28, each widened by the one-pixel shadow.
    expectRect(layOutChoice(font, HAI, 1, 1), 21, 16, 53 + 1, 28 + 1);
    EXPECT_EQ(font.pos_x, 0);
    EXPECT_EQ(font.pos_y, 2);
    expectRect(layOutChoice(font, AIU, 1, 1), 21, 44, 79 + 1, 29);
    EXPECT_EQ(font.pos_y, 4);
}

TEST(ChoiceLayout, ChoiceKeepsTheColumnItStartedIn) {
    ChoiceFont font;
    font.pos_x = 6;
    font.pos_y = 4;
    expectRect(layOutChoice(font, HAI, 1, 1), 21 + 78, 16 + 56, 54, 29);
    EXPECT_EQ(font.pos_x, 6);
    EXPECT_EQ(font.pos_y, 6);
}

TEST(ChoiceLayout, RectangleIsScaledToTheDeviceBeforeTheShadow) {
    ChoiceFont font;
    // 21, 16, 53, 28 at 424/640: 13, 10, 35, 18.
    expectRect(layOutChoice(font, HAI, 424, 640), 13, 10, 36, 19);
    font.is_shadow = false;
    expectRect(layOutChoice(font, HAI, 424, 640), 13, 29, 35, 18);  // y 44
}

TEST(ChoiceLayout, BlanksArePassedOverAndOneByteCharactersTakeHalfACell) {
    ChoiceFont font;
    font.is_shadow = false;
    expectRect(layOutString(font, "A B", 1, 1), 21, 16, 2 * 26 / 2 + 1, 28);
    EXPECT_EQ(font.pos_x, 2);
}

TEST(ChoiceLayout, ChoiceLongerThanTheLineWrapsAndCoversWholeLines) {
    ChoiceFont font;
    font.is_shadow = false;
    std::string text;
    for (int i = 0; i < 30; i++) text += HAI.substr(0, 2);  // 30 characters on a 23-column line
    expectRect(layOutChoice(font, text, 1, 1), 21, 16, 23 * 26, 2 * 28);
    EXPECT_EQ(font.pos_y, 4);  // the next choice goes under both lines
}

TEST(ChoiceLayout, TextWithALineFeedStartsANewLine) {
    ChoiceFont font;
    font.is_shadow = false;
    layOutString(font, HAI + "\n" + HAI, 1, 1);
    EXPECT_EQ(font.pos_x, 4);
    EXPECT_EQ(font.pos_y, 2);
}

TEST(ChoiceLayout, ALeadByteAtTheEndCountsAsOneByte) {
    ChoiceFont font;
    font.is_shadow = false;
    layOutString(font, "\x82", 1, 1);
    EXPECT_EQ(font.pos_x, 1);
}

TEST(ChoiceLayout, ManyChoicesGoFarBelowTheScreenWithoutOverflow) {
    ChoiceFont font;
    ClipRect r;
    for (int i = 0; i < 10000; i++) r = layOutChoice(font, HAI, 424, 640);
    EXPECT_EQ(r.y, (16 + 9999 * 28) * 424 / 640);
    EXPECT_GT(r.h, 0);
}

TEST(CselbtnLayout, OneLineAsLongAsTheTextAtTheGivenCorner) {
    ChoiceFont sentence;
    sentence.pos_x = 10;
    sentence.pos_y = 8;
    ChoiceFont font = cselbtnFont(sentence, 100, 200, AIU.size());
    EXPECT_EQ(font.columns, 4);  // 6 bytes / 2 + 1
    EXPECT_EQ(font.lines, 1);
    EXPECT_EQ(font.pos_x, 0);
    EXPECT_EQ(font.pos_y, 0);
    EXPECT_EQ(font.pitch_x, sentence.pitch_x);
    expectRect(layOutString(font, AIU, 1, 1), 100, 200, 80, 29);
    EXPECT_FALSE(font.isLineFull(0));
}

}  // namespace
