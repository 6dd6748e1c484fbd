// Screenshots as BMP files: 24 bits per pixel, rows bottom-up and padded to 4
// bytes, a 14-byte file header and a 40-byte BITMAPINFOHEADER, as SDL's BMP
// writer stores a surface without palette.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

constexpr int BMP_HEADER_BYTES = 54;

// The whole file for a working-format picture (alpha is dropped). Empty when
// the picture is empty.
std::vector<uint8_t> encodeBmp24(const ArgbView& picture);
