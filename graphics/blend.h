// Drawing records and glyphs onto 16-bit surfaces, and the whole-area colour
// passes. Every result follows the spread-form arithmetic of pixel.h exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixel.h"
#include "graphics/sprite_info.h"
#include "graphics/sprite_transform.h"
#include "graphics/surface.h"

// Draws the current cell with its top-left corner at (x, y), within clip and the
// surface. opacity 0..256 (values outside are held to that range).
void blendSprite(const SpriteInfo& sprite, const Surface16& surface, int x, int y,
                 const ClipRect& clip, int opacity);

// Draws a transformed record through the inverse of its matrix and within
// the corners of `transform`; (x, y) is the centre.
void blendTransformed(const SpriteInfo& sprite, const SpriteTransform& transform, const Surface16& surface, int x,
                      int y, const ClipRect& clip, int opacity);
// The same with the transform derived from the record as it is.
void blendTransformed(const SpriteInfo& sprite, const Surface16& surface, int x, int y,
                      const ClipRect& clip, int opacity);

// Blends a glyph into the record's image and alpha at (x, y) relative to the
// current cell. clip (in the same coordinates) may be null. rotated turns the
// glyph a quarter turn clockwise.
void blendGlyphIntoSprite(SpriteInfo& sprite, int x, int y, const CoverageMap& glyph, Rgb colour,
                          const ClipRect* clip, bool rotated);
void blendGlyphOntoSurface(const Surface16& surface, int x, int y, const CoverageMap& glyph,
                           Rgb colour, const ClipRect* clip, bool rotated);

// A glyph made ready for the two glyph blends above, for the text path that
// draws each character with its shadow, first onto a surface and then into a
// record: the coverage turned as it lands (so drawing never turns it again),
// the factor of every pixel onto a surface in rows of whole 8-pixel groups,
// and what the shadow and the glyph together leave in pixels of a record that
// are still clear. The results are exactly those of the blends above.
struct PreparedGlyph {
    bool ready = false;
    // What it was made for.
    const uint8_t* source = nullptr;  // the coverage it was made from
    bool rotated = false;
    bool shadow = false;
    int shade_dx = 0, shade_dy = 0;
    uint16_t colour = 0;  // RGB565
    // The glyph as it lands: w x h.
    int w = 0, h = 0;
    int groups = 0;                 // 8-pixel groups per row
    std::vector<uint8_t> coverage;  // h rows of w
    std::vector<int16_t> factors;      // h rows of groups x 8: coverage >> 3, 0 past w
    std::vector<int16_t> neg_factors;  // the same negated, for the shadow
    std::vector<uint32_t> used;     // per row: bit k set when group k has a factor
    // The shadow and the glyph over clear pixels (alpha 0, pixel 0). The box
    // is relative to the glyph's corner.
    int patch_x = 0, patch_y = 0, patch_w = 0, patch_h = 0, patch_groups = 0;
    std::vector<uint8_t> patch_alpha;    // patch_h rows of patch_groups x 8
    std::vector<uint16_t> patch_pixels;  // the same
    std::vector<uint32_t> patch_used;
};

// Glyphs up to this size (either way) are prepared; larger ones are drawn by
// the plain blends.
constexpr int PREPARED_GLYPH_LIMIT = 256;

// Makes p ready for glyph turned or not, with a shadow at (shade_dx, shade_dy)
// in black or none, in colour. Only what changed is made again. False when the
// glyph is too large or empty: draw it with the plain blends.
bool makePreparedGlyph(PreparedGlyph& p, const CoverageMap& glyph, bool rotated, bool shadow, int shade_dx,
                       int shade_dy, Rgb colour);
inline bool prepareGlyph(PreparedGlyph& p, const CoverageMap& glyph, bool rotated, bool shadow, int shade_dx,
                         int shade_dy, Rgb colour) {
    if (!shadow) shade_dx = shade_dy = 0;
    if (p.ready && p.source == glyph.pixels && p.rotated == rotated && p.shadow == shadow && p.shade_dx == shade_dx &&
        p.shade_dy == shade_dy && p.colour == rgbTo565(colour))
        return true;
    return makePreparedGlyph(p, glyph, rotated, shadow, shade_dx, shade_dy, colour);
}

// blendGlyphOntoSurface of a prepared glyph at (x, y), in colour (RGB565).
void blendPreparedOntoSurface(const Surface16& surface, int x, int y, const PreparedGlyph& p, uint16_t colour,
                              const ClipRect* clip);
// The shadow (when prepared with one) and then the glyph, with its corner at
// (x, y), into the record: as blendGlyphIntoSprite for the shadow in black
// and then for the glyph in the prepared colour.
void blendPreparedIntoSprite(SpriteInfo& sprite, int x, int y, const PreparedGlyph& p, const ClipRect* clip);

// The glyph and shading loops run 16 pixels to an instruction where the
// processor has 256-bit vectors (AVX2), else 8. Tests turn them off to check
// the narrow loops; returns the previous setting.
bool useWideVectors(bool on);

// One row of blendSprite: alpha per pixel, opacity 0..256.
void blendRow(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int n, int opacity);

// Colour passes over an area of the surface.
void negativePass(const Surface16& surface, const ClipRect& area);
void monochromePass(const Surface16& surface, const ClipRect& area, const Rgb table[256]);
// Darkens the area by the 8-bit window colour, component by component.
void shadeArea(const Surface16& surface, const ClipRect& area, Rgb window_color);
