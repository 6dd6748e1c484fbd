// The glyph cache: the last 30 glyphs used, most recently used first, over a
// store of every glyph rendered so far. A character met again with the same
// font is blended from the store: the renderer is asked for a glyph only the
// first time its code is drawn with that font handle (one handle per size),
// and again only if the store had to drop it to stay within its budget.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/blend.h"
#include "graphics/surface.h"

// One rendered glyph: white-on-black coverage and the metrics drawing needs,
// and what drawing prepared from them (made on first use, see blend.h).
struct RenderedGlyph {
    CoverageMap coverage;  // empty for a glyph without pixels
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    int ascent = 0;
    PreparedGlyph prepared;
};

class GlyphCache {
public:
    static constexpr int SIZE = 30;
    // Bytes the store keeps (eight per coverage pixel: the coverage and what
    // drawing prepares from it) before it drops the glyphs that are not among
    // the last 30.
    static constexpr size_t DEFAULT_STORE_BUDGET = size_t(16) << 20;

    explicit GlyphCache(size_t store_budget = DEFAULT_STORE_BUDGET);
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The glyph of code in font. A miss among the last 30 takes the least
    // recently used entry; the glyph comes from the store, or is rendered
    // into it. Code 0 (no character) has no pixels and is not rendered.
    RenderedGlyph& glyph(uint16_t code, TTF_Font* font);

    // Lookups found among the last 30, and those that were not.
    uint64_t hits() const { return hit_count; }
    uint64_t misses() const { return miss_count; }
    // Glyphs the renderer was asked for.
    uint64_t renders() const { return render_count; }
    size_t storedGlyphs() const { return stored.size(); }
    size_t storedBytes() const { return stored_bytes; }
    void resetCounts() { hit_count = miss_count = render_count = 0; }

private:
    struct Stored {
        TTF_Font* font = nullptr;
        uint16_t code = 0;
        int entry = -1;  // its place among the last 30, or -1
        std::unique_ptr<uint8_t[]> pixels;
        size_t bytes = 0;
        RenderedGlyph glyph;
    };
    // One of the last 30: a doubly linked list, head the most recent.
    struct Entry {
        int next = -1;  // toward the least recently used
        int prev = -1;
        int stored = -1;
    };

    int find(TTF_Font* font, uint16_t code) const;
    int render(TTF_Font* font, uint16_t code);
    void insertIndex(int stored_index);
    void rebuildIndex();
    void dropUnused();
    void moveToFront(int e);

    Entry entries[SIZE];
    int head = 0;
    int tail = SIZE - 1;
    std::vector<Stored> stored;
    std::vector<int> index;  // open addressing, -1 empty; size a power of two
    size_t stored_bytes = 0;
    size_t budget;
    RenderedGlyph none;
    uint64_t hit_count = 0;
    uint64_t miss_count = 0;
    uint64_t render_count = 0;
};
