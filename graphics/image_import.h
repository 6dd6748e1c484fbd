// Decoded pictures into records: transparency modes, scaling to the device
// screen and stripe pictures. Pure functions on plain buffers.
#pragma once

#include <string>
#include <vector>

#include "graphics/sprite_info.h"
#include "graphics/surface.h"

// Converts a working-format picture into the record's RGB565 image and alpha
// bytes according to its transparency. mask may be null.
void importImage(SpriteInfo& sprite, const ArgbView* picture, const ArgbView* mask, bool has_alpha);

// The buffers scaleImage keeps between calls; they only ever grow.
struct ScaleWork {
    std::vector<uint8_t> work{std::vector<uint8_t>(16)};  // scale_work
    std::vector<uint32_t> column_sums;
    std::vector<uint32_t> column_counts;
};

// Box average for reductions, then bilinear sampling at 1/8 pixel; the four
// corners are copied from the source exactly.
void scaleImage(ScaleWork& work, const ArgbView& source, uint32_t* dest, int dest_w, int dest_h);

// A '>W,H,#RRGGBB...' description as an opaque picture of vertical stripes. An
// empty picture when W or H is 0, a side is over 16383 or the area over 2^24.
ArgbImage makeStripes(const std::string& description);
