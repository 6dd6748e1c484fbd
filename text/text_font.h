// TextFont: one text area's font, grid of character cells, writing position
// and attributes. The engine keeps three (sentence, menu, ruby); other code
// copies the sentence font to lay text out without moving it.
//
// Positions are in half-cells (a full-width character takes 2, a one-byte
// character 1) and turn into game pixels through the pitches; game pixels
// become device pixels only when something is drawn. Everything here but
// openFont is plain arithmetic.
#pragma once

#include <string>
#include <vector>

#include "graphics/pixel.h"
#include "graphics/surface.h"

typedef struct _TTF_Font TTF_Font;
class FontCache;

// A saved writing position (pos_x, pos_y), in half-cells.
struct TextPosition {
    int x = 0;
    int y = 0;
};

// Text window positions, sizes, pitches and counts are held within this, far
// beyond any screen: products of two of them (a line's pixels, a page's
// half-cells) then stay inside 32-bit integers.
constexpr int TEXT_GEOMETRY_LIMIT = 16383;
inline int heldTextGeometry(int v) {
    return v < -TEXT_GEOMETRY_LIMIT ? -TEXT_GEOMETRY_LIMIT : v > TEXT_GEOMETRY_LIMIT ? TEXT_GEOMETRY_LIMIT : v;
}

struct TextFont {
    TTF_Font* ttf_font = nullptr;  // none until the first character; none again after a size change
    Rgb color{255, 255, 255};
    Rgb on_color{255, 255, 255};
    Rgb off_color{170, 170, 170};
    Rgb nofile_color{85, 85, 153};
    int font_size_x = 0, font_size_y = 0;  // game pixels
    int top_x = 0, top_y = 0;              // game pixels
    int columns = 0, lines = 0;            // cells per line, lines per page (vertical: lines, cells)
    int pos_x = 0, pos_y = 0;              // half-cells
    int pitch_x = 0, pitch_y = 0;          // game pixels
    int wait_time = -1;                    // ms after each character; -1: the default speed table
    bool is_bold = true;                   // kept for saved games; glyphs are always regular
    bool is_shadow = true;
    bool window_transparent = true;
    bool backslash_newline = false;
    Rgb window_color;
    int line_offset_x = 0, line_offset_y = 0;  // shift of the current line, game pixels
    int ruby_offset_x = 0, ruby_offset_y = 0;  // room for ruby beside / above every line
    bool ruby_on = false;
    int vertical = 0;  // 0 horizontal, 1 vertical (lines top to bottom, right to left)

    // Lines left on the page, the current one included.
    int remainingLines() const;
    // Top-left corner of the next glyph, game pixels.
    int glyphX() const;
    int glyphY() const;
    TextPosition position() const { return {pos_x, pos_y}; }
    // -1 keeps that coordinate.
    void moveTo(int col, int line);
    void newLine();
    void clearPage();
    bool isLineFull(int extra) const;
    bool isLineStart() const;
    // Along the writing direction.
    void advance(int n);
    void addLineOffset(int pixels);
    // One line of n cells.
    void setLineLength(int n);
    void setRubyOn(bool on);
    void setVertical(int mode);
    // This record, a copy of base with the ruby glyph size, becomes the ruby
    // line over a run of base_len full-width characters under ruby_len ruby
    // characters. base may take a new line first, and its line offset grows by
    // the margin returned.
    int placeRuby(TextFont& base, int base_len, int ruby_len);
    // Device-pixel rectangle of the text written from start to the current
    // position. In vertical writing columns becomes the number of lines covered.
    ClipRect textRect(TextPosition start, int num, int den);
    // Widens rect by the shade distance when the font has a shadow.
    void addShadow(ClipRect& rect, int dx, int dy) const;
    // Through the cache; stores the handle (none when the font cannot be had).
    TTF_Font* openFont(FontCache& cache, const std::string& path, int num, int den);
    void reset();
    // Every position, size, pitch and count held within TEXT_GEOMETRY_LIMIT.
    void holdGeometry();
};

// Font handles by size, for the life of the cache's owner: a font is opened
// once per size and never reopened to lay text out again.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The handle for a size key (min of the font sizes, game pixels), opened at
    // key * num / den points on first use. A failed open stays failed.
    TTF_Font* open(const std::string& path, int key, int num, int den);
    int openCount() const { return open_count; }

private:
    struct Entry {
        int key;
        TTF_Font* font;
    };
    std::vector<Entry> entries;  // appended, never shortened
    int open_count = 0;          // files opened so far
};
