// The choice list of a selection, and where the text of a choice goes on the
// screen: the layout arithmetic of a text area (horizontal writing) for one
// choice line.
#pragma once

#include <string>
#include <vector>

#include "graphics/pixel.h"
#include "graphics/sprite_info.h"
#include "graphics/surface.h"

// One choice of the last selection, in script order.
struct ChoiceEntry {
    std::string text;
    std::string label;  // without its '*'; empty for selnum
};

// The part of a text area's layout a choice line needs: game pixels, positions
// in half-cells (a two-byte character takes 2, a one-byte character 1).
struct ChoiceFont {
    int top_x = 21;
    int top_y = 16;
    int columns = 23;
    int lines = 16;
    int pos_x = 0;
    int pos_y = 0;
    int pitch_x = 26;
    int pitch_y = 28;
    bool is_shadow = true;
    int shade_x = 1;  // device pixels
    int shade_y = 1;

    void newLine() {
        pos_x = 0;
        pos_y += 2;
    }
    bool isLineFull(int extra) const { return pos_x + extra >= 2 * columns; }
};

// Lays text out from the font's position as a string is drawn: blanks are
// passed over, a line feed starts a new line, a character that finds its line
// full starts one first. Returns the device rectangle the text covers (the
// text area's rectangle from the start to the end position, widened by the
// shadow); the font ends after the text.
ClipRect layOutString(ChoiceFont& font, const std::string& text, int scale_num, int scale_den);

// One choice of a selection at the font's position; the font then takes a new
// line and returns to the column it started in.
ClipRect layOutChoice(ChoiceFont& font, const std::string& text, int scale_num, int scale_den);

// The font a cselbtn lays its choice out with: the sentence font's copy with
// its area's top-left at (x, y), one line of (text bytes / 2 + 1) cells, at its
// page start.
ChoiceFont cselbtnFont(const ChoiceFont& sentence, int x, int y, size_t text_bytes);
