// Drawing characters: one glyph through the font and glyph caches, its
// shadow, its rectangle; whole strings; ruby.
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "startup/korvane_label.h"
#include "text/text_layout.h"
#include "text/text_messages.h"

using namespace text_messages;

namespace {

// Also serves as the test for drawing two one-byte characters in one go: a NUL, newline, '@',
// backslash or lead byte in second place is left to the caller's own loop.
bool isOrdinaryOneByte(char c) {
    return c != '\0' && c != '\n' && c != '@' && c != '\\' && !isSjisLeadByte(static_cast<uint8_t>(c));
}

// A two-byte character: a lead byte with its trail byte.
bool isTwoByte(const char* text) { return isSjisLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0'; }

}  // namespace

// Either the handle is stored in font.ttf_font or the process ends, so drawChar ignores the return
// value and goes on to use the font. Sound is halted before the exit, but only once audio is
// ready, since the mixer calls need an open device.
TTF_Font* KorvaneLabel::requireFont(TextFont& font) {
    if (font.openFont(text_state.fonts, text_state.font_file, geometry.scale_num, geometry.scale_den))
        return font.ttf_font;
    std::fprintf(stderr, FONT_OPEN_FAILED_FORMAT, text_state.font_file.c_str());
    if (media().audio_ready) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    exitProcess(-1);
}

// Unlike requireFont, a failure here prints the message and hands null back, leaving the decision
// to the caller.
TTF_Font* KorvaneLabel::openStartFont() {
    TTF_Font* font =
        sentence_font.openFont(text_state.fonts, text_state.font_file, geometry.scale_num, geometry.scale_den);
    if (!font) std::fprintf(stderr, FONT_OPEN_FAILED_FORMAT, text_state.font_file.c_str());
    return font;
}

// Both passes of one character: the shadow in black, offset by the shade
// distance, then the glyph in colour. covered: the glyph's own rectangle.
void KorvaneLabel::drawGlyph(const char* text, TextFont& font, Rgb colour, int x, int y, bool shadow_pass,
                             const Surface16* surface, SpriteInfo* sprite, const ClipRect* clip,
                             ClipRect* covered) {
    // A lead byte directly before the terminator counts as one byte, so the NUL is never read as a
    // trail byte. For the bytes 0x82 0xA0, sjis becomes 0x82A0.
    const bool two = isTwoByte(text);
    const uint8_t b0 = static_cast<uint8_t>(text[0]);
    const int sjis = two ? b0 * 256 + static_cast<uint8_t>(text[1]) : b0;
    const uint16_t code = two ? text_state.sjis.sjisToUtf16(sjis) : oneByteToUtf16(b0);
    RenderedGlyph& g = text_state.glyphs.glyph(code, font.ttf_font);

    const bool rotated = font.vertical && rotatesInVertical(sjis, !two);
    // Small marks in vertical writing are moved by half the font width: at size 26 that is 13 game
    // pixels, converted to device pixels.
    const int shift = font.vertical && two && isVerticalSmallMark(sjis) ? toDevice(font.font_size_x / 2) : 0;
    GlyphMetrics m;
    m.min_x = g.min_x;
    m.max_x = g.max_x;
    m.min_y = g.min_y;
    m.max_y = g.max_y;
    m.ascent = g.ascent;
    m.image_w = g.coverage.w;
    m.image_h = g.coverage.h;
    const ClipRect r = glyphRect(x, y, m, rotated, shift);
    // Set before the return for a glyph without pixels, so that drawChar still gets a rectangle
    // for a blank character.
    if (covered) *covered = r;
    if (!g.coverage.pixels) return;
    const int sdx = settings.shade_distance_x, sdy = settings.shade_distance_y;
    // The used area of the text layer has to include the shadow. With a distance of -2, x moves 2
    // to the left and the width grows by 2; with +2, only the width grows.
    if (sprite == &graphics.text_layer) {
        ClipRect both = r;
        if (shadow_pass) {
            both.w += sdx < 0 ? -sdx : sdx;
            both.h += sdy < 0 ? -sdy : sdy;
            if (sdx < 0) both.x += sdx;
            if (sdy < 0) both.y += sdy;
        }
        ClipRect& used = text_state.text_layer_used;
        // An empty area is replaced, not united, because a union would stretch the result to the
        // empty rectangle's own corner.
        if (used.empty()) {
            used = both;
        } else {
            const int x0 = std::min(used.x, both.x), y0 = std::min(used.y, both.y);
            used = ClipRect{x0, y0, std::max(used.right(), both.right()) - x0, std::max(used.bottom(), both.bottom()) - y0};
        }
    }

    // The shadow in black, then the glyph in colour: onto the surface, and
    // both into the record.
    if (prepareGlyph(g.prepared, g.coverage, rotated, shadow_pass, sdx, sdy, colour)) {
        // The prepared form serves both targets: the surface takes shadow and glyph as two blends,
        // the sprite takes both in a single call at the glyph's own position.
        if (surface) {
            if (shadow_pass) blendPreparedOntoSurface(*surface, r.x + sdx, r.y + sdy, g.prepared, 0, clip);
            blendPreparedOntoSurface(*surface, r.x, r.y, g.prepared, g.prepared.colour, clip);
        }
        if (sprite) blendPreparedIntoSprite(*sprite, r.x, r.y, g.prepared, clip);
        return;
    }
    // Taken when prepareGlyph returns false. The shadow must be pass 0, so that the coloured glyph
    // lies over it where they overlap.
    const int passes = shadow_pass ? 2 : 1;
    for (int pass = 0; pass < passes; pass++) {
        const bool shadow = shadow_pass && pass == 0;
        const int gx = shadow ? r.x + sdx : r.x;
        const int gy = shadow ? r.y + sdy : r.y;
        const Rgb c = shadow ? Rgb{0, 0, 0} : colour;
        if (surface) blendGlyphOntoSurface(*surface, gx, gy, g.coverage, c, clip, rotated);
        if (sprite) blendGlyphIntoSprite(*sprite, gx, gy, g.coverage, c, clip, rotated);
    }
}

void KorvaneLabel::drawChar(const char* text, TextFont& font, bool flush, bool log, const Surface16* surface,
                            SpriteInfo* sprite, const ClipRect* clip) {
    if (!font.ttf_font) requireFont(font);
    // The test comes before drawing and asks for no extra room. With 23 columns a horizontal line
    // is full at half-cell 46, so a two-byte character at 45 still goes on this line. The indent
    // compares addresses, so a copy of the sentence font breaks without one.
    if (font.isLineFull(0)) {
        font.newLine();
        // An automatic line break of the window's own text is indented.
        if (&font == &sentence_font) indentLine(font, log);
    }
    // Read after the possible line break and before advance, both of which move the position.
    const int x = toDevice(font.glyphX()), y = toDevice(font.glyphY());
    ClipRect rect;
    drawGlyph(text, font, font.color, x, y, font.is_shadow, surface, sprite, clip, &rect);

    // The drawn rectangle is widened by the shadow here, so the screen copy or dirty area below
    // covers both passes.
    font.addShadow(rect, settings.shade_distance_x, settings.shade_distance_y);
    if (flush) {
        GraphicsState& g = graphics;
        // Immediate display copies the finished composite pixels to the screen. Clipping to both
        // areas keeps the row copies in bounds, and the factor 2 is the size of a 16-bit pixel.
        ClipRect r = intersect(intersect(rect, g.composite().area()), g.screen.area());
        if (!r.empty() && g.screen.pixels) {
            for (int row = r.y; row < r.bottom(); row++)
                std::memcpy(g.screen.row(row) + r.x, g.composite().row(row) + r.x, size_t(r.w) * 2);
            if (g.update_display) g.update_display(r);
        }
    } else if (graphics.isComposite(surface) && !rect.empty()) {
        // The clip decides whether the character is marked at all; the rectangle that is added is
        // not cut down to it.
        if (!clip || !intersect(rect, *clip).empty()) graphics.dirty.addRect(rect.x, rect.y, rect.w, rect.h);
    }

    // The byte count doubles as the width in half-cells: 2 for a two-byte character, 1 for a
    // one-byte one.
    const int bytes = isTwoByte(text) ? 2 : 1;
    font.advance(bytes);
    if (log) text_state.history.append(text, bytes);
}

// The second character goes through drawChar's own line test, so a pair can be split over two
// lines. Nothing is returned: a caller has to work out for itself whether one or two bytes were
// used.
void KorvaneLabel::drawCharPair(const char* text, TextFont& font, bool flush, bool log, const Surface16* surface,
                                SpriteInfo* sprite, const ClipRect* clip) {
    drawChar(text, font, flush, log, surface, sprite, clip);
    if (!isTwoByte(text) && isOrdinaryOneByte(text[1])) drawChar(text + 1, font, flush, log, surface, sprite, clip);
}

// ---- Ruby -------------------------------------------------------------------

void KorvaneLabel::startRuby(const char* text, TextFont& base) {
    // text starts just after the '('. State 1 marks an open group, which is what makes drawString
    // treat a later '/' or ')' as markup.
    TextState& t = text_state;
    t.ruby_state = 1;
    // The copy takes over the base's colour, shadow and direction. Its handle is cleared because
    // the size changes, and drawChar opens the right one at the first ruby character.
    ruby_font = base;
    ruby_font.ttf_font = nullptr;
    // A setting of -1 means half the base size, so 26 gives 13.
    ruby_font.font_size_x = settings.ruby_size_x == -1 ? base.font_size_x / 2 : settings.ruby_size_x;
    ruby_font.font_size_y = settings.ruby_size_y == -1 ? base.font_size_y / 2 : settings.ruby_size_y;

    // base/ruby): the first '/' divides the group; an unclosed group runs to the end.
    int i = 0, base_bytes = 0, ruby_bytes = 0;
    bool in_ruby = false;
    t.ruby_text_start = -1;
    // Offsets count from text: "AB/cd)" gives 2 base bytes, ruby start 3, 2 ruby bytes and end 5.
    // Going byte by byte is enough, since Shift_JIS trail bytes start at 0x40, above both '/' and
    // ')'. A second '/' counts as ruby text.
    for (; text[i] != '\0' && text[i] != ')'; i++) {
        if (text[i] == '/' && !in_ruby) {
            in_ruby = true;
            t.ruby_text_start = i + 1;
        } else if (in_ruby) {
            ruby_bytes++;
        } else {
            base_bytes++;
        }
    }
    // Without a '/' the ruby is empty and starts where the group ends.
    if (t.ruby_text_start < 0) t.ruby_text_start = i;
    t.ruby_end = i;
    t.ruby_base_bytes = base_bytes;
    t.ruby_text_bytes = ruby_bytes;
    // Halving turns bytes into full-width characters. This call can move base to a new line and
    // shifts it by the margin, so it must come before the base text is drawn.
    t.ruby_margin = ruby_font.placeRuby(base, base_bytes / 2, ruby_bytes / 2);
}

void KorvaneLabel::drawRuby(const char* ruby_text, bool flush, bool log, const Surface16* surface,
                            SpriteInfo* sprite) {
    TextState& t = text_state;
    if (settings.ruby_enabled) {
        ruby_font.clearPage();
        // The step uses the same two-byte test as drawChar, keeping the pointer and the writing
        // position together.
        for (const char* p = ruby_text; *p != '\0' && *p != ')';) {
            drawChar(p, ruby_font, flush, log, surface, sprite, nullptr);
            p += isTwoByte(p) ? 2 : 1;
        }
    }
    t.ruby_state = 0;
}

// ---- Strings ----------------------------------------------------------------

void KorvaneLabel::drawString(const char* text, Rgb colour, TextFont& font, bool flush, const Surface16* surface,
                              ClipRect* out_rect, SpriteInfo* sprite) {
    // Ruby markup is recognised only when a sprite is given; otherwise '(', '/' and ')' are drawn
    // as characters.
    TextState& t = text_state;
    const Rgb saved = font.color;
    font.color = colour;
    const TextPosition start = font.position();
    const char* group = nullptr;  // the text after the '(' of a ruby group
    const char* p = text;
    while (*p != '\0') {
        const char c = *p;
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        if (sprite && c == '(') {
            startRuby(p + 1, font);
            group = p + 1;
            ++p;
            continue;
        }
        // The base text has been drawn by now. placeRuby put the margin before it, and this adds
        // the same margin after it. p then jumps to the group's end, and the ruby is drawn if a
        // ')' stands there.
        if (sprite && c == '/' && group && t.ruby_state == 1) {
            font.addLineOffset(t.ruby_margin);
            p = group + t.ruby_end;
            if (*p == ')') {
                drawRuby(group + t.ruby_text_start, false, false, surface, sprite);
                ++p;
            }
            continue;
        }
        // Reached for a group that had no '/', which closes without ruby.
        if (sprite && c == ')' && t.ruby_state == 1) {
            t.ruby_state = 0;
            ++p;
            continue;
        }
        if (isTwoByte(p)) {
            // The check looks at the text after this character, so the break has to happen before
            // the character is drawn.
            if (kinsokuBreak(font, reinterpret_cast<const unsigned char*>(p) + 2)) {
                font.newLine();
                if (&font == &sentence_font) indentLine(font, false);
            }
            drawChar(p, font, false, false, surface, sprite, nullptr);
            p += 2;
            continue;
        }
        // Two-byte characters were consumed above, so a trail byte of 0x5C is not taken for a
        // backslash.
        if (c == '\n' || (c == '\\' && font.backslash_newline)) {
            font.newLine();
            ++p;
            continue;
        }
        drawChar(p, font, false, false, surface, sprite, nullptr);
        if (isOrdinaryOneByte(p[1]) && !isTwoByte(p)) {
            drawChar(p + 1, font, false, false, surface, sprite, nullptr);
            p += 2;
        } else {
            p += 1;
        }
    }
    // A group left open must not carry its state into the next string.
    t.ruby_state = 0;
    font.color = saved;
    // Must follow the last character, since the rectangle runs from start to the current position.
    // The characters were drawn with flush off, so the string is presented once as a whole.
    ClipRect r = font.textRect(start, geometry.scale_num, geometry.scale_den);
    font.addShadow(r, settings.shade_distance_x, settings.shade_distance_y);
    if (flush) graphics.presentRect(r, graphics.currentRefreshMode());
    if (out_rect) *out_rect = r;
}
