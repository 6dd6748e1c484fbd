/*
 * Works out where the text of a choice lands on the screen without drawing it. The ChoiceFont
 * passed in is the cursor that the layout calls move, so choices have to be laid out in order.
 * Positions run in half-cells and become device pixels only at the end.
 */
#include "input/choice_layout.h"

#include <climits>
#include <cstdint>

namespace {

bool isLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

int scaled(int64_t v, int num, int den) {
    if (den == 0) return 0;
    const int64_t r = v * num / den;
    return int(r > INT_MAX / 4 ? INT_MAX / 4 : r < INT_MIN / 4 ? INT_MIN / 4 : r);
}

void place(ChoiceFont& f, int cells) {
    // Checked before the advance, so a line that is just full wraps only when another character
    // comes.
    if (f.isLineFull(0)) f.newLine();
    f.pos_x += cells;
}

}  // namespace

ClipRect layOutString(ChoiceFont& f, const std::string& text, int num, int den) {
    const int start_x = f.pos_x, start_y = f.pos_y;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            ++i;
        } else if (c == '\n') {
            f.newLine();
            ++i;
        } else if (isLeadByte(c) && i + 1 < text.size()) {
            place(f, 2);
            i += 2;
        } else {
            place(f, 1);
            ++i;
        }
    }
    // The text area's rectangle from the start to the end position.
    int64_t x, w;
    if (start_y == f.pos_y) {
        x = f.top_x + int64_t(start_x) * f.pitch_x / 2;
        w = int64_t(f.pos_x - start_x) * f.pitch_x / 2 + 1;
    } else {
        x = f.top_x;
        w = int64_t(f.columns) * f.pitch_x;
    }
    const int64_t y = f.top_y + int64_t(start_y) * f.pitch_y / 2;
    const int64_t h = int64_t(f.pos_y - start_y + 2) * f.pitch_y / 2;
    // With the default font at 0, 0 and three two-byte characters at scale 1/1 this is 79 x 28 at
    // 21, 16; the shadow makes it 80 x 29.
    ClipRect r{scaled(x, num, den), scaled(y, num, den), scaled(w, num, den), scaled(h, num, den)};
    if (f.is_shadow) {
        if (f.shade_x > 0) r.w += f.shade_x;
        else r.x += f.shade_x, r.w -= f.shade_x;
        if (f.shade_y > 0) r.h += f.shade_y;
        else r.y += f.shade_y, r.h -= f.shade_y;
    }
    return r;
}

ClipRect layOutChoice(ChoiceFont& f, const std::string& text, int num, int den) {
    const int column = f.pos_x;
    ClipRect r = layOutString(f, text, num, den);
    f.newLine();
    f.pos_x = column;
    return r;
}

ChoiceFont cselbtnFont(const ChoiceFont& sentence, int x, int y, size_t text_bytes) {
    ChoiceFont f = sentence;
    f.top_x = x;
    f.top_y = y;
    // Always more half-cells than bytes (7 bytes give 4 columns, 8 half-cells), so a text of that
    // length without line feeds never wraps.
    f.columns = int(text_bytes / 2 + 1);
    f.lines = 1;
    f.pos_x = f.pos_y = 0;
    return f;
}
