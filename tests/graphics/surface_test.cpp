// Intersections of rectangles, including the ones scripts make: far off the
// screen, at the ends of the integer range, overlapping in one direction only.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/surface.h"

TEST(Intersect, NoOverlapInEitherDirectionIsEmptyAndNeverNegative) {
    const struct {
        ClipRect a, b;
        bool empty;
        ClipRect want;
    } cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, false, {50, 50, 50, 50}},
        {{0, 0, 100, 100}, {200, 10, 30, 30}, true, {}},    // apart side by side: rows overlap
        {{0, 0, 100, 100}, {10, 200, 30, 30}, true, {}},    // apart one above the other
        {{0, 0, 100, 100}, {100, 0, 10, 10}, true, {}},     // touching edges
        {{INT_MAX - 10, 0, INT_MAX, 10}, {0, 0, 424, 318}, true, {}},
        {{-2147483647, -2147483647, INT_MAX, INT_MAX}, {0, 0, 424, 318}, true, {}},
        {{-100, -100, INT_MAX, INT_MAX}, {0, 0, 424, 318}, false, {0, 0, 424, 318}},
    };
    for (const auto& c : cases) {
        const ClipRect r = intersect(c.a, c.b);
        EXPECT_GE(r.w, 0);
        EXPECT_GE(r.h, 0);
        EXPECT_EQ(r.empty(), c.empty) << c.b.x << "," << c.b.y;
        if (!c.empty) {
            EXPECT_EQ(r.x, c.want.x);
            EXPECT_EQ(r.y, c.want.y);
            EXPECT_EQ(r.w, c.want.w);
            EXPECT_EQ(r.h, c.want.h);
        }
    }
}
