// Pixel arithmetic shared by every blend: the device format is RGB565, opacity
// lives in separate byte arrays, and all blending goes through the spread form
// with a factor of 0..32.
#pragma once

#include <cstdint>

// The 3-byte colour of tags, fills and fonts.
struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};
inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

constexpr uint32_t SPREAD_MASK = 0x07E0F81Fu;

// Green moves to bits 21-26 so that each component has room above it.
inline uint32_t spread565(uint16_t p) { return (p | (uint32_t(p) << 16)) & SPREAD_MASK; }

inline uint16_t unspread565(uint32_t r) { return uint16_t((r | (r >> 16)) & 0xFFFF); }

// Blends source s onto destination d by f/32. The subtraction wraps and the
// shift is logical: both are part of the result, so keep them unsigned.
inline uint16_t blend565(uint16_t d, uint16_t s, uint32_t f) {
    uint32_t sd = spread565(d);
    uint32_t r = (sd + (((spread565(s) - sd) * f) >> 5)) & SPREAD_MASK;
    return unspread565(r);
}

// Reduction to RGB565 by truncation.
inline uint16_t rgbTo565(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline uint16_t rgbTo565(Rgb c) { return rgbTo565(c.r, c.g, c.b); }

// A working pixel (A 24-31, R 16-23, G 8-15, B 0-7) to RGB565.
inline uint16_t argbTo565(uint32_t p) {
    return uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

inline uint32_t makeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
