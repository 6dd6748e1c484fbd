// The tag syntax of pictures: ":option/cells;file".
#pragma once

#include <string>

#include "graphics/sprite_info.h"

// Text-sprite tags may hold script expressions (numbers, numeric variables,
// string expressions). The script's argument reader supplies them; it reads from
// a position inside the tag and reports where it stopped, so the tag parser never
// needs the script's own state.
class TagArgumentReader {
public:
    virtual ~TagArgumentReader() = default;
    // Reads one numeric argument from text at pos (and a following comma).
    // Returns the position after what was read; comma_follows tells whether a
    // comma was consumed.
    virtual size_t readNumber(const std::string& text, size_t pos, int* value,
                              bool* comma_follows) = 0;
    // Reads one string expression from text at pos; returns the position after it.
    virtual size_t readString(const std::string& text, size_t pos, std::string* value) = 0;
};

// What a parse needs from the engine.
struct TagContext {
    int default_transparency = TOP_LEFT;  // transmode
    // sentence_font's character size and pitch, for text tags without sizes.
    int font_size_x = 0;
    int font_size_y = 0;
    int pitch_x = 0;
    TagArgumentReader* arguments = nullptr;  // none: only plain decimal numbers
};

// Cell counts beyond this are refused as if they were 0 (see the .cpp).
constexpr int MAX_CELL_COUNT = 65536;

void parseTaggedString(SpriteInfo& sprite, const TagContext& context);
