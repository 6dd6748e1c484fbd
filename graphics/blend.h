// Drawing records and glyphs onto 16-bit surfaces, and the whole-area colour
// passes. Every result follows the spread-form arithmetic of pixel.h exactly.
#pragma once

#include "graphics/pixel.h"
#include "graphics/sprite_info.h"
#include "graphics/surface.h"

// Draws the current cell with its top-left corner at (x, y), within clip and the
// surface. opacity 0..256 (values outside are held to that range).
void blendSprite(const SpriteInfo& sprite, const Surface16& surface, int x, int y,
                 const ClipRect& clip, int opacity);

// Draws a transformed record through its inverse matrix; (x, y) is the centre.
void blendTransformed(const SpriteInfo& sprite, const Surface16& surface, int x, int y,
                      const ClipRect& clip, int opacity);

// Blends a glyph into the record's image and alpha at (x, y) relative to the
// current cell. clip (in the same coordinates) may be null. rotated turns the
// glyph a quarter turn clockwise.
void blendGlyphIntoSprite(SpriteInfo& sprite, int x, int y, const CoverageMap& glyph, Rgb colour,
                          const ClipRect* clip, bool rotated);
void blendGlyphOntoSurface(const Surface16& surface, int x, int y, const CoverageMap& glyph,
                           Rgb colour, const ClipRect* clip, bool rotated);

// One row of blendSprite: alpha per pixel, opacity 0..256.
void blendRow(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int n, int opacity);

// Colour passes over an area of the surface.
void negativePass(const Surface16& surface, const ClipRect& area);
void monochromePass(const Surface16& surface, const ClipRect& area, const Rgb table[256]);
// Darkens the area by the 8-bit window colour, component by component.
void shadeArea(const Surface16& surface, const ClipRect& area, Rgb window_color);
