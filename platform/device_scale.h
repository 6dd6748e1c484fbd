// Script coordinates to device pixels. The script declares one of four
// resolutions; the device screen is 424 x 318 whatever it declares. A script
// value v becomes v * scale_num / scale_den device pixels (integer division
// toward zero); save files go the other way.
#pragma once

#include <cstdint>

constexpr int DEVICE_SCREEN_WIDTH = 424;
constexpr int DEVICE_SCREEN_BASE_WIDTH = 320;  // the base the script resolutions are reduced to
constexpr int DEVICE_DEPTH = 16;

struct DeviceGeometry {
    int device_width = 320;
    int device_height = 240;
    int scale_num = 1;
    int scale_den = 2;

    int toDevice(int v) const {
        return scale_den ? static_cast<int>(static_cast<int64_t>(v) * scale_num / scale_den) : 0;
    }
    int toScript(int v) const {
        return scale_num ? static_cast<int>(static_cast<int64_t>(v) * scale_den / scale_num) : 0;
    }
};

// The 320 x 240 base right after the script is loaded. script_resolution:
// 0 640x480, 1 800x600, 2 400x300, 3 320x240; others are taken as 0.
DeviceGeometry baseGeometry(int script_resolution);
// What setting the video mode makes of it: scale times 424 / 320, 424 x 318.
DeviceGeometry videoModeGeometry(const DeviceGeometry& base);
