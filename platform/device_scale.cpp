/*
 * Picks a script-to-base scale fraction from the declared resolution, then stretches fraction and
 * size together to the device screen.
 */
#include "platform/device_scale.h"

DeviceGeometry baseGeometry(int script_resolution) {
    static const int ratios[4][2] = {{1, 2}, {2, 5}, {4, 5}, {1, 1}};
    if (script_resolution < 0 || script_resolution > 3) script_resolution = 0;
    DeviceGeometry g;
    g.device_width = 320;
    g.device_height = 240;
    g.scale_num = ratios[script_resolution][0];
    g.scale_den = ratios[script_resolution][1];
    return g;
}

DeviceGeometry videoModeGeometry(const DeviceGeometry& base) {
    DeviceGeometry g = base;
    // The fraction stays unreduced: resolution 1 gives 848 / 1600, so script x 799 lands on pixel
    // 423.
    g.scale_num = base.scale_num * DEVICE_SCREEN_WIDTH;
    g.scale_den = base.scale_den * DEVICE_SCREEN_BASE_WIDTH;
    // Multiplies first, as 424 / 320 alone truncates to 1.
    g.device_width = base.device_width * DEVICE_SCREEN_WIDTH / DEVICE_SCREEN_BASE_WIDTH;
    g.device_height = base.device_height * DEVICE_SCREEN_WIDTH / DEVICE_SCREEN_BASE_WIDTH;
    return g;
}
