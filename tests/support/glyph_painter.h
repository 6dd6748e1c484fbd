// Expected text drawn from the font itself, for tests that compare the
// engine's screen pixel for pixel: each glyph placed at its cell corner in
// game pixels (scaled to the 424 x 318 device), moved by its metrics, its
// shadow one pixel down and right first. The fonts are opened once a size.
#pragma once

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/blend.h"
#include "graphics/sprite_info.h"
#include "tests/support/game_fixture.h"

namespace korvane_test {

// Script coordinates of the 640 x 480 default to the 424 x 318 device.
inline int dev(int v) { return v * 424 / 640; }

// The code points of a UTF-8 text (up to three bytes a character).
inline std::vector<uint16_t> codePoints(const std::string& utf8_text) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < utf8_text.size();) {
        const uint8_t c = uint8_t(utf8_text[i]);
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            out.push_back(uint16_t(((c & 0x1F) << 6) | (utf8_text[i + 1] & 0x3F)));
            i += 2;
        } else {
            out.push_back(uint16_t(((c & 0x0F) << 12) | ((utf8_text[i + 1] & 0x3F) << 6) | (utf8_text[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return out;
}

class GlyphPainter {
public:
    GlyphPainter() = default;
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    ~GlyphPainter() {
        for (auto& f : fonts) TTF_CloseFont(f.second);
    }

    // One glyph whose cell corner is (x, y) in game pixels, its font size in
    // game pixels, onto a surface or into a sprite's image (one of the two).
    void paint(Surface16* surface, SpriteInfo* sprite, uint16_t code, int x, int y, int size, Rgb colour,
               bool shadow, bool rotated = false) {
        TTF_Font* font = fontOf(dev(size));
        ASSERT_NE(font, nullptr);
        int minx, maxx, miny, maxy, advance;
        ASSERT_EQ(TTF_GlyphMetrics(font, code, &minx, &maxx, &miny, &maxy, &advance), 0);
        const SDL_Color white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
        SDL_Surface* image = TTF_RenderGlyph_Shaded(font, code, white, black);
        ASSERT_NE(image, nullptr);
        CoverageMap map{static_cast<const uint8_t*>(image->pixels), image->w, image->h, image->pitch};
        int gx = dev(x) + minx;
        const int gy = dev(y) + TTF_FontAscent(font) - maxy;
        if (rotated) gx += miny - minx;
        if (surface) {
            if (shadow) blendGlyphOntoSurface(*surface, gx + 1, gy + 1, map, Rgb{0, 0, 0}, nullptr, rotated);
            blendGlyphOntoSurface(*surface, gx, gy, map, colour, nullptr, rotated);
        } else {
            if (shadow) blendGlyphIntoSprite(*sprite, gx + 1, gy + 1, map, Rgb{0, 0, 0}, nullptr, rotated);
            blendGlyphIntoSprite(*sprite, gx, gy, map, colour, nullptr, rotated);
        }
        SDL_FreeSurface(image);
    }

private:
    TTF_Font* fontOf(int points) {
        for (auto& f : fonts)
            if (f.first == points) return f.second;
        TTF_Font* f = TTF_OpenFont(testFontPath().c_str(), points);
        fonts.push_back({points, f});
        return f;
    }
    std::vector<std::pair<int, TTF_Font*>> fonts;
};

}  // namespace korvane_test
