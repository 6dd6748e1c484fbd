// Screenshots of unattended runs: the RGB565 screen as a 24-bit PNG (through
// libpng, with fixed settings and no time or text chunks, so the same pixels
// give the same bytes) or a 24-bit BMP.
#pragma once

#include <cstdint>
#include <string>

enum class ShotFormat { Png, Bmp };

// pitch in pixels. False (and *out empty) when the picture cannot be encoded
// (no pixels, a size beyond 32767, no memory).
bool encodePng(const uint16_t* pixels, int width, int height, int pitch, std::string* out);
bool encodeBmp(const uint16_t* pixels, int width, int height, int pitch, std::string* out);

// One RGB565 pixel as 8-bit red, green and blue (the low bits repeat the high ones).
inline void rgb565ToRgb888(uint16_t p, uint8_t* rgb) {
    const unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}
