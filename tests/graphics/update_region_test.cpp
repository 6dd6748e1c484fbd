#include <gtest/gtest.h>

#include "graphics/update_region.h"

namespace {

TEST(UpdateRegion, RectanglesLeftOfTheScreenAreCutOrDropped) {
    UpdateRegion r;
    r.addRect(-10, 5, 9, 5);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.covered_area, 0);
    r.addRect(-10, 5, 11, 5);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.rects[0].x, 0);
    EXPECT_EQ(r.rects[0].y, 5);
    EXPECT_EQ(r.rects[0].w, 1);
    EXPECT_EQ(r.rects[0].h, 5);
    r.addRect(3, -4, 2, 3);  // h < -y: above the screen
    r.addRect(3, 3, 0, 9);
    EXPECT_EQ(r.count, 1);
}

TEST(UpdateRegion, OverlappingRectanglesMergeWhenTheUnionIsSmaller) {
    UpdateRegion r;
    r.addRect(0, 0, 100, 100);
    r.addRect(50, 0, 100, 100);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.rects[0].w, 150);
    EXPECT_EQ(r.rects[0].h, 100);
    EXPECT_EQ(r.covered_area, 15000);
    EXPECT_EQ(r.bounds.w, 150);

    UpdateRegion apart;
    apart.addRect(0, 0, 10, 10);
    apart.addRect(300, 200, 10, 10);
    EXPECT_EQ(apart.count, 2);
    EXPECT_EQ(apart.covered_area, 200);
    EXPECT_EQ(apart.bounds.w, 310);
    EXPECT_EQ(apart.bounds.h, 210);
}

TEST(UpdateRegion, MergesIntoTheListedRectangleWithTheSmallestUnion) {
    UpdateRegion r;
    r.addRect(0, 0, 10, 10);
    r.addRect(100, 0, 10, 10);
    r.addRect(104, 2, 10, 10);  // overlaps the second only
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.rects[0].w, 10);
    EXPECT_EQ(r.rects[1].x, 100);
    EXPECT_EQ(r.rects[1].w, 14);
    EXPECT_EQ(r.rects[1].h, 12);
    EXPECT_EQ(r.covered_area, 100 + 14 * 12);
}

// Glyph rectangles of one line, side by side with gaps and of uneven heights,
// become one rectangle; the first glyph of the next line starts another.
TEST(UpdateRegion, RectanglesAlongALineJoinTheLastOne) {
    UpdateRegion r;
    const int heights[] = {17, 13, 16, 5, 17, 12, 7, 16};
    for (int i = 0; i < 8; i++) r.addRect(14 + 17 * i + (i % 3), 20 + 17 - heights[i], 16, heights[i]);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.rects[0].x, 14);
    EXPECT_EQ(r.rects[0].y, 20);
    EXPECT_EQ(r.rects[0].w, 17 * 7 + 1 + 16);
    EXPECT_EQ(r.rects[0].h, 17);
    EXPECT_EQ(r.covered_area, int64_t(136) * 17);
    r.addRect(14, 39, 16, 17);
    r.addRect(31, 39, 16, 17);
    ASSERT_EQ(r.count, 2) << "the next line is a rectangle of its own";
    EXPECT_EQ(r.rects[1].y, 39);
    EXPECT_EQ(r.rects[1].w, 33);
    EXPECT_EQ(r.covered_area, int64_t(136) * 17 + 33 * 17);
}

// A rectangle that fits the last one no better than the others goes through
// the search: it joins the listed rectangle with the smallest union.
TEST(UpdateRegion, ARectangleFarFromTheLastJoinsTheBestListedOne) {
    UpdateRegion r;
    r.addRect(0, 0, 40, 20);
    r.addRect(200, 100, 10, 10);
    r.addRect(30, 0, 20, 20);  // overlaps the first
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.rects[0].w, 50);
    EXPECT_EQ(r.rects[1].x, 200);
    EXPECT_EQ(r.covered_area, 50 * 20 + 100);
}

TEST(UpdateRegion, TenthSeparateRectangleGrowsTheListByTen) {
    UpdateRegion r;
    for (int i = 0; i < 9; i++) r.addRect(i * 40, 0, 5, 5);
    EXPECT_EQ(r.capacity, 10);
    r.addRect(400, 0, 5, 5);
    EXPECT_EQ(r.count, 10);
    EXPECT_EQ(r.capacity, 20);
    for (int i = 0; i < 9; i++) EXPECT_EQ(r.rects[i].x, i * 40);
    EXPECT_EQ(r.rects[9].x, 400);
}

TEST(UpdateRegion, ClearFillAllAndCopies) {
    UpdateRegion r;
    r.addRect(1, 1, 5, 5);
    UpdateRegion saved(r);
    r.fillAll(424, 318);
    EXPECT_EQ(r.covered_area, 424 * 318);
    EXPECT_EQ(r.bounds.w, 424);
    EXPECT_EQ(r.count, 1);  // the list stays
    r.clear();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.covered_area, 0);
    EXPECT_EQ(r.bounds.w, 0);
    r.addRect(7, 7, 1, 1);
    EXPECT_EQ(r.bounds.x, 7);  // the union starts afresh
    EXPECT_EQ(saved.count, 1);
    EXPECT_EQ(saved.rects[0].x, 1);
    EXPECT_NE(saved.rects.get(), r.rects.get());
    r = saved;
    EXPECT_EQ(r.rects[0].x, 1);
    EXPECT_EQ(r.covered_area, 25);
}

}  // namespace
