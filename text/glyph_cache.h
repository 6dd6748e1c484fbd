// The last rendered glyphs, most recently used first: a character met again
// with the same font is blended from here without asking the renderer.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

#include "graphics/surface.h"

// One rendered glyph: white-on-black coverage and the metrics drawing needs.
struct RenderedGlyph {
    CoverageMap coverage;  // empty for a glyph without pixels
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    int ascent = 0;
};

class GlyphCache {
public:
    static constexpr int SIZE = 30;

    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The glyph of code in font, rendered on a miss into the least recently
    // used entry. Code 0 (no character) has no pixels and is not rendered.
    const RenderedGlyph& glyph(uint16_t code, TTF_Font* font);

    uint64_t hits() const { return hit_count; }
    uint64_t misses() const { return miss_count; }
    void resetCounts() { hit_count = miss_count = 0; }

private:
    struct Entry {
        int next = -1;  // toward the least recently used
        uint16_t code = 0;
        TTF_Font* font = nullptr;
        SDL_Surface* image = nullptr;
        RenderedGlyph glyph;
    };
    void render(Entry& e, uint16_t code, TTF_Font* font);
    Entry entries[SIZE];
    int head = 0;
    RenderedGlyph none;
    uint64_t hit_count = 0;
    uint64_t miss_count = 0;
};
