/*
 * Pins down the sprite record: its defaults, what a reset clears, how records share a picture, how
 * cells advance, and the fixed-point transform behind zooming and turning. A picture is allocated
 * for a cell count set beforehand, then filled or copied into. For a transformed sprite,
 * computeTransform turns zoom and angle into the record's matrix; deriveTransform, or the cache in
 * front of it, then works out corners, bounds and inverse from matrix, zoom and rect as they stand
 * at that moment.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "graphics/blend.h"
#include "graphics/sprite_info.h"
#include "graphics/sprite_transform.h"

namespace {

TEST(SpriteRecord, ConstructionGivesDocumentedDefaults) {
    SpriteInfo sp;
    EXPECT_EQ(sp.picture, nullptr);
    EXPECT_FALSE(sp.transformed);
    EXPECT_EQ(sp.transparency, TOP_LEFT);
    EXPECT_EQ(sp.opacity, 256);
    EXPECT_FALSE(sp.shown);
    EXPECT_TRUE(sp.absolute);
    EXPECT_EQ(sp.glyph_width, -1);
    EXPECT_EQ(sp.glyph_height, -1);
    EXPECT_EQ(sp.glyph_advance, -1);
    // Matrix entries are in units of 1/1024, so the default is the identity.
    EXPECT_EQ(sp.matrix[0][0], 1024);
    EXPECT_EQ(sp.matrix[0][1], 0);
    EXPECT_EQ(sp.matrix[1][0], 0);
    EXPECT_EQ(sp.matrix[1][1], 1024);
    EXPECT_EQ(sp.cell_step, 1);
    EXPECT_EQ(sp.cell_count, 0);
    EXPECT_TRUE(sp.one_line);
    EXPECT_TRUE(sp.fit_to_text);
    EXPECT_FALSE(sp.draws_ruby);
    EXPECT_FALSE(sp.tag.has_value());
    EXPECT_EQ(sp.image, nullptr);
}

TEST(SpriteRecord, ResetKeepsSizeButClearsTheRest) {
    SpriteInfo sp;
    sp.setTag(":a;x.png");
    sp.cell_count = 2;
    // allocateImage below overwrites the 30 and 40, so the size that the reset keeps is 4 / 2 = 2
    // by 4.
    sp.rect = {10, 20, 30, 40};
    sp.opacity = 12;
    sp.shown = true;
    sp.absolute = false;
    sp.zoom_x = sp.zoom_y = sp.angle = 5;
    sp.blend_kind = 3;
    sp.fill_color = {1, 2, 3};
    sp.allocateImage(4, 4);
    sp.resetSprite();
    EXPECT_EQ(sp.image, nullptr);
    EXPECT_EQ(sp.alpha, nullptr);
    EXPECT_FALSE(sp.tag.has_value());
    EXPECT_EQ(sp.rect.x, 0);
    EXPECT_EQ(sp.rect.y, 0);
    EXPECT_EQ(sp.rect.w, 2);  // from allocateImage(4, 4) with two cells
    EXPECT_EQ(sp.rect.h, 4);
    EXPECT_EQ(sp.opacity, 256);
    EXPECT_FALSE(sp.shown);
    EXPECT_TRUE(sp.absolute);
    EXPECT_EQ(sp.zoom_x, 0);
    EXPECT_EQ(sp.angle, 0);
    EXPECT_EQ(sp.blend_kind, 0);
    EXPECT_EQ(sp.fill_color, (Rgb{0, 0, 0}));
    EXPECT_EQ(sp.cell_count, 0);
}

TEST(SpriteRecord, ACopySharesThePictureAndOutlivesNothingOfTheSource) {
    SpriteInfo source;
    source.cell_count = 1;
    source.allocateImage(3, 2);
    source.fillImage(255, 255, 255, 200);
    source.setTag("pic.bmp");
    {
        // Copying shares image and alpha by pointer but gives the copy its own rect and cell. The
        // end of this scope must release only the copy's share, or the source's pixels checked
        // below would be gone.
        SpriteInfo copy = source;
        EXPECT_EQ(copy.image, source.image);
        EXPECT_EQ(copy.alpha, source.alpha);
        EXPECT_EQ(copy.tag, source.tag);
        copy.rect.x = 99;
        copy.selectCell(0);
    }
    ASSERT_NE(source.image, nullptr);
    EXPECT_EQ(source.image->row(1)[2], 0xFFFF);
    EXPECT_EQ(source.alpha[5], 200);
    EXPECT_EQ(source.rect.x, 0);

    // The source let go first: the copy still shows the picture.
    SpriteInfo kept = source;
    source.resetSprite();
    ASSERT_NE(kept.image, nullptr);
    EXPECT_EQ(kept.alpha[5], 200);
}

TEST(SpriteRecord, AllocatingOnASharedPictureLeavesTheOtherRecordsPicture) {
    SpriteInfo source;
    source.cell_count = 1;
    source.allocateImage(3, 2);
    source.fillImage(255, 255, 255, 200);
    SpriteInfo copy = source;
    // The size is unchanged, which for a sole owner would mean using the same surface again. Here
    // another record still shows it, so the new pixels must go elsewhere.
    copy.allocateImage(3, 2);
    copy.fillImage(0, 0, 0, 10);
    EXPECT_NE(copy.image, source.image);
    EXPECT_EQ(source.alpha[0], 200);
    EXPECT_EQ(copy.alpha[0], 10);
}

TEST(SpriteRecord, AllocateImageRoundsRowsToFourBytesAndSizesOneCell) {
    SpriteInfo sp;
    sp.cell_count = 3;
    ASSERT_TRUE(sp.allocateImage(7, 5));
    EXPECT_EQ(sp.image->w, 7);
    // Pitch counts 16-bit pixels: 7 take 14 bytes, rounded up to 16, which is 8 pixels. A cell is
    // 7 / 3 = 2 wide, the remainder dropped.
    EXPECT_EQ(sp.image->pitch, 8);
    EXPECT_EQ(sp.rect.w, 2);
    EXPECT_EQ(sp.rect.h, 5);
    OwnedSurface16* kept = sp.image;
    sp.absolute = false;
    // With the same size and no other holder the surface is kept, yet the call still sets
    // absolute.
    sp.allocateImage(7, 5);
    EXPECT_EQ(sp.image, kept);
    EXPECT_TRUE(sp.absolute);
    sp.allocateImage(8, 5);
    EXPECT_EQ(sp.image->pitch, 8);
}

TEST(SpriteRecord, AllocateImageWithoutCellsSizesTheWholePicture) {
    // A text sprite without colours has a cell count of 0.
    SpriteInfo sp;
    sp.cell_count = 0;
    ASSERT_TRUE(sp.allocateImage(9, 3));
    EXPECT_EQ(sp.rect.w, 9);
}

TEST(SpriteRecord, FillImageTruncatesToRgb565) {
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.allocateImage(3, 1);
    // 0x0F >> 3 = 1, 0x07 >> 2 = 1 and 0xFF >> 3 = 31; rounding would have made 2 of the first
    // two.
    sp.fillImage(0x0F, 0x07, 0xFF, 9);
    EXPECT_EQ(sp.image->row(0)[0], (1 << 11) | (1 << 5) | 31);
    EXPECT_EQ(sp.alpha[2], 9);
}

TEST(SpriteRecord, SelectCellClampsToTheCells) {
    SpriteInfo sp;
    sp.cell_count = 3;
    sp.selectCell(5);
    EXPECT_EQ(sp.cell, 2);
    sp.selectCell(-4);
    EXPECT_EQ(sp.cell, 0);
    sp.selectCell(1);
    EXPECT_EQ(sp.cell, 1);
}

TEST(SpriteRecord, AdvanceCellFollowsEachRepeatMode) {
    struct Case {
        int mode;
        const char* cells;  // cells shown after each step
    } cases[] = {
        {REPEAT_WRAP, "120120"},
        {REPEAT_STOP, "122222"},
        {REPEAT_BOUNCE, "121012"},
        {7, "121012"},  // unknown modes go back and forth
        {REPEAT_NONE, "000000"},
    };
    // The strings leave out the starting cell 0. Wrapping goes from 2 to 0, bouncing turns at both
    // ends without showing an end cell twice, and stopping stays on 2.
    for (const Case& c : cases) {
        SpriteInfo sp;
        sp.cell_count = 3;
        sp.cell_durations = {10, 20, 30};
        sp.repeat_mode = c.mode;
        std::string shown;
        for (int i = 0; i < 6; i++) {
            sp.advanceCell();
            shown += char('0' + sp.cell);
        }
        EXPECT_EQ(shown, c.cells) << "mode " << c.mode;
    }
}

TEST(SpriteRecord, StoppedAnimationReportsNoChangeButReloadsItsTime) {
    SpriteInfo sp;
    sp.cell_count = 2;
    sp.cell_durations = {500, 100};
    sp.repeat_mode = REPEAT_STOP;
    // advanceCell tells whether the shown cell changed, and loads time_left with the duration of
    // the cell it ends on, here 100 for cell 1.
    EXPECT_TRUE(sp.advanceCell());
    EXPECT_EQ(sp.time_left, 100);
    sp.time_left = 0;
    EXPECT_FALSE(sp.advanceCell());
    EXPECT_EQ(sp.cell, 1);
    EXPECT_EQ(sp.time_left, 100);
}

TEST(SpriteRecord, SingleCellNeverAdvances) {
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.cell_durations = {5};
    EXPECT_FALSE(sp.advanceCell());
    EXPECT_EQ(sp.cell, 0);
}

TEST(SpriteRecord, ComputeTransformOfAPlainZoom) {
    SpriteInfo sp;
    sp.rect = {100, 50, 40, 20};
    sp.zoom_x = 200;
    sp.zoom_y = 100;
    sp.angle = 0;
    sp.computeTransform();
    // 1024 x 200 / 100 = 2048. The rect's x and y are the centre here, so half the width, 20,
    // doubles to 40 and the corners run from 60 to 140.
    EXPECT_EQ(sp.matrix[0][0], 2048);
    EXPECT_EQ(sp.matrix[0][1], 0);
    EXPECT_EQ(sp.matrix[1][1], 1024);
    const SpriteTransform t = deriveTransform(sp);
    // Corners: top-left, bottom-left, bottom-right, top-right around the centre.
    EXPECT_EQ(t.corners[0].x, 60);
    EXPECT_EQ(t.corners[0].y, 40);
    EXPECT_EQ(t.corners[1].y, 60);
    EXPECT_EQ(t.corners[2].x, 140);
    EXPECT_EQ(t.corners[3].y, 40);
    EXPECT_EQ(t.bounds.x, 60);
    EXPECT_EQ(t.bounds.y, 40);
    // Bounds count both edge pixels: 140 - 60 + 1 = 81 across and 60 - 40 + 1 = 21 down.
    EXPECT_EQ(t.bounds.w, 81);
    EXPECT_EQ(t.bounds.h, 21);
    // inverse = [m11, -m01; -m10, m00] x 10000 / (zoom_x x zoom_y)
    EXPECT_EQ(t.inverse[0][0], 1024 * 10000 / 20000);
    EXPECT_EQ(t.inverse[1][1], 2048 * 10000 / 20000);
    EXPECT_TRUE(t.drawable);
}

TEST(SpriteRecord, ComputeTransformRotatesWithTruncatedSineAndCosine) {
    SpriteInfo sp;
    sp.rect = {0, 0, 10, 10};
    sp.zoom_x = sp.zoom_y = 100;
    sp.angle = 30;
    sp.computeTransform();
    // theta = -30 degrees: cos 886.8 -> 886, sin -512.0 (-511.99..) -> -511
    int c = int(std::cos(-30 * M_PI / 180) * 1024), s = int(std::sin(-30 * M_PI / 180) * 1024);
    EXPECT_EQ(sp.matrix[0][0], c);
    EXPECT_EQ(sp.matrix[0][1], -s);
    EXPECT_EQ(sp.matrix[1][0], s);
    EXPECT_EQ(sp.matrix[1][1], c);
    // Corner 0 = (-5, -5) mapped, truncated toward zero.
    const SpriteTransform t = deriveTransform(sp);
    // With c 886 and s -511 this is (-4430 - 2555) / 1024 = -6.8, cut to -6, and y is (2555 -
    // 4430) / 1024 = -1.8, cut to -1. Rounding down would give -7 and -2.
    EXPECT_EQ(t.corners[0].x, (c * -5 + -s * -5) / 1024);
    EXPECT_EQ(t.corners[0].y, (s * -5 + c * -5) / 1024);
}

// Without a zoom there is no inverse: the sprite is not drawn at all.
TEST(SpriteRecord, ZeroZoomDrawsNothing) {
    // One zoom is 0 and the other 100, then the reverse; either way their product, by which the
    // inverse is divided, is 0.
    for (int zoom_x : {0, 100}) {
        SpriteInfo sp;
        sp.cell_count = 1;
        ASSERT_TRUE(sp.allocateImage(10, 10));
        sp.fillImage(255, 255, 255, 255);
        sp.rect.x = sp.rect.y = 10;
        sp.zoom_x = zoom_x;
        sp.zoom_y = 100 - zoom_x;
        sp.computeTransform();
        EXPECT_FALSE(deriveTransform(sp).drawable);
        OwnedSurface16 surface;
        ASSERT_TRUE(surface.create(20, 20));
        // The sprite is opaque white, so any pixel drawn by mistake would replace this colour.
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++) surface.row(y)[x] = 0x1234;
        blendTransformed(sp, surface, 10, 10, surface.area(), 256);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++) ASSERT_EQ(surface.row(y)[x], 0x1234) << x << "," << y;
    }
}

// The cache hands out what the record's fields give now: after each change
// of a field a transform comes from, the same as deriving it afresh.
TEST(TransformCache, FollowsEveryFieldATransformComesFrom) {
    TransformCache cache(4);
    SpriteInfo sp;
    sp.rect = {100, 80, 40, 20};
    sp.zoom_x = sp.zoom_y = 100;
    sp.angle = 30;
    sp.computeTransform();
    // Asks the cache under number 2, derives the same record afresh and compares the two. Nothing
    // tells the cache about changes made between calls, so it has to notice them from the record.
    auto same = [&](const char* what) {
        const SpriteTransform& c = cache.of(2, sp);
        const SpriteTransform d = deriveTransform(sp);
        EXPECT_EQ(std::memcmp(c.inverse, d.inverse, sizeof d.inverse), 0) << what;
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(c.corners[k].x, d.corners[k].x) << what << " corner " << k;
            EXPECT_EQ(c.corners[k].y, d.corners[k].y) << what << " corner " << k;
        }
        EXPECT_EQ(c.bounds.x, d.bounds.x) << what;
        EXPECT_EQ(c.bounds.y, d.bounds.y) << what;
        EXPECT_EQ(c.bounds.w, d.bounds.w) << what;
        EXPECT_EQ(c.bounds.h, d.bounds.h) << what;
        EXPECT_EQ(c.drawable, d.drawable) << what;
    };
    same("first use");
    sp.rect.x = 7;
    same("moved across");
    sp.rect.y = -3;
    same("moved down");
    sp.rect.w = 64;
    same("wider cell");
    sp.rect.h = 9;
    same("lower cell");
    sp.zoom_x = 250;
    // Zoom and angle reach the matrix only through this call, whereas the rect changes above took
    // effect without it.
    sp.computeTransform();
    same("zoomed across");
    sp.zoom_y = 0;
    sp.computeTransform();
    same("zoomed to nothing");
    sp.zoom_y = 50;
    sp.angle = 200;
    sp.computeTransform();
    same("turned");
    // Zoom, angle and rect stay as they were, so the cache has to notice a change in the matrix
    // alone.
    sp.matrix[0][1] = 99;  // a matrix given outright
    same("matrix given");
    // Another record under another number does not disturb this one.
    SpriteInfo other;
    other.rect = {1, 1, 2, 2};
    other.zoom_x = other.zoom_y = 100;
    other.computeTransform();
    cache.of(3, other);
    same("after another record");
}

TEST(SpriteRecord, ComputeTransformWithHugeZoomStaysDefined) {
    SpriteInfo sp;
    sp.rect = {200, 100, 4000, 4000};
    // INT_MAX x 1024 / 100 is about 22 billion, far beyond an int. Only the sign of the bounds is
    // checked, as a size that had wrapped round could come out negative.
    sp.zoom_x = INT_MAX;
    sp.zoom_y = INT_MAX;
    sp.angle = INT_MAX;
    sp.computeTransform();  // UBSan reports any overflow
    const SpriteTransform t = deriveTransform(sp);
    EXPECT_GT(t.bounds.w, 0);
    EXPECT_GT(t.bounds.h, 0);
}

TEST(SpriteRecord, CopyIntoClipsToBothAndMarksOpaque) {
    uint16_t pixels[4 * 3];
    for (int i = 0; i < 12; i++) pixels[i] = uint16_t(i + 1);
    Surface16 surface{pixels, 4, 3, 4};
    SpriteInfo sp;
    sp.cell_count = 1;
    sp.allocateImage(3, 3);
    sp.fillImage(0, 0, 0, 0);
    // Clipped to the 4 x 3 surface this leaves columns 2 and 3 of rows 1 and 2. Pixel (2, 1) is
    // entry 1 x 4 + 2 = 6, which holds 7.
    ClipRect source{2, 1, 5, 5};  // reaches past the surface
    IntPoint dest{1, 0};
    sp.copyInto(surface, &source, &dest);
    // Surface pixels (2,1),(3,1),(2,2),(3,2) = 7, 8, 11, 12 land at (1,0): only
    // columns 1 and 2 of the image exist.
    EXPECT_EQ(sp.image->row(0)[1], 7);
    EXPECT_EQ(sp.image->row(0)[2], 8);
    EXPECT_EQ(sp.image->row(1)[1], 11);
    EXPECT_EQ(sp.image->row(0)[0], 0);
    EXPECT_EQ(sp.alpha[1], 255);
    EXPECT_EQ(sp.alpha[0], 0);
    // Alpha has no row padding, so its rows step by the width of 3, while the image's rows step by
    // a pitch of 4.
    EXPECT_EQ(sp.alpha[2 * 3 + 1], 0);  // row 2 was not covered

    SpriteInfo whole;
    whole.cell_count = 1;
    whole.allocateImage(4, 3);
    // Null for source and destination takes the whole surface to the image's top left.
    whole.copyInto(surface, nullptr, nullptr);
    EXPECT_EQ(whole.image->row(2)[3], 12);

    SpriteInfo empty;
    empty.copyInto(surface, nullptr, nullptr);  // no image: nothing
    EXPECT_EQ(empty.image, nullptr);
}

}  // namespace
