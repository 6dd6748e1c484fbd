/*
 * Renders font glyphs on demand and keeps them in a store that outlasts their recent use. A hash
 * index finds a glyph by font and code, and a linked list of SIZE entries orders the latest ones
 * by use. A glyph pushed off the list stays stored until the byte budget is exceeded. List entries
 * and stored glyphs point at each other by index, so both sides must change together. A returned
 * reference points into the store, so use it before the next lookup, which may move the glyphs.
 */
#include "text/glyph_cache.h"

#include <cstring>

namespace {

// The low bits of the product depend on the code alone, so the upper half is used; otherwise one
// character in two fonts would collide.
size_t hashOf(const TTF_Font* font, uint16_t code) {
    uint64_t k = (uint64_t(reinterpret_cast<uintptr_t>(font)) << 16) ^ code;
    k *= 0x9E3779B97F4A7C15ull;
    return size_t(k >> 32);
}

}  // namespace

GlyphCache::GlyphCache(size_t store_budget) : index(64, -1), budget(store_budget) {
    for (int i = 0; i < SIZE; i++) {
        entries[i].next = i + 1 < SIZE ? i + 1 : -1;
        entries[i].prev = i - 1;
    }
}

// Probing ends at an empty slot, which exists because the index has at least twice as many slots
// as glyphs.
int GlyphCache::find(TTF_Font* font, uint16_t code) const {
    const size_t mask = index.size() - 1;
    for (size_t at = hashOf(font, code) & mask;; at = (at + 1) & mask) {
        const int i = index[at];
        if (i < 0) return -1;
        if (stored[size_t(i)].code == code && stored[size_t(i)].font == font) return i;
    }
}

void GlyphCache::insertIndex(int stored_index) {
    const Stored& s = stored[size_t(stored_index)];
    const size_t mask = index.size() - 1;
    size_t at = hashOf(s.font, s.code) & mask;
    while (index[at] >= 0) at = (at + 1) & mask;
    index[at] = stored_index;
}

void GlyphCache::rebuildIndex() {
    size_t slots = 64;
    while (slots < stored.size() * 2 + 2) slots *= 2;
    index.assign(slots, -1);
    for (size_t i = 0; i < stored.size(); i++) insertIndex(int(i));
}

// Keeps only the glyphs among the last 30.
void GlyphCache::dropUnused() {
    std::vector<Stored> kept;
    stored_bytes = 0;
    for (Stored& s : stored) {
        if (s.entry < 0) continue;
        entries[s.entry].stored = int(kept.size());
        stored_bytes += s.bytes;
        // Moving hands over the pixel buffer without copying it, so the glyph's raw coverage
        // pointer stays valid.
        kept.push_back(std::move(s));
    }
    stored = std::move(kept);
    rebuildIndex();
}

void GlyphCache::moveToFront(int e) {
    if (e == head) return;
    Entry& entry = entries[e];
    // Any entry but the head has a predecessor, so prev needs no check.
    entries[entry.prev].next = entry.next;
    if (entry.next >= 0) entries[entry.next].prev = entry.prev;
    else tail = entry.prev;
    entry.prev = -1;
    entry.next = head;
    entries[head].prev = e;
    head = e;
}

RenderedGlyph& GlyphCache::glyph(uint16_t code, TTF_Font* font) {
    if (code == 0 || !font) return none;
    int s = find(font, code);
    if (s >= 0 && stored[size_t(s)].entry >= 0) {
        ++hit_count;
        moveToFront(stored[size_t(s)].entry);
        return stored[size_t(s)].glyph;
    }
    ++miss_count;
    if (s < 0) s = render(font, code);
    // The least recently used entry moves to the front and takes the glyph.
    const int e = tail;
    // The displaced glyph stays in the store, so asking for it again counts as a miss but needs no
    // rendering.
    if (entries[e].stored >= 0) stored[size_t(entries[e].stored)].entry = -1;
    entries[e].stored = s;
    stored[size_t(s)].entry = e;
    moveToFront(e);
    return stored[size_t(s)].glyph;
}

int GlyphCache::render(TTF_Font* font, uint16_t code) {
    ++render_count;
    RenderedGlyph g;
    if (TTF_GlyphMetrics(font, code, &g.min_x, &g.max_x, &g.min_y, &g.max_y, &g.advance) != 0)
        g.min_x = g.max_x = g.min_y = g.max_y = g.advance = 0;
    g.ascent = TTF_FontAscent(font);
    // Shaded on black in white: the palette index is the coverage.
    const SDL_Color white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
    SDL_Surface* image = TTF_RenderGlyph_Shaded(font, code, white, black);
    std::unique_ptr<uint8_t[]> pixels;
    size_t bytes = 0;
    if (image && image->format->BytesPerPixel == 1 && image->w > 0 && image->h > 0) {
        const size_t w = size_t(image->w), h = size_t(image->h);
        bytes = w * h;
        pixels.reset(new uint8_t[bytes]);
        for (size_t y = 0; y < h; y++)
            std::memcpy(pixels.get() + y * w, static_cast<const uint8_t*>(image->pixels) + y * size_t(image->pitch), w);
        g.coverage.pixels = pixels.get();
        g.coverage.w = image->w;
        g.coverage.h = image->h;
        g.coverage.pitch = image->w;
    }
    if (image) SDL_FreeSurface(image);

    // What drawing prepares from a glyph (blend.h) takes about seven bytes more
    // per coverage byte: the store counts eight.
    bytes *= 8;
    // Dropping comes before the new glyph is added, so it cannot be dropped itself. The budget may
    // still be exceeded.
    if (stored_bytes + bytes > budget && !stored.empty()) dropUnused();
    Stored s;
    s.font = font;
    s.code = code;
    s.pixels = std::move(pixels);
    s.bytes = bytes;
    s.glyph = std::move(g);
    stored_bytes += bytes;
    stored.push_back(std::move(s));
    const int at = int(stored.size() - 1);
    // The 32nd glyph needs 66 slots, so 64 grow to 128; the rebuild already enters it.
    if (stored.size() * 2 + 2 > index.size()) rebuildIndex();
    else insertIndex(at);
    return at;
}
