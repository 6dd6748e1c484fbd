#include "text/text_layout.h"

bool kinsokuBreak(const TextFont& font, const unsigned char* next) {
    if (!isKinsokuChar(next)) return false;
    int n = 2;
    while (!font.isLineFull(n) && isKinsokuChar(next + n)) n += 2;
    return font.isLineFull(n);
}

bool rotatesInVertical(int code, bool one_byte) {
    if (one_byte) return true;
    return code == 0x8150 || code == 0x8151 || (code >= 0x815B && code <= 0x815D) ||
           (code >= 0x8160 && code <= 0x8164) || (code >= 0x8169 && code <= 0x817A) || code == 0x8180;
}

ClipRect glyphRect(int x, int y, const GlyphMetrics& m, bool rotated, int small_mark_shift) {
    ClipRect r;
    r.x = x + m.min_x;
    r.y = y + m.ascent - m.max_y;
    if (rotated) r.x += m.min_y - m.min_x;
    r.x += small_mark_shift;
    r.y -= small_mark_shift;
    r.w = rotated ? m.image_h : m.image_w;
    r.h = rotated ? m.image_w : m.image_h;
    return r;
}
