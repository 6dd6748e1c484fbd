// What the drawing and capture commands keep between commands.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

struct DrawingState {
    // Working-format picture made by getscreenshot; empty until then.
    ArgbImage screenshot;
    // blt's source column for each destination column, kept between copies.
    std::vector<int32_t> blt_columns;
};
