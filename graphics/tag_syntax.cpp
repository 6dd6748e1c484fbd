/*
 * Fills a SpriteInfo from its tag in one pass from left to right: an optional ':' option, an
 * optional '/' cell part, an optional ';', then the file name or the text. One TagCursor goes by
 * reference through the option and cell parsers, and each leaves it where the next part is looked
 * for. Defaults are written first, so a part missing from the tag keeps them. A cell count of 0
 * ends the parse before the file name is set.
 */
#include "graphics/tag_syntax.h"

#include <climits>
#include <cstdio>

#include "graphics/graphics_messages.h"

namespace {

// A cursor over the tag that yields '\0' past the end, so no step can read
// outside the tag whatever the tag holds.
class TagCursor {
public:
    explicit TagCursor(const std::string& text) : text_(text) {}
    char peek(size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    void skip(size_t n = 1) { pos_ = pos_ + n < text_.size() ? pos_ + n : text_.size(); }
    size_t pos() const { return pos_; }
    void moveTo(size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }
    std::string rest() const { return text_.substr(pos_); }
    const std::string& text() const { return text_; }

    // Plain decimal digits; saturates instead of overflowing.
    int readDecimal() {
        int v = 0;
        while (peek() >= '0' && peek() <= '9') {
            int d = peek() - '0';
            // The test comes before the multiplication, so v * 10 + d cannot overflow: with v =
            // 214748364 the digit 7 still fits, while 8 gives INT_MAX. Once saturated, further
            // digits leave it there.
            v = v > (INT_MAX - d) / 10 ? INT_MAX : v * 10 + d;
            skip();
        }
        return v;
    }
    void skipUntil(const char* stops) {
        while (!atEnd()) {
            for (const char* s = stops; *s; s++)
                if (peek() == *s) return;
            skip();
        }
    }

private:
    // Held by reference, so the string must outlive the cursor.
    const std::string& text_;
    size_t pos_ = 0;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHexColor(const TagCursor& in) {
    if (in.peek() != '#') return false;
    for (size_t i = 1; i <= 6; i++)
        if (hexValue(in.peek(i)) < 0) return false;
    return true;
}

// '#' and six hex digits. A shorter or broken colour reads its non-hex digits as
// 0 and stops at the tag's end.
Rgb readTagColor(TagCursor& in) {
    in.skip();  // '#'
    int v[6] = {};
    for (int i = 0; i < 6 && !in.atEnd(); i++) {
        v[i] = hexValue(in.peek()) < 0 ? 0 : hexValue(in.peek());
        in.skip();
    }
    // "#FF8000" gives 255, 128, 0, and the short "#12" gives 18, 0, 0.
    return Rgb{uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
}

int readTagNumber(TagCursor& in, const TagContext& context, bool* comma_follows) {
    int value = 0;
    *comma_follows = false;
    // The script's reader parses from the cursor's position and the cursor then jumps to where it
    // stopped. Without a reader only an optional '-' and digits are understood, and one following
    // comma is consumed.
    if (context.arguments) {
        in.moveTo(context.arguments->readNumber(in.text(), in.pos(), &value, comma_follows));
        return value;
    }
    bool negative = in.peek() == '-';
    if (negative) in.skip();
    value = in.readDecimal();
    if (in.peek() == ',') {
        in.skip();
        *comma_follows = true;
    }
    return negative ? -value : value;
}

// For ":s/24,26,2;#FFFFFF#AAAAAAHello" the glyphs are 24 by 26, the advance is 2 + 24 = 26, and
// the two colours make two cells. The cursor ends on "Hello", which the caller stores as the text.
void parseTextOption(SpriteInfo& sp, TagCursor& in, const TagContext& context) {
    sp.cell_count = 0;
    if (in.peek() == '/') {
        in.skip();
        bool comma = false;
        sp.glyph_width = readTagNumber(in, context, &comma);
        sp.glyph_height = readTagNumber(in, context, &comma);
        int spacing = readTagNumber(in, context, &comma);
        // Numbers come straight from scripts: the sum wraps as 32-bit integers do.
        sp.glyph_advance = static_cast<int>(static_cast<uint32_t>(spacing) + static_cast<uint32_t>(sp.glyph_width));
        // A fourth number is read only to move past it; its value is dropped.
        if (comma) readTagNumber(in, context, &comma);
    } else {
        sp.glyph_width = context.font_size_x;
        sp.glyph_height = context.font_size_y;
        sp.glyph_advance = context.pitch_x;
    }
    in.skipUntil("#");
    while (isHexColor(in)) sp.cell_colors.push_back(readTagColor(in));
    sp.cell_count = int(sp.cell_colors.size());
}

void parseOptionPart(SpriteInfo& sp, TagCursor& in, const TagContext& context) {
    in.skip();  // ':'
    while (in.peek() == ' ' || in.peek() == '\t') in.skip();
    char mode = in.peek();
    in.skip();
    switch (mode) {
    case 'a': sp.transparency = ALPHA; break;
    case 'l': sp.transparency = TOP_LEFT; break;
    case 'r': sp.transparency = TOP_RIGHT; break;
    case 'c': sp.transparency = OPAQUE; break;
    case '#':
        sp.transparency = COLOR_KEY;
        // Steps back onto the '#', because readTagColor skips that character itself.
        in.moveTo(in.pos() - 1);
        sp.key_color = readTagColor(in);
        break;
    case '!':
        sp.transparency = PALETTE;
        sp.palette_index = in.readDecimal();
        break;
    case 'm': {
        sp.transparency = MASK;
        size_t start = in.pos();
        // A '/' does not stop this scan, so the mask name may contain a path. Without a closing
        // ';' mask_file is not set.
        in.skipUntil(";\n");
        if (in.peek() == ';') sp.mask_file = in.text().substr(start, in.pos() - start);
        break;
    }
    case 's':
        sp.transparency = TEXT;
        parseTextOption(sp, in, context);
        // Returns without the skip below, which would swallow text up to the next '/' or ';'.
        return;
    default:
        if (mode == '\0') return;
        break;
    }
    in.skipUntil("/;");
}

// Returns false when the cell count is 0 and parsing must stop.
bool parseCellPart(SpriteInfo& sp, TagCursor& in) {
    in.skip();  // '/'
    int count = in.readDecimal();
    // A count this large cannot be a picture's cells; a table of that many
    // durations would only exhaust memory.
    if (count > MAX_CELL_COUNT) count = 0;
    sp.cell_count = count;
    if (count == 0) {
        std::fputs(MSG_ZERO_CELLS, stderr);
        return false;
    }
    in.skip();  // ','
    sp.cell_durations.assign(size_t(count), 0);
    if (in.peek() == '<') {
        in.skip();
        for (int i = 0; i < count && !in.atEnd(); i++) {
            sp.cell_durations[size_t(i)] = in.readDecimal();
            // Steps over the ',' between durations and, after the last one, over the '>'.
            in.skip();
        }
    } else {
        int duration = in.readDecimal();
        for (int& d : sp.cell_durations) d = duration;
    }
    in.skip();
    if (!in.atEnd()) {
        char repeat = in.peek();
        sp.repeat_mode = repeat - '0';
        sp.animating = repeat != '3';
    }
    in.skipUntil(";");
    return true;
}

}  // namespace

void parseTaggedString(SpriteInfo& sp, const TagContext& context) {
    if (!sp.tag) return;
    sp.clearTag();
    // A tag without a cell part is a single cell.
    sp.cell_count = 1;
    sp.transparency = context.default_transparency;

    TagCursor in(*sp.tag);
    if (in.peek() == ':') parseOptionPart(sp, in, context);
    if (in.peek() == '/' && !parseCellPart(sp, in)) return;
    if (in.peek() == ';') in.skip();

    // Only with a reader is '$' the start of a string expression; otherwise it stays part of the
    // text.
    if (sp.transparency == TEXT && in.peek() == '$' && context.arguments) {
        std::string value;
        context.arguments->readString(in.text(), in.pos(), &value);
        sp.image_file = value;
    } else {
        sp.image_file = in.rest();
    }
}
