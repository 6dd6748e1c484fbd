// The layout arithmetic of TextFont.
#include "text/text_font.h"

#include <cstdint>

namespace {

// The product is taken in 64 bits so that it cannot overflow before the division. 598 at 3/2 gives
// 897, fractions are cut off, and a zero denominator gives 0.
int scaled(int v, int num, int den) { return den ? static_cast<int>(int64_t(v) * num / den) : 0; }

}  // namespace

// Vertical lines run from right to left, so pos_x counts down: 44 leaves 23 lines. Horizontally,
// 16 lines at pos_y 4 leave 14. Moving past the last line gives 0 either way.
int TextFont::remainingLines() const {
    if (vertical) return 1 + pos_x / 2;
    return lines - pos_y / 2;
}

// Multiplying before halving keeps the half-cell: top 21, pitch 26 and position 3 give 21 + 39 =
// 60.
int TextFont::glyphX() const { return top_x + line_offset_x + ruby_offset_x + pitch_x * pos_x / 2; }

int TextFont::glyphY() const { return top_y + line_offset_y + ruby_offset_y + pitch_y * pos_y / 2; }

// Takes whole cells and bounds them before doubling to half-cells.
void TextFont::moveTo(int col, int line) {
    if (col != -1) pos_x = 2 * heldTextGeometry(col);
    if (line != -1) pos_y = 2 * heldTextGeometry(line);
}

void TextFont::holdGeometry() {
    for (int* v : {&top_x, &top_y, &columns, &lines, &font_size_x, &font_size_y, &pitch_x, &pitch_y, &line_offset_x,
                   &line_offset_y, &ruby_offset_x, &ruby_offset_y})
        *v = heldTextGeometry(*v);
}

// The line offset belongs to one line, so a ruby margin does not carry over to the next.
void TextFont::newLine() {
    if (vertical) {
        pos_y = 0;
        pos_x -= 2;
    } else {
        pos_x = 0;
        pos_y += 2;
    }
    line_offset_x = line_offset_y = 0;
}

void TextFont::clearPage() {
    if (vertical) {
        // Vertical pages start at the rightmost line: 23 columns give 44. With no columns pos_x
        // keeps its value and cannot turn negative here.
        if (columns >= 1) pos_x = 2 * (columns - 1);
        pos_y = 0;
    } else {
        pos_x = pos_y = 0;
    }
    line_offset_x = line_offset_y = 0;
    ruby_offset_x = ruby_offset_y = 0;
    // The offsets were just zeroed, so the ruby room has to be worked out again.
    if (ruby_on) setRubyOn(true);
}

bool TextFont::isLineFull(int extra) const {
    if (vertical) return pos_y + extra >= 2 * lines;
    return pos_x + extra >= 2 * columns;
}

bool TextFont::isLineStart() const { return (vertical ? pos_y : pos_x) == 0; }

void TextFont::advance(int n) {
    if (vertical) pos_y += n;
    else pos_x += n;
}

void TextFont::addLineOffset(int pixels) {
    if (vertical) line_offset_y += pixels;
    else line_offset_x += pixels;
}

void TextFont::setLineLength(int n) {
    if (vertical) {
        lines = n;
        columns = 1;
    } else {
        columns = n;
        lines = 1;
    }
}

void TextFont::setRubyOn(bool on) {
    ruby_on = on;
    ruby_offset_x = ruby_offset_y = 0;
    if (!on) return;
    // The room comes from the current sizes: pitch 28 and size 26 give 2 pixels above the line. In
    // vertical writing the same numbers give -2. A later change of size or pitch takes effect at
    // the next call.
    if (vertical) ruby_offset_x = font_size_x - pitch_x;
    else ruby_offset_y = pitch_y - font_size_y;
}

void TextFont::setVertical(int mode) {
    // Each direction starts in its own corner, so the position cannot be kept.
    vertical = mode;
    clearPage();
}

int TextFont::placeRuby(TextFont& base, int base_len, int ruby_len) {
    // 1. The horizontal test breaks one cell earlier than the vertical one.
    bool fits = vertical ? base_len + base.pos_y / 2 <= base.lines : base_len + base.pos_x / 2 < base.columns - 1;
    // Must precede the reading of base's glyph position, which the new line changes.
    if (!fits) base.newLine();

    // 2. The ruby line starts at the base glyph, its pitch the ruby glyph size.
    top_x = base.glyphX();
    top_y = base.glyphY();
    pitch_x = font_size_x;
    pitch_y = font_size_y;
    if (vertical) {
        top_x += base.font_size_x;
        columns = 1;
        lines = ruby_len;
    } else {
        top_y -= font_size_y;
        lines = 1;
        columns = ruby_len;
    }

    // 3., 4. Ruby wider than its base overhangs by the margin on each side;
    // narrower ruby is spread over the base.
    const int ruby_w = ruby_len * (vertical ? font_size_y : font_size_x);
    const int base_w = base_len * (vertical ? base.pitch_y : base.pitch_x);
    int margin = 0;
    if (ruby_w >= base_w) {
        // Two base characters at pitch 26 take 52, five ruby characters of 13 take 65: the margin
        // is (13 + 1) / 2 = 7, rounded up.
        margin = (ruby_w - base_w + 1) / 2;
    } else {
        // k is the space on each side of a ruby character, rounded to nearest. Two characters of
        // 13 over 52 give (2 + 52 - 26) / 4 = 7, so the pitch becomes 27 and the start moves by 7.
        // Empty ruby skips the division by zero.
        int k = ruby_len <= 0 ? 0 : (ruby_len + base_w - ruby_w) / (2 * ruby_len);
        if (vertical) {
            pitch_y += 2 * k;
            top_y += k;
        } else {
            pitch_x += 2 * k;
            top_x += k;
        }
    }

    // 5., 6.
    base.addLineOffset(margin);
    // Clears the offsets copied from base, which are already part of top_x and top_y. If ruby_on
    // was copied, the recomputed room is 0, because across the line pitch and size are now equal.
    clearPage();
    return margin;
}

ClipRect TextFont::textRect(TextPosition start, int num, int den) {
    ClipRect r;
    if (vertical) {
        if (start.x == pos_x) {
            r.y = top_y + start.y * pitch_y / 2;
            // On a single line the extent runs from start to the current position plus one pixel:
            // 4 half-cells at pitch 26 give 53.
            r.h = (pos_y - start.y) * pitch_y / 2 + 1;
        } else {
            r.y = top_y;
            r.h = lines * pitch_y;
        }
        // Later lines lie further left, so the current line marks the left edge. The 2 added below
        // counts that line itself: from 44 to 40 makes 3 lines.
        r.x = top_x + pos_x * pitch_x / 2;
        r.w = (start.x - pos_x + 2) * pitch_x / 2;
        columns = (start.x - pos_x) / 2 + 1;
    } else {
        if (start.y == pos_y) {
            r.x = top_x + start.x * pitch_x / 2;
            r.w = (pos_x - start.x) * pitch_x / 2 + 1;
        } else {
            // Text over several lines takes the full line width, wherever it started or stopped.
            r.x = top_x;
            r.w = columns * pitch_x;
        }
        r.y = top_y + start.y * pitch_y / 2;
        r.h = (pos_y - start.y + 2) * pitch_y / 2;
    }
    return ClipRect{scaled(r.x, num, den), scaled(r.y, num, den), scaled(r.w, num, den), scaled(r.h, num, den)};
}

void TextFont::addShadow(ClipRect& rect, int dx, int dy) const {
    if (!is_shadow) return;
    if (dx > 0) {
        rect.w += dx;
    } else {
        // A distance of -2 moves the edge 2 to the left and, by subtracting a negative, widens the
        // rectangle by 2; zero changes nothing.
        rect.x += dx;
        rect.w -= dx;
    }
    if (dy > 0) {
        rect.h += dy;
    } else {
        rect.y += dy;
        rect.h -= dy;
    }
}

TTF_Font* TextFont::openFont(FontCache& cache, const std::string& path, int num, int den) {
    // The smaller of the two sizes picks the font, so 26 by 20 opens size 20. The result, null on
    // failure, replaces the old handle.
    int key = font_size_x < font_size_y ? font_size_x : font_size_y;
    ttf_font = cache.open(path, key, num, den);
    return ttf_font;
}

void TextFont::reset() {
    backslash_newline = false;
    window_transparent = true;
    vertical = 0;
    pos_x = pos_y = 0;
    line_offset_x = line_offset_y = 0;
    ruby_offset_x = ruby_offset_y = 0;
    ruby_on = false;
    is_bold = is_shadow = true;
}
