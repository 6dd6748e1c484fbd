/*
 * Checks the fractions that convert script coordinates to device pixels and back. baseGeometry
 * picks a fraction for a resolution number that fits the script width into 320 pixels, and
 * videoModeGeometry widens that result to 424 by 318, so it has to be called second. The
 * conversions use integers and drop the remainder.
 */
#include "platform/device_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceScale, EveryResolutionBeforeAndAfterTheVideoMode) {
    struct Case {
        int resolution;
        int script_width;
        int base_num, base_den, mode_num, mode_den;
    } cases[] = {
        {0, 640, 1, 2, 424, 640},
        {1, 800, 2, 5, 848, 1600},
        {2, 400, 4, 5, 1696, 1600},
        {3, 320, 1, 1, 424, 320},
    };
    // The second fraction is the first times 424 / 320, left unreduced: for 800 wide, 2/5 becomes
    // 848/1600, and 800 * 848 / 1600 = 424.
    for (const Case& c : cases) {
        DeviceGeometry base = baseGeometry(c.resolution);
        EXPECT_EQ(base.scale_num, c.base_num) << c.resolution;
        EXPECT_EQ(base.scale_den, c.base_den) << c.resolution;
        EXPECT_EQ(base.device_width, 320);
        EXPECT_EQ(base.device_height, 240);
        EXPECT_EQ(base.toDevice(c.script_width), 320) << c.resolution;
        DeviceGeometry mode = videoModeGeometry(base);
        EXPECT_EQ(mode.scale_num, c.mode_num) << c.resolution;
        EXPECT_EQ(mode.scale_den, c.mode_den) << c.resolution;
        EXPECT_EQ(mode.device_width, 424);
        EXPECT_EQ(mode.device_height, 318);
        EXPECT_EQ(mode.toDevice(c.script_width), 424) << c.resolution;
    }
}

TEST(DeviceScale, ValuesTruncateTowardZero) {
    DeviceGeometry g = videoModeGeometry(baseGeometry(0));
    EXPECT_EQ(g.toDevice(640), 424);
    EXPECT_EQ(g.toDevice(320), 212);
    EXPECT_EQ(g.toDevice(1), 0);
    EXPECT_EQ(g.toDevice(-1), 0);
    // -3 * 424 / 640 is -1.98, which truncates to -1; rounding down would give -2.
    EXPECT_EQ(g.toDevice(-3), -1);
    EXPECT_EQ(videoModeGeometry(baseGeometry(3)).toDevice(100), 132);
    // Back to script coordinates for save files.
    EXPECT_EQ(g.toScript(212), 320);
    EXPECT_EQ(g.toScript(1), 1);
}

TEST(DeviceScale, LargeValuesDoNotOverflow) {
    DeviceGeometry g = videoModeGeometry(baseGeometry(2));
    // The product 2000000 * 1696 = 3392000000 does not fit in 32 signed bits, though the result
    // does, so the multiplication needs a wider type.
    EXPECT_EQ(g.toDevice(2000000), 2120000);
    EXPECT_EQ(g.toScript(2120000), 2000000);
}

TEST(DeviceScale, UnknownResolutionIsTakenAs640) {
    EXPECT_EQ(baseGeometry(9).scale_den, 2);
    EXPECT_EQ(baseGeometry(-1).scale_num, 1);
}

}  // namespace
