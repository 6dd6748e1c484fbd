// Pure rules of text layout: line breaking before closing marks, the marks
// turned in vertical writing, and where a rendered glyph lands.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "text/text_font.h"

// At p: one of 、。？！ー」』, which must not start a line.
inline bool isKinsokuChar(const unsigned char* p) {
    if (p[0] != 0x81) return false;
    switch (p[1]) {
        case 0x41: case 0x42: case 0x48: case 0x49: case 0x5B: case 0x76: case 0x78: return true;
        default: return false;
    }
}

// The two-byte character drawn next starts the run; next is the text after
// it (NUL-terminated). True when the closing marks that follow it would not
// fit on the line with it, so the character moves to a new line with them.
bool kinsokuBreak(const TextFont& font, const unsigned char* next);

// Characters drawn a quarter turn clockwise in vertical writing: every
// one-byte character, and long marks, dashes, tildes, vertical bars, ellipses,
// brackets and ÷ among the two-byte ones.
bool rotatesInVertical(int code, bool one_byte);
// 、。，． sit in the upper right of their cell in vertical writing.
inline bool isVerticalSmallMark(int code) { return code >= 0x8141 && code <= 0x8144; }

// A glyph's metrics from the renderer, in device pixels.
struct GlyphMetrics {
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    int ascent = 0;
    int image_w = 0, image_h = 0;  // the coverage image
};

// The device rectangle a glyph covers when drawn with its cell corner at
// (x, y). small_mark_shift moves it right and up (vertical small marks).
ClipRect glyphRect(int x, int y, const GlyphMetrics& m, bool rotated, int small_mark_shift);
