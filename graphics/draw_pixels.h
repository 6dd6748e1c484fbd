// Pixel and layout arithmetic of the drawing commands, on plain buffers:
// copies from the button sheet, key-colour gradients, the monochrome table,
// bar widths, the area drawn through a given matrix, and the screenshot's
// working-format copy and size.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixel.h"
#include "graphics/sprite_info.h"
#include "graphics/sprite_transform.h"
#include "graphics/surface.h"

// Fills the whole surface with one pixel value.
void fillSurface(const Surface16& surface, uint16_t pixel);

// A straight copy (blt's, and whole-screen copies): the rectangle (sx, sy, w,
// h) of source onto dest at (dx, dy), clipped to both surfaces (what is
// clipped away on one side moves the other with it). Returns the rectangle of
// dest written; empty when none.
ClipRect copySurfaceRect(const ReadSurface16& source, const Surface16& dest, int64_t dx, int64_t dy, int64_t sx,
                       int64_t sy, int64_t w, int64_t h);

// blt's scaled copy. Destination columns run from min(dx, dx + dw) to
// max(dx, dx + dw) - 1 and rows likewise, clipped to dest; pixel (x, y) takes
// the sheet pixel at column (x - dx) x sw / dw + sx and row (y - dy) x sh / dh
// + sy (truncating division, so negative sizes mirror), black where that lies
// outside the sheet. dw and dh must not be 0. columns is a work buffer kept by
// the caller. Returns the rectangle of dest written; empty when none.
ClipRect scaleSheetRect(const Surface16& sheet, const Surface16& dest, int dx, int dy, int dw, int dh, int sx,
                        int sy, int sw, int sh, std::vector<int32_t>& columns);

// sp_rgb_gradation on a record's image: every pixel equal to the key (reduced
// to RGB565 by truncation) in the rows from the first to the last row holding
// the key is recoloured with the row's colour, from first at the top row to
// last at the bottom row, and its alpha byte becomes opacity (held to 0..255).
// Components are held to 0..255. Nothing without an image.
void keyColourGradient(SpriteInfo& sp, Rgb first, Rgb last, Rgb key, int opacity);

// monocro's table: entry i is (i x R >> 8, i x G >> 8, i x B >> 8).
void makeMonochromeTable(Rgb tint, Rgb table[256]);

// A bar's width at value: full_width x value / max_value, 0 for a maximum of
// 0, computed without overflow.
int64_t barWidth(int full_width, int value, int max_value);

// A shake's duration: the given one, raised to 4 x amplitude when smaller.
int shakeDuration(int amplitude, int duration);

// drawsp3's matrix [m00, m01; m10, m11] into sp.matrix; with det = (m00 x m11
// - m10 x m01) / 1000 not 0, t.inverse = [m11, -m01; -m10, m00] x 1000 / det
// (entries held to the int range). Returns false when det is 0 (t.inverse
// kept).
bool setGivenMatrix(SpriteInfo& sp, SpriteTransform& t, int m00, int m01, int m10, int m11);

// The area blendTransformed needs for sp drawn through t.inverse with its
// centre at (x, y): t.corners (in the order blendTransformed walks them,
// mirrored maps included) and t.bounds of the quadrilateral that the inverse
// maps onto the current cell, widened by a margin of two source pixels and
// one destination pixel so that no pixel of the cell is cut off. Returns
// false, with empty bounds, when the inverse is singular.
bool areaFromInverse(const SpriteInfo& sp, SpriteTransform& t, int x, int y);

// The working-format copy of a 16-bit screen: each component shifted up by
// what RGB565 lost (R << 3, G << 2, B << 3), alpha 255. False when the memory
// cannot be had.
bool workingCopyOf(const Surface16& screen, ArgbImage& out);

// Largest screenshot side and area kept; larger sizes are refused.
constexpr int MAX_SCREENSHOT_SIDE = 16383;
constexpr int64_t MAX_SCREENSHOT_AREA = int64_t(1) << 24;

// getscreenshot's size: sides below 1 become 1. False when a side is over
// MAX_SCREENSHOT_SIDE or the area over MAX_SCREENSHOT_AREA.
bool screenshotSize(int64_t width, int64_t height, int* out_w, int* out_h);
