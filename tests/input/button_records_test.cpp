// The button list and the looks of its entries, as pure units: list order,
// the hit test, what a hover change does to sprites and show states, what the
// composition draws, and where a btn region's picture comes from.
#include <gtest/gtest.h>

#include <memory>

#include "input/button_list.h"
#include "input/button_looks.h"

namespace {

// Puts one rectangle into both select_rect and image_rect, so a test states a button's place once.
// The caller holds the entry until list.add takes it over; sprite_no stays -1 for kinds that name
// no sprite.
std::unique_ptr<ButtonEntry> entry(int kind, int number, ClipRect rect, int sprite_no = -1) {
    auto e = std::make_unique<ButtonEntry>();
    e->kind = kind;
    e->number = number;
    e->select_rect = e->image_rect = rect;
    e->sprite_no = sprite_no;
    return e;
}

// A picture of cells side by side, cell k filled with colour k.
void makeCells(SpriteInfo& sp, int cell_w, int h, std::initializer_list<uint16_t> colours) {
    // The cell count comes from the colour list and sets the picture's width: two colours with
    // cell_w 20 make a picture 40 wide.
    sp.cell_count = int(colours.size());
    // A fatal gtest assertion can only stand in a function returning void, and it leaves this
    // helper alone: the calling test runs on after a failure here.
    ASSERT_TRUE(sp.allocateImage(cell_w * sp.cell_count, h));
    int k = 0;
    for (uint16_t c : colours) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < cell_w; x++) sp.image->row(y)[k * cell_w + x] = c;
        k++;
    }
    // Alpha is filled as one run of w x h bytes with no gap between rows, while the colours above
    // go through row(y). 255 makes each pixel opaque.
    std::fill(sp.alpha, sp.alpha + size_t(sp.image->w) * h, uint8_t(255));
}

TEST(ButtonList, NewestEntryComesFirstAndWinsWhereButtonsOverlap) {
    ButtonList list;
    list.add(entry(IMAGE_BUTTON, 1, {0, 0, 50, 50}));
    list.add(entry(IMAGE_BUTTON, 2, {25, 25, 50, 50}));
    list.add(entry(IMAGE_BUTTON, 3, {200, 200, 10, 10}));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0).number, 3);
    EXPECT_EQ(list.at(2).number, 1);
    // hitTest gives a position in the list, not a button number. The order after the three adds is
    // 3, 2, 1, so position 1 is button 2.
    EXPECT_EQ(list.hitTest(30, 30), 1);  // both 1 and 2 hold it: 2 was defined later
    EXPECT_EQ(list.hitTest(10, 10), 2);
    EXPECT_EQ(list.hitTest(205, 205), 0);
    EXPECT_EQ(list.hitTest(150, 150), -1);
}

TEST(ButtonList, HitRectangleHoldsItsLeftAndTopEdgesOnly) {
    ButtonList list;
    list.add(entry(IMAGE_BUTTON, 1, {10, 20, 30, 5}));
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {39, 24, true}, {40, 20, false}, {10, 25, false}, {9, 20, false}, {10, 19, false}};
    // The right and bottom edges are left plus width and top plus height, and lie outside: x runs
    // from 10 to 39 and y from 20 to 24, so (39, 24) hits while (40, 20) and (10, 25) miss.
    for (const Case& c : cases) EXPECT_EQ(list.hitTest(c.x, c.y) == 0, c.inside) << c.x << "," << c.y;
}

TEST(ButtonList, EmptyAndHugeRectanglesNeitherHitNorOverflow) {
    ButtonList list;
    list.add(entry(SPRITE_BUTTON, 1, {}));                               // a sprite without a picture
    list.add(entry(IMAGE_BUTTON, 2, {5, 5, -10, 20}));                   // negative width
    list.add(entry(IMAGE_BUTTON, 3, {2000000000, 0, 2000000000, 10}));   // right edge beyond int
    // The empty rectangle has its corner at (0, 0), so this point would hit if a zero size still
    // held its own corner.
    EXPECT_EQ(list.hitTest(0, 0), -1);
    // Aimed at the negative width: x 0 lies between 5 - 10 = -5 and 5, so reading the rectangle
    // leftwards would give a hit here.
    EXPECT_EQ(list.hitTest(0, 7), -1);
    // Left plus width would be 4000000000, above the int limit of 2147483647, so the test for x
    // must not form that sum in an int. The point is 100000000 to the right of the left edge, and
    // the entry added last is at position 0.
    EXPECT_EQ(list.hitTest(2100000000, 5), 0);
}

TEST(ButtonList, RemovingASpritesButtonsLeavesTheOthersAndTellsWhenTheHoveredOneWent) {
    ButtonList list;
    ButtonEntry& spr = list.add(entry(SPRITE_BUTTON, 1, {0, 0, 5, 5}, 7));
    list.add(entry(EXBTN_BUTTON, 2, {0, 0, 5, 5}, 7));
    list.add(entry(TEXT_BUTTON, 3, {0, 0, 5, 5}, 7));  // cselbtn: 7 is a choice index, not a sprite
    // Stands for the hovered button. The reference is kept across the removals below, because the
    // answer of removeSpriteButtons depends on whether this very entry was among those removed.
    ButtonEntry& other = list.add(entry(SPRITE_BUTTON, 4, {0, 0, 5, 5}, 8));
    // Sprite 7 takes buttons 1 and 2 with it, both SPRITE_BUTTON and EXBTN_BUTTON kinds. The
    // hovered entry belongs to sprite 8, hence false.
    EXPECT_FALSE(list.removeSpriteButtons(7, &other));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).number, 4);
    EXPECT_EQ(list.at(1).number, 3);
    // The entry behind spr is gone, so only its address is passed, as a key to search for; nothing
    // may be read through it.
    EXPECT_EQ(list.indexOf(&spr), -1);
    // True tells the caller that its hovered pointer now names a removed entry and has to be
    // dropped.
    EXPECT_TRUE(list.removeSpriteButtons(8, &other));
    EXPECT_EQ(list.count(), 1);
}

struct LookFixture : testing::Test {
    SpriteInfo sprites[4];
    UpdateRegion dirty;
    // Bundles pointers to the fixture's own sprites and region, so what a look function changes
    // can be read back from the members. The rectangle is the screen that marked areas are clipped
    // to.
    LookTarget target() { return LookTarget{sprites, 4, &dirty, ClipRect{0, 0, 424, 318}}; }
};

TEST_F(LookFixture, SpriteButtonsSwitchTheirSpriteBetweenCellsAndShowIt) {
    // Cell 0 is the normal look and cell 1 the hovered one.
    makeCells(sprites[2], 20, 10, {0x1111, 0x2222});
    sprites[2].rect.x = 30;
    sprites[2].rect.y = 40;
    auto e = entry(SPRITE_BUTTON, 1, toClip(sprites[2].rect), 2);
    showHoveredLook(*e, target());
    EXPECT_EQ(sprites[2].cell, 1);
    EXPECT_TRUE(sprites[2].shown);
    EXPECT_EQ(dirty.bounds.x, 30);
    // One cell is 20 wide although the whole picture is 40: the marked area follows the visible
    // cell.
    EXPECT_EQ(dirty.bounds.w, 20);
    // Hidden again by hand, so that the check below proves the normal look shows the sprite itself
    // rather than finding it shown.
    sprites[2].shown = false;
    showNormalLook(*e, target());
    EXPECT_EQ(sprites[2].cell, 0);
    EXPECT_TRUE(sprites[2].shown);
    EXPECT_EQ(e->show, SHOW_NOTHING);  // the sprite layer draws it, not the button layer
}

TEST_F(LookFixture, SpriteMovedSinceItsButtonWasMadeIsRedrawnWhereItIsNow) {
    makeCells(sprites[1], 10, 10, {1, 2});
    auto e = entry(SPRITE_BUTTON, 1, toClip(sprites[1].rect), 1);
    // The entry keeps the rectangle copied at its making, x 0 to 10, while the sprite is now at
    // 200 to 210. Both have to be redrawn, so the bounds run from 0 to 210.
    sprites[1].rect.x = 200;
    showHoveredLook(*e, target());
    EXPECT_EQ(dirty.bounds.x, 0);
    EXPECT_EQ(dirty.bounds.w, 210);
}

TEST_F(LookFixture, ImageArrowAndTextButtonsChangeWhatTheButtonLayerShows) {
    auto image = entry(IMAGE_BUTTON, 1, {0, 0, 10, 10});
    auto arrow = entry(ARROW_BUTTON, 2, {0, 0, 10, 10});
    makeCells(arrow->off_picture, 10, 10, {5});
    // An arrow without an off picture has nothing to show once the pointer leaves, which sets it
    // apart from the arrow above.
    auto bare_arrow = entry(ARROW_BUTTON, 3, {0, 0, 10, 10});
    auto text = entry(TEXT_BUTTON, 4, {0, 0, 10, 10});
    makeCells(text->picture, 10, 10, {7, 8});
    for (ButtonEntry* e : {image.get(), arrow.get(), bare_arrow.get(), text.get()}) showHoveredLook(*e, target());
    EXPECT_EQ(image->show, SHOW_PICTURE);
    EXPECT_EQ(arrow->show, SHOW_PICTURE);
    // A text button shows its hover by the cell of its picture, not by its show state: that is
    // SHOW_PICTURE in the normal look too.
    EXPECT_EQ(text->picture.cell, 1);
    for (ButtonEntry* e : {image.get(), arrow.get(), bare_arrow.get(), text.get()}) showNormalLook(*e, target());
    EXPECT_EQ(image->show, SHOW_NOTHING);
    EXPECT_EQ(arrow->show, SHOW_OFF_PICTURE);
    EXPECT_EQ(bare_arrow->show, SHOW_NOTHING);
    EXPECT_EQ(text->show, SHOW_PICTURE);
    EXPECT_EQ(text->picture.cell, 0);
}

TEST_F(LookFixture, ButtonWaitShowsTextAndArrowLooksAndMarksOnlyWhatChanged) {
    ButtonList list;
    ButtonEntry& text = list.add(entry(TEXT_BUTTON, 1, {0, 0, 10, 10}));
    ButtonEntry& arrow = list.add(entry(ARROW_BUTTON, 2, {100, 0, 10, 10}));
    makeCells(arrow.off_picture, 10, 10, {5});
    ButtonEntry& image = list.add(entry(IMAGE_BUTTON, 3, {200, 0, 10, 10}));
    image.show = SHOW_PICTURE;
    text.show = SHOW_PICTURE;  // unchanged: not marked
    showWaitLooks(list, target());
    EXPECT_EQ(text.show, SHOW_PICTURE);
    EXPECT_EQ(arrow.show, SHOW_OFF_PICTURE);
    EXPECT_EQ(image.show, SHOW_NOTHING);
    // The arrow went from nothing to its off picture and the image button from its picture to
    // nothing. Had the text button at x 0 been marked as well, the bounds would start at 0 instead
    // of 100.
    EXPECT_EQ(dirty.count, 2);
    EXPECT_EQ(dirty.bounds.x, 100);
}

TEST(ButtonLooks, ButtonLayerDrawsThePictureTheShowStateNames) {
    OwnedSurface16 screen;
    ASSERT_TRUE(screen.create(40, 10));
    // The pitch is used as a count of 16-bit pixels, not bytes, so pitch x 10 covers all ten rows
    // with any padding.
    std::fill(screen.pixels, screen.pixels + screen.pitch * 10, uint16_t(0));
    ButtonList list;
    ButtonEntry& a = list.add(entry(ARROW_BUTTON, 1, {0, 0, 10, 10}));
    makeCells(a.picture, 10, 10, {0xAAAA});
    makeCells(a.off_picture, 10, 10, {0xBBBB});
    ButtonEntry& t = list.add(entry(TEXT_BUTTON, 2, {20, 0, 10, 10}));
    makeCells(t.picture, 10, 10, {0x0C0C, 0x0D0D});
    // The picture has a rectangle of its own that entry() does not set, so it is moved to the
    // button's place by hand.
    t.picture.rect.x = 20;
    t.picture.selectCell(1);
    a.show = SHOW_OFF_PICTURE;
    t.show = SHOW_PICTURE;
    drawButtonLooks(list, screen, screen.area());
    EXPECT_EQ(screen.row(5)[5], 0xBBBB);
    EXPECT_EQ(screen.row(5)[25], 0x0D0D);
    a.show = SHOW_NOTHING;
    // Wiped so that pixels from the first drawing cannot pass for the second one's.
    std::fill(screen.pixels, screen.pixels + screen.pitch * 10, uint16_t(0));
    drawButtonLooks(list, screen, ClipRect{0, 0, 22, 10});  // the clip limits the drawing
    EXPECT_EQ(screen.row(5)[5], 0);
    // The clip covers columns 0 to 21 and the picture starts at 20, so just columns 20 and 21 are
    // drawn; 22 stays black.
    EXPECT_EQ(screen.row(5)[21], 0x0D0D);
    EXPECT_EQ(screen.row(5)[22], 0);
}

TEST(ImageButtonRegion, IsClippedToThePictureAndTheScreenMovingWhatIsLeft) {
    const ClipRect screen{0, 0, 424, 318};
    struct Case {
        const char* name;
        ClipRect region;
        IntPoint src;
        bool has_picture;
        ClipRect source;
        IntPoint dest;
    } cases[] = {
        {"inside", {10, 20, 30, 10}, {5, 5}, true, {5, 5, 30, 10}, {10, 20}},
        {"past the right and bottom edges", {10, 20, 30, 10}, {80, 45}, true, {80, 45, 20, 5}, {10, 20}},
        {"left of and above the picture", {10, 20, 30, 10}, {-5, -2}, true, {0, 0, 25, 8}, {15, 22}},
        {"wholly outside the picture", {10, 20, 30, 10}, {100, 0}, false, {}, {}},
        {"partly off the screen", {-10, 310, 30, 10}, {0, 0}, true, {10, 0, 20, 8}, {0, 310}},
        {"wholly off the screen", {1000, 20, 30, 10}, {0, 0}, false, {}, {}},
        {"no size", {10, 20, 0, 10}, {0, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // The picture is 100 x 50. What is cut on the left or top moves the destination by as
        // much: a source at (-5, -2) loses 5 columns and 2 rows, leaving 25 x 8 drawn at (15, 22)
        // instead of (10, 20). A region at x -10, y 310 loses 10 columns to the screen's left edge
        // and 2 rows at the bottom, since 318 - 310 = 8.
        ImageButtonPlan plan = planImageButton(c.region, c.src, 100, 50, screen);
        EXPECT_EQ(plan.has_picture, c.has_picture) << c.name;
        // Without a picture the rectangles carry no meaning; a disagreement about has_picture has
        // been reported by the line above.
        if (!plan.has_picture || !c.has_picture) continue;
        EXPECT_EQ(plan.source.x, c.source.x) << c.name;
        EXPECT_EQ(plan.source.y, c.source.y) << c.name;
        EXPECT_EQ(plan.source.w, c.source.w) << c.name;
        EXPECT_EQ(plan.source.h, c.source.h) << c.name;
        EXPECT_EQ(plan.dest.x, c.dest.x) << c.name;
        EXPECT_EQ(plan.dest.y, c.dest.y) << c.name;
    }
}

TEST(ButtonLooks, MarkedRectanglesAreClippedToTheScreen) {
    UpdateRegion region;
    const ClipRect screen{0, 0, 424, 318};
    markClipped(region, ClipRect{400, 300, 100000, 100000}, screen);
    markClipped(region, ClipRect{-50000, 0, 10, 10}, screen);  // wholly off the screen
    // The second rectangle ends at x -49990, so nothing of it is left after clipping and it must
    // not be counted. The first keeps 424 - 400 = 24 by 318 - 300 = 18.
    EXPECT_EQ(region.count, 1);
    EXPECT_EQ(region.bounds.x, 400);
    EXPECT_EQ(region.bounds.w, 24);
    EXPECT_EQ(region.bounds.h, 18);
}

}  // namespace
