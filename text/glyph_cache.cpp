#include "text/glyph_cache.h"

GlyphCache::GlyphCache() {
    for (int i = 0; i < SIZE - 1; i++) entries[i].next = i + 1;
}

GlyphCache::~GlyphCache() {
    for (Entry& e : entries)
        if (e.image) SDL_FreeSurface(e.image);
}

const RenderedGlyph& GlyphCache::glyph(uint16_t code, TTF_Font* font) {
    if (code == 0 || !font) return none;
    int prev = -1, i = head;
    for (;;) {
        Entry& e = entries[i];
        if (e.font == font && e.code == code) {
            if (prev >= 0) {
                entries[prev].next = e.next;
                e.next = head;
                head = i;
            }
            ++hit_count;
            return e.glyph;
        }
        if (e.next < 0) break;
        prev = i;
        i = e.next;
    }
    // A miss: the last entry (i) moves to the front and takes the new glyph.
    if (prev >= 0) {
        entries[prev].next = -1;
        entries[i].next = head;
        head = i;
    }
    ++miss_count;
    render(entries[i], code, font);
    return entries[i].glyph;
}

void GlyphCache::render(Entry& e, uint16_t code, TTF_Font* font) {
    if (e.image) SDL_FreeSurface(e.image);
    e.image = nullptr;
    e.code = code;
    e.font = font;
    RenderedGlyph& g = e.glyph;
    g = RenderedGlyph();
    if (TTF_GlyphMetrics(font, code, &g.min_x, &g.max_x, &g.min_y, &g.max_y, &g.advance) != 0)
        g.min_x = g.max_x = g.min_y = g.max_y = g.advance = 0;
    g.ascent = TTF_FontAscent(font);
    // Shaded on black in white: the palette index is the coverage.
    const SDL_Color white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
    e.image = TTF_RenderGlyph_Shaded(font, code, white, black);
    if (e.image && e.image->format->BytesPerPixel == 1 && e.image->w > 0 && e.image->h > 0) {
        g.coverage.pixels = static_cast<const uint8_t*>(e.image->pixels);
        g.coverage.w = e.image->w;
        g.coverage.h = e.image->h;
        g.coverage.pitch = e.image->pitch;
    }
}
