/*
 * Draws in software on 16-bit 565 pixels: sprites with an alpha plane, straight or through an
 * inverse matrix, glyphs from coverage bytes, and passes that invert, recolour or darken an area.
 * Positions are cut to the clip and the target before pixels are touched. Glyphs have two routes:
 * one goes pixel by pixel and takes any position, the other uses a PreparedGlyph, which
 * makePreparedGlyph must have filled, in groups of 8 or 16 pixels and falls back to the first near
 * an edge. The shared flag wide_vectors picks between two builds of the group loops at run time.
 */
#include "graphics/blend.h"
#include "graphics/blend_lanes.h"

#include <algorithm>
#include <cstring>

namespace {

typedef uint8_t U8x8 __attribute__((vector_size(8)));

// Turns alpha 0..255 and opacity 0..256 into a factor of 0..32. Alpha 200 at opacity 128 gives
// 25600 >> 11 = 12. Full alpha at full opacity would come to only 31 by the shift, so that pair is
// lifted to 32, a plain copy of the source.
inline uint32_t blendFactor(uint32_t a, uint32_t opacity) {
    return a == 255 && opacity == 256 ? 32 : (opacity * a) >> 11;
}

// Keeps opacity in 0..256 before it is cast to unsigned; the 16-bit products in blendRow depend on
// that range.
int clampOpacity(int opacity) { return std::max(0, std::min(opacity, 256)); }

int floorDiv(int64_t a, int64_t b) {
    // Truncating division, as the edge arithmetic is defined.
    return int(a / b);
}

}  // namespace

// Blends n pixels in groups of 8 and finishes the rest one by one, with the same factors in both
// loops so that a pixel's result does not depend on where the row starts. The opacity is not
// clamped here: callers pass 0..256.
void blendRow(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int n, int opacity) {
    const uint32_t op = uint32_t(opacity);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a8;
        std::memcpy(&a8, alpha + i, 8);
        if (a8 == 0) {
            // Clear runs (most of the text layer) are passed 32 pixels at a time.
            while (i + 40 <= n) {
                // The group at i is already known to be clear, so the 32 alpha bytes after it are
                // tested. When they are clear too, i moves to the last of the tested groups, which
                // keeps that fact true for the next turn; the outer loop's own step then passes
                // that group.
                uint64_t q[4];
                std::memcpy(q, alpha + i + 8, 32);
                if (q[0] | q[1] | q[2] | q[3]) break;
                i += 32;
            }
            continue;
        }
        if (a8 == ~uint64_t(0) && op == 256) {
            std::memcpy(dst + i, src + i, 16);
            continue;
        }
        U8x8 av;
        std::memcpy(&av, alpha + i, 8);
        U16x8 a = __builtin_convertvector(av, U16x8);
        // The product fits 16 bits, since 255 * 256 = 65280. A higher opacity would wrap.
        U16x8 f = (a * uint16_t(op)) >> 11;
        // A vector comparison yields all ones in the lanes that match, so the mask with 1 adds
        // exactly 1 there and lifts 31 to 32, as blendFactor does.
        if (op == 256) f += (a == 255) & 1;
        U16x8 d, s;
        std::memcpy(&d, dst + i, 16);
        std::memcpy(&s, src + i, 16);
        U16x8 r = blend8(d, s, I16x8(f));
        std::memcpy(dst + i, &r, 16);
    }
    for (; i < n; i++) {
        uint32_t a = alpha[i];
        if (a == 0) continue;
        if (a == 255 && op == 256)
            dst[i] = src[i];
        else
            dst[i] = blend565(dst[i], src[i], blendFactor(a, op));
    }
}

// Draws one cell of the sprite without scaling, its top left corner at x, y. Cells lie side by
// side in the image, so the cell shifts only the source column, never the row.
void blendSprite(const SpriteInfo& sp, const Surface16& surface, int x, int y,
                 const ClipRect& clip, int opacity) {
    if (!sp.image || !sp.alpha) return;
    opacity = clampOpacity(opacity);
    if (opacity == 0) return;
    const OwnedSurface16& img = *sp.image;
    const int cell_left = sp.cellLeft();
    // The source never reaches past the image, whatever rect says.
    int w = std::min<int>(sp.rect.w, img.w - cell_left);
    int h = std::min<int>(sp.rect.h, img.h);
    ClipRect dst = intersect(intersect({x, y, w, h}, clip), surface.area());
    if (dst.empty()) return;
    // What the clip or the surface cut off at the left and top is skipped in the source as well.
    // With x = -5 and a clip starting at 0, reading begins 5 pixels into the cell.
    const int sx = cell_left + (dst.x - x), sy = dst.y - y;
    for (int r = 0; r < dst.h; r++) {
        const uint16_t* src = img.row(sy + r) + sx;
        // The alpha plane is packed by the image width, while pixel rows are found through
        // img.row, so the two offsets are worked out separately.
        const uint8_t* a = sp.alpha + size_t(sy + r) * size_t(img.w) + sx;
        blendRow(surface.row(dst.y + r) + dst.x, src, a, dst.w, opacity);
    }
}

// Derives the transform anew on each call. The overload below takes one the caller already has,
// which must belong to this sprite.
void blendTransformed(const SpriteInfo& sp, const Surface16& surface, int x, int y,
                      const ClipRect& clip, int opacity) {
    if (!sp.image || !sp.alpha) return;
    blendTransformed(sp, deriveTransform(sp), surface, x, y, clip, opacity);
}

// Walks the target rows of the transformed shape, finds each row's span from the four corners, and
// maps every pixel of the span back into the cell through the inverse matrix. The point x, y is
// where the middle of the cell lands.
void blendTransformed(const SpriteInfo& sp, const SpriteTransform& tf, const Surface16& surface, int x, int y,
                      const ClipRect& clip, int opacity) {
    if (!sp.image || !sp.alpha || !tf.drawable) return;
    opacity = clampOpacity(opacity);
    if (opacity == 0) return;
    const ClipRect& b = tf.bounds;
    ClipRect overlap = intersect(b, clip);
    if (overlap.empty()) return;
    // Rows run from top up to but not including bottom, whereas the columns below are kept with
    // both ends included.
    const int top = std::max({b.y, clip.y, 0});
    const int bottom = std::min({b.bottom(), clip.bottom(), surface.h});
    const OwnedSurface16& img = *sp.image;
    const int cell_x = int(sp.rect.w) * sp.cell;
    // Source limits: the cell, and never past the image.
    const int u_limit = std::min<int>(sp.rect.w, img.w - cell_x);
    const int v_limit = std::min<int>(sp.rect.h, img.h);
    if (u_limit <= 0 || v_limit <= 0 || cell_x < 0) return;
    // The matrix entries are fixed point with 10 fraction bits, so 1024 stands for 1. They are
    // widened to 64 bits so that the products with dx and dy do not overflow.
    const int64_t i00 = tf.inverse[0][0], i01 = tf.inverse[0][1];
    const int64_t i10 = tf.inverse[1][0], i11 = tf.inverse[1][1];
    const int half_w = sp.rect.w / 2, half_h = sp.rect.h / 2;
    const uint32_t op = uint32_t(opacity);

    for (int i = top; i < bottom; i++) {
        int64_t left = overlap.x, right = int64_t(overlap.right()) - 1;
        // Each sloping edge is treated as an endless line that cuts the span: edges running down
        // the screen bound it on the left, edges running up bound it on the right. This needs a
        // convex shape with its corners in that order; the opposite order would leave the spans
        // empty or wrong.
        for (int k = 0; k < 4; k++) {
            const IntPoint& p = tf.corners[k];
            const IntPoint& q = tf.corners[(k + 1) & 3];
            // A level edge bounds no column, and the division below would be by zero.
            if (p.y == q.y) continue;
            // Where the edge crosses row i. From (10, 0) to (4, 4), row 1 gives -6 / 4 = -1 and so
            // column 9.
            int64_t cross = int64_t(p.x) + floorDiv((int64_t(i) - p.y) * (int64_t(q.x) - p.x), int64_t(q.y) - p.y);
            if (q.y > p.y)
                left = std::max(left, cross);
            else
                right = std::min(right, cross);
        }
        left = std::max<int64_t>(left, 0);
        right = std::min<int64_t>(right, surface.w - 1);
        if (left > right) continue;
        const int64_t dy = i - y;
        // The part of the source position that stays the same along a row is worked out once. Both
        // products are shifted down separately, so joining them before the shift would round
        // differently and move some samples by one.
        const int64_t u_row = ((i01 * dy) >> 10) + half_w;
        const int64_t v_row = ((i11 * dy) >> 10) + half_h;
        uint16_t* dst = surface.row(i);
        for (int64_t j = left; j <= right; j++) {
            const int64_t dx = j - x;
            // With i00 = 512, a sprite drawn at twice its width, dx = 3 gives 1536 >> 10 = 1, one
            // column right of the middle. The shift rounds down for negative dx as well, so dx =
            // -1 gives -1.
            const int64_t u = u_row + ((i00 * dx) >> 10);
            const int64_t v = v_row + ((i10 * dx) >> 10);
            // The edges are rounded on their own, so a pixel of the span can still map just
            // outside the cell. This test keeps such a sample from reading a neighbouring cell or
            // memory past the image.
            if (u < 0 || u >= u_limit || v < 0 || v >= v_limit) continue;
            const size_t at = size_t(v) * size_t(img.w) + size_t(cell_x + u);
            const uint32_t a = sp.alpha[at];
            if (a == 0) continue;
            const uint16_t s = img.row(int(v))[cell_x + u];
            dst[j] = a == 255 && op == 256 ? s : blend565(dst[j], s, blendFactor(a, op));
        }
    }
}

namespace {

// Where a glyph lands: the destination rectangle on the target and, for each
// destination pixel, the coverage byte that belongs there.
struct GlyphPlacement {
    ClipRect dst;  // in target coordinates
    int gx = 0;    // target x of the glyph's origin
    int gy = 0;
    bool rotated = false;
    const CoverageMap* glyph = nullptr;
    // Coverage for target pixel (tx, ty) inside dst.
    uint8_t at(int tx, int ty) const {
        // Rotation is a quarter turn clockwise: target columns run up the glyph's rows and target
        // rows run along its columns. For a glyph 8 rows high, the top left target pixel reads row
        // 7, column 0. The caller must stay inside dst, as nothing is checked here.
        int r = ty - gy, c = tx - gx;
        if (rotated) return glyph->pixels[size_t(glyph->h - 1 - c) * size_t(glyph->pitch) + size_t(r)];
        return glyph->pixels[size_t(r) * size_t(glyph->pitch) + size_t(c)];
    }
};

// Cuts the glyph's box to the limit and the optional clip. The origin gx, gy stays uncut, so at()
// still finds the right coverage byte when the left or top is cut off. The placement points at the
// glyph, which must outlive it.
GlyphPlacement placeGlyph(int gx, int gy, const CoverageMap& glyph, bool rotated, ClipRect limit,
                          const ClipRect* clip) {
    GlyphPlacement p;
    p.gx = gx;
    p.gy = gy;
    p.rotated = rotated;
    p.glyph = &glyph;
    int w = rotated ? glyph.h : glyph.w, h = rotated ? glyph.w : glyph.h;
    p.dst = intersect({gx, gy, w, h}, limit);
    if (clip) p.dst = intersect(p.dst, *clip);
    // A glyph without pixels gets a box of no width, so that callers leave before at() reads
    // anything.
    if (!glyph.pixels) p.dst.w = 0;
    return p;
}

// The blendGlyphIntoSprite arithmetic of one pixel: alpha rises by the
// coverage over what is left, the pixel moves toward the colour by coverage
// over the new alpha. a' is at least 2 for any g > 0.
inline void glyphPixelIntoSprite(uint16_t& pixel, uint8_t& alpha, uint32_t g, uint16_t c565) {
    // Zero coverage must leave here: over a clear pixel the new alpha would be 0 and the division
    // below would fail.
    if (g == 0) return;
    // Alpha 128 under coverage 128 gives 127 * 127 >> 8 = 63, so the new alpha is 192 and the
    // factor 4096 / 192 = 21. The new alpha is never less than g, which keeps the factor at 32 or
    // below.
    const uint32_t a2 = 255 - (((255 - uint32_t(alpha)) * (255 - g)) >> 8);
    alpha = uint8_t(a2);
    pixel = blend565(pixel, c565, (g * 32) / a2);
}

void glyphIntoSprite(SpriteInfo& sp, int x, int y, const CoverageMap& glyph, uint16_t c565, const ClipRect* clip,
                     bool rotated) {
    if (!sp.image || !sp.alpha) return;
    const OwnedSurface16& img = *sp.image;
    const int cell_left = sp.cellLeft();
    ClipRect shifted;
    // Callers give the clip relative to the cell, while the placement works in image coordinates.
    // The limit itself is the whole image, so it is the clip that holds a glyph within its cell.
    if (clip) shifted = {clip->x + cell_left, clip->y, clip->w, clip->h};
    GlyphPlacement p = placeGlyph(cell_left + x, y, glyph, rotated, img.area(), clip ? &shifted : nullptr);
    if (p.dst.empty()) return;
    for (int ty = p.dst.y; ty < p.dst.bottom(); ty++) {
        uint16_t* row = img.row(ty);
        uint8_t* arow = sp.alpha + size_t(ty) * size_t(img.w);
        for (int tx = p.dst.x; tx < p.dst.right(); tx++) glyphPixelIntoSprite(row[tx], arow[tx], p.at(tx, ty), c565);
    }
}

void glyphOntoSurface(const Surface16& surface, int x, int y, const CoverageMap& glyph, uint16_t c565,
                      const ClipRect* clip, bool rotated) {
    GlyphPlacement p = placeGlyph(x, y, glyph, rotated, surface.area(), clip);
    if (p.dst.empty()) return;
    for (int ty = p.dst.y; ty < p.dst.bottom(); ty++) {
        uint16_t* row = surface.row(ty);
        for (int tx = p.dst.x; tx < p.dst.right(); tx++) {
            uint32_t g = p.at(tx, ty);
            // Coverage up to 7 gives factor 0 and would change nothing. Full coverage gives 31
            // here, not 32, the same factor a prepared glyph stores.
            if (g > 7) row[tx] = blend565(row[tx], c565, g >> 3);
        }
    }
}

typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef int16_t I16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));

// A group of 8 or 16 pixels (U, I: the vector types) toward a colour whose
// components are cr, cg, cb, each pixel by its own factor 0..31:
// d + floor((c - d) x f / 32) per component, which is the spread-form blend.
// Toward black the factors come negated, d + floor(d x -f / 32).
template <typename U, typename I, bool BLACK>
inline __attribute__((always_inline)) void towardColour(uint16_t* dst, const int16_t* factors, int16_t cr,
                                                       int16_t cg, int16_t cb) {
    // Copied through memcpy because a glyph may start at any column, so dst need not be aligned
    // for a vector.
    U d;
    I f;
    std::memcpy(&d, dst, sizeof d);
    std::memcpy(&f, factors, sizeof f);
    // The components go into signed lanes because the difference to the colour can be negative.
    // The largest product, 63 * 31, fits easily, and the signed shift rounds down: a component of
    // 31 going to 0 with factor 1 gets -31 >> 5 = -1 and becomes 30.
    I r = I(d >> 11), g = I((d >> 5) & 63), b = I(d & 31);
    if (BLACK) {
        r += (r * f) >> 5;
        g += (g * f) >> 5;
        b += (b * f) >> 5;
    } else {
        r += ((cr - r) * f) >> 5;
        g += ((cg - g) * f) >> 5;
        b += ((cb - b) * f) >> 5;
    }
    // Factors of 0..31 never carry a component past the colour it moves to, so the three fields
    // cannot spill into each other and need no masking.
    const U out = (U(r) << 11) | (U(g) << 5) | U(b);
    std::memcpy(dst, &out, sizeof out);
}

// The rows of a prepared glyph onto a surface, its corner at dst. Groups are
// 16 pixels wide, the last one 8 when that is all the row has left.
template <bool BLACK>
inline __attribute__((always_inline)) void surfaceRows(uint16_t* dst, size_t pitch, const PreparedGlyph& p,
                                                      uint16_t colour) {
    // The colour is split once for all the rows. Factors are stored row after row, padded to whole
    // groups, so f steps by the stride while dst steps by the surface pitch.
    const int16_t cr = int16_t(colour >> 11), cg = int16_t((colour >> 5) & 63), cb = int16_t(colour & 31);
    const int stride = p.groups * 8;
    const int16_t* f = BLACK ? p.neg_factors.data() : p.factors.data();
    const uint32_t* used_rows = p.used.data();
    if (stride == 16) {
        // Most glyphs of text: one group of 16 a row.
        for (int r = 0; r < p.h; r++, dst += pitch, f += 16)
            if (used_rows[r]) towardColour<U16x16, I16x16, BLACK>(dst, f, cr, cg, cb);
        return;
    }
    for (int r = 0; r < p.h; r++, dst += pitch, f += stride) {
        uint32_t used = used_rows[r];
        if (!used) continue;
        int c = 0;
        // Bit k of used stands for the 8 pixels from column 8k. A group of 16 therefore takes two
        // bits, and the shift keeps the current group's bits lowest.
        for (; c + 16 <= stride; c += 16, used >>= 2)
            if (used & 3) towardColour<U16x16, I16x16, BLACK>(dst + c, f + c, cr, cg, cb);
        // With an odd number of groups 8 pixels are left, and their bit has been shifted down to
        // bit 0 by now.
        if (c < stride && (used & 1)) towardColour<U16x8, I16x8, BLACK>(dst + c, f + c, cr, cg, cb);
    }
}

typedef uint64_t U64x2 __attribute__((vector_size(16)));

// Whether n pixels of a record (SA <= n <= 2 SA) are all clear, alpha and
// pixel 0, read as two overlapping runs of SA alpha bytes and SA pixels.
template <int SA>
inline __attribute__((always_inline)) bool runClear(const uint16_t* row, const uint8_t* arow, int n) {
    U64x2 t{};
    // For n = 13 and SA = 8 the halves cover pixels 0..7 and 5..12. The overlap is harmless, and
    // the whole run is tested without a loop for the tail.
    for (int half = 0; half < 2; half++) {
        const int at = half ? n - SA : 0;
        for (int i = 0; i < SA; i += 16) {
            U64x2 v{};
            std::memcpy(&v, arow + at + i, SA < 16 ? SA : 16);
            t |= v;
        }
        // The colour has to be 0 as well as the alpha. Blending starts from the stored colour even
        // where alpha is 0, so a leftover colour would give another result than the patch, which
        // was drawn over zero pixels.
        for (int i = 0; i < SA * 2; i += 16) {
            U64x2 v;
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(row + at) + i, 16);
            t |= v;
        }
    }
    return (t[0] | t[1]) == 0;
}

// n pixels and alpha bytes from the patch, as two overlapping runs of SA.
template <int SA>
inline __attribute__((always_inline)) void copyRun(uint16_t* row, uint8_t* arow, const uint16_t* patch,
                                                  const uint8_t* patch_alpha, int n) {
    uint8_t a0[SA], a1[SA];
    uint16_t p0[SA], p1[SA];
    std::memcpy(a0, patch_alpha, SA);
    std::memcpy(a1, patch_alpha + n - SA, SA);
    std::memcpy(p0, patch, SA * 2);
    std::memcpy(p1, patch + n - SA, SA * 2);
    // Where the two runs overlap, both write the same patch values, so the order of the stores
    // does not matter.
    std::memcpy(arow, a0, SA);
    std::memcpy(arow + n - SA, a1, SA);
    std::memcpy(row, p0, SA * 2);
    std::memcpy(row + n - SA, p1, SA * 2);
}

// A group of n pixels (8 or 16) of a record that are all clear takes the
// patch; true when it did.
template <int N>
inline __attribute__((always_inline)) bool patchIfClear(uint16_t* row, uint8_t* arow, const uint16_t* patch,
                                                       const uint8_t* patch_alpha) {
    // For 8 pixels this is one word of alpha and two of colour, for 16 pixels twice as much.
    uint64_t a[N / 8], px[N / 4];
    std::memcpy(a, arow, sizeof a);
    std::memcpy(px, row, sizeof px);
    uint64_t any = 0;
    for (uint64_t v : a) any |= v;
    for (uint64_t v : px) any |= v;
    if (any) return false;
    std::memcpy(arow, patch_alpha, N);
    std::memcpy(row, patch, N * 2);
    return true;
}

// Both passes, pixel by pixel, over columns [c0, c1) of patch row r.
void bothPassesByPixel(uint16_t* row, uint8_t* arow, const PreparedGlyph& p, int r, int c0, int c1) {
    // Patch column 0 is the leftmost of glyph and shadow. With a shadow at -2, patch_x is -2: the
    // glyph starts at patch column 2 and the shadow at column 0.
    const int gx = -p.patch_x, gy = -p.patch_y;
    const int sx = p.shade_dx - p.patch_x, sy = p.shade_dy - p.patch_y;
    // The last group may run past the patch into its padding, where there is nothing to draw.
    c1 = std::min(c1, p.patch_w);
    // Doing the shadow and then the glyph for one pixel at a time equals two full passes, because
    // no pixel depends on its neighbours. Within a pixel the shadow must come first, or it would
    // darken the glyph.
    for (int c = c0; c < c1; c++) {
        if (p.shadow) {
            const int gr = r - sy, gc = c - sx;
            if (gr >= 0 && gr < p.h && gc >= 0 && gc < p.w)
                glyphPixelIntoSprite(row[c], arow[c], p.coverage[size_t(gr) * size_t(p.w) + size_t(gc)], 0);
        }
        const int gr = r - gy, gc = c - gx;
        if (gr >= 0 && gr < p.h && gc >= 0 && gc < p.w)
            glyphPixelIntoSprite(row[c], arow[c], p.coverage[size_t(gr) * size_t(p.w) + size_t(gc)], p.colour);
    }
}

// One patch row by groups of 16 and 8: clear groups take the patch, the
// others both passes pixel by pixel.
inline void spriteRowByGroups(uint16_t* row, uint8_t* arow, const uint16_t* patch, const uint8_t* patch_alpha,
                              const PreparedGlyph& p, int r, uint32_t used) {
    // The groups may include padding columns. There the patch holds zeros and is only copied onto
    // pixels that are zero already, so nothing changes, but the columns must exist in the row.
    const int stride = p.patch_groups * 8;
    int c = 0;
    for (; c + 16 <= stride; c += 16, used >>= 2)
        if ((used & 3) && !patchIfClear<16>(row + c, arow + c, patch + c, patch_alpha + c))
            bothPassesByPixel(row, arow, p, r, c, c + 16);
    if (c < stride && (used & 1) && !patchIfClear<8>(row + c, arow + c, patch + c, patch_alpha + c))
        bothPassesByPixel(row, arow, p, r, c, c + 8);
}

// Rows of 8 to 16 (SA 8) or 17 to 32 (SA 16) pixels: a clear row takes its
// patch row in two overlapping runs, which never reach past the box.
template <int SA>
inline __attribute__((always_inline)) void spriteRowsByRuns(uint16_t* row, uint8_t* arow, size_t pitch,
                                                           size_t apitch, const PreparedGlyph& p) {
    const int stride = p.patch_groups * 8, n = p.patch_w;
    const uint16_t* patch = p.patch_pixels.data();
    const uint8_t* patch_alpha = p.patch_alpha.data();
    for (int r = 0; r < p.patch_h; r++, row += pitch, arow += apitch, patch += stride, patch_alpha += stride) {
        const uint32_t used = p.patch_used[size_t(r)];
        if (!used) continue;
        // One lit pixel anywhere in the row, for instance from an earlier letter, sends the row to
        // the groups, where the parts still clear can take the patch.
        if (runClear<SA>(row, arow, n)) copyRun<SA>(row, arow, patch, patch_alpha, n);
        else spriteRowByGroups(row, arow, patch, patch_alpha, p, r, used);
    }
}

inline __attribute__((always_inline)) void spriteRows(uint16_t* row, uint8_t* arow, size_t pitch, size_t apitch,
                                                     const PreparedGlyph& p) {
    // The two overlapping runs only work for widths from one run to two, hence the two ranges.
    // Narrower and wider patches go by groups.
    if (p.patch_w >= 8 && p.patch_w <= 16) return spriteRowsByRuns<8>(row, arow, pitch, apitch, p);
    if (p.patch_w > 16 && p.patch_w <= 32) return spriteRowsByRuns<16>(row, arow, pitch, apitch, p);
    const int stride = p.patch_groups * 8;
    const uint16_t* patch = p.patch_pixels.data();
    const uint8_t* patch_alpha = p.patch_alpha.data();
    for (int r = 0; r < p.patch_h; r++, row += pitch, arow += apitch, patch += stride, patch_alpha += stride) {
        const uint32_t used = p.patch_used[size_t(r)];
        if (used) spriteRowByGroups(row, arow, patch, patch_alpha, p, r, used);
    }
}

// The shared loops are forced inline, so they are compiled for the instruction set of the function
// that holds them. This pair uses the build's default, the pair below AVX2. Black is chosen here,
// once, rather than inside the loops.
void surfaceRowsPlain(uint16_t* dst, size_t pitch, const PreparedGlyph& p, uint16_t colour, bool black) {
    if (black) surfaceRows<true>(dst, pitch, p, colour);
    else surfaceRows<false>(dst, pitch, p, colour);
}
void spriteRowsPlain(uint16_t* row, uint8_t* arow, size_t pitch, size_t apitch, const PreparedGlyph& p) {
    spriteRows(row, arow, pitch, apitch, p);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loops with 16 pixels to an instruction where the processor has
// AVX2.
__attribute__((target("avx2"))) void surfaceRowsWide(uint16_t* dst, size_t pitch, const PreparedGlyph& p,
                                                      uint16_t colour, bool black) {
    if (black) surfaceRows<true>(dst, pitch, p, colour);
    else surfaceRows<false>(dst, pitch, p, colour);
}
__attribute__((target("avx2"))) void spriteRowsWide(uint16_t* row, uint8_t* arow, size_t pitch, size_t apitch,
                                                     const PreparedGlyph& p) {
    spriteRows(row, arow, pitch, apitch, p);
}
const bool wide_vectors_present = [] {
    // This runs while static objects are being set up, possibly before the compiler's own
    // processor check, so that check is started by hand first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
void surfaceRowsWide(uint16_t* dst, size_t pitch, const PreparedGlyph& p, uint16_t colour, bool black) {
    surfaceRowsPlain(dst, pitch, p, colour, black);
}
void spriteRowsWide(uint16_t* row, uint8_t* arow, size_t pitch, size_t apitch, const PreparedGlyph& p) {
    spriteRowsPlain(row, arow, pitch, apitch, p);
}
const bool wide_vectors_present = false;
#endif
// Must stay below wide_vectors_present, since initialisation follows the order of definition. The
// drawing calls read it without a lock.
bool wide_vectors = wide_vectors_present;

bool inside(const ClipRect& inner, const ClipRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// The stored coverage is already rotated and packed by its width, so callers pass rotated as
// false. The map points into p and is good only until p is prepared again.
CoverageMap landedCoverage(const PreparedGlyph& p) { return CoverageMap{p.coverage.data(), p.w, p.h, p.w}; }

}  // namespace

void blendGlyphIntoSprite(SpriteInfo& sp, int x, int y, const CoverageMap& glyph, Rgb colour,
                          const ClipRect* clip, bool rotated) {
    glyphIntoSprite(sp, x, y, glyph, rgbTo565(colour), clip, rotated);
}

void blendGlyphOntoSurface(const Surface16& surface, int x, int y, const CoverageMap& glyph,
                           Rgb colour, const ClipRect* clip, bool rotated) {
    glyphOntoSurface(surface, x, y, glyph, rgbTo565(colour), clip, rotated);
}

// Fills p in two stages, each redone only when its inputs change: coverage and factors depend on
// the glyph and its rotation, the patch also on shadow, offset and colour. The glyph is recognised
// by the address of its pixels alone, so size and bytes behind that address must stay the same
// while p is in use.
bool makePreparedGlyph(PreparedGlyph& p, const CoverageMap& glyph, bool rotated, bool shadow, int shade_dx,
                       int shade_dy, Rgb colour) {
    const int w = rotated ? glyph.h : glyph.w, h = rotated ? glyph.w : glyph.h;
    // Without a shadow the offsets mean nothing; zeroing them keeps the patch from growing and the
    // comparison below from missing.
    if (!shadow) shade_dx = shade_dy = 0;
    // The used masks have 32 bits of 8 columns each, 256 columns in all. A patch can be as wide as
    // glyph plus offset, twice the limit, so the limit must not pass 128. A refused glyph leaves p
    // not ready, and the caller has to draw it another way.
    if (!glyph.pixels || w <= 0 || h <= 0 || w > PREPARED_GLYPH_LIMIT || h > PREPARED_GLYPH_LIMIT ||
        shade_dx < -PREPARED_GLYPH_LIMIT || shade_dx > PREPARED_GLYPH_LIMIT || shade_dy < -PREPARED_GLYPH_LIMIT ||
        shade_dy > PREPARED_GLYPH_LIMIT) {
        p.ready = false;
        return false;
    }
    const uint16_t c565 = rgbTo565(colour);
    if (p.ready && p.source == glyph.pixels && p.rotated == rotated && p.shadow == shadow && p.shade_dx == shade_dx &&
        p.shade_dy == shade_dy && p.colour == c565)
        return true;

    if (!p.ready || p.source != glyph.pixels || p.rotated != rotated) {
        p.source = glyph.pixels;
        p.rotated = rotated;
        p.w = w;
        p.h = h;
        // Rounded up to whole groups: 13 columns make 2 groups and a stride of 16. The 3 spare
        // columns keep factor 0, which leaves target pixels unchanged.
        p.groups = (w + 7) / 8;
        const size_t stride = size_t(p.groups) * 8;
        p.coverage.assign(size_t(w) * size_t(h), 0);
        p.factors.assign(stride * size_t(h), 0);
        p.neg_factors.assign(stride * size_t(h), 0);
        p.used.assign(size_t(h), 0);
        for (int r = 0; r < h; r++) {
            for (int c = 0; c < w; c++) {
                const uint8_t g = rotated ? glyph.pixels[size_t(glyph.h - 1 - c) * size_t(glyph.pitch) + size_t(r)]
                                          : glyph.pixels[size_t(r) * size_t(glyph.pitch) + size_t(c)];
                p.coverage[size_t(r) * size_t(w) + size_t(c)] = g;
                p.factors[size_t(r) * stride + size_t(c)] = int16_t(g >> 3);
                p.neg_factors[size_t(r) * stride + size_t(c)] = int16_t(-(g >> 3));
                // Marks the group only if some factor in it is not 0, so faint coverage of 7 or
                // less does not cause work.
                if (g > 7) p.used[size_t(r)] |= uint32_t(1) << (c / 8);
            }
        }
    }

    // The patch: the shadow and then the glyph, drawn into clear pixels.
    p.shadow = shadow;
    p.shade_dx = shade_dx;
    p.shade_dy = shade_dy;
    p.colour = c565;
    // The patch is the smallest box around glyph and shadow, relative to the glyph's corner. A
    // glyph 10 wide with a shadow at -2 gives patch_x = -2 and patch_w = 12; with a shadow at 3 it
    // gives 0 and 13.
    p.patch_x = std::min(0, shade_dx);
    p.patch_y = std::min(0, shade_dy);
    p.patch_w = std::max(w, w + shade_dx) - p.patch_x;
    p.patch_h = std::max(h, h + shade_dy) - p.patch_y;
    p.patch_groups = (p.patch_w + 7) / 8;
    const size_t stride = size_t(p.patch_groups) * 8;
    p.patch_alpha.assign(stride * size_t(p.patch_h), 0);
    p.patch_pixels.assign(stride * size_t(p.patch_h), 0);
    p.patch_used.assign(size_t(p.patch_h), 0);
    const int passes = shadow ? 2 : 1;
    // The same pixel arithmetic as in direct drawing is used here, so copying the patch onto clear
    // pixels equals drawing both passes there.
    for (int pass = 0; pass < passes; pass++) {
        const bool shadow_pass = shadow && pass == 0;
        const int ox = (shadow_pass ? shade_dx : 0) - p.patch_x, oy = (shadow_pass ? shade_dy : 0) - p.patch_y;
        const uint16_t c = shadow_pass ? 0 : c565;
        for (int r = 0; r < h; r++)
            for (int col = 0; col < w; col++) {
                const size_t at = size_t(r + oy) * stride + size_t(col + ox);
                glyphPixelIntoSprite(p.patch_pixels[at], p.patch_alpha[at], p.coverage[size_t(r) * size_t(w) + size_t(col)],
                                     c);
            }
    }
    // Marks by alpha and not by coverage above 7, because in a sprite even coverage 1 raises alpha
    // to 2.
    for (int r = 0; r < p.patch_h; r++)
        for (int col = 0; col < p.patch_w; col++)
            if (p.patch_alpha[size_t(r) * stride + size_t(col)]) p.patch_used[size_t(r)] |= uint32_t(1) << (col / 8);
    p.ready = true;
    return true;
}

// Returns the former setting so that a caller can put it back. Asking for wide vectors on a
// processor without AVX2 leaves them off.
bool useWideVectors(bool on) {
    const bool was = wide_vectors;
    wide_vectors = on && wide_vectors_present;
    return was;
}

// Draws only the glyph, in the colour passed in and not the one stored in p; the factors hold no
// colour, so one prepared glyph serves several. The shadow in the patch is not drawn here.
void blendPreparedOntoSurface(const Surface16& surface, int x, int y, const PreparedGlyph& p, uint16_t colour,
                              const ClipRect* clip) {
    const ClipRect box{x, y, p.w, p.h};
    ClipRect limit = surface.area();
    if (clip) limit = intersect(limit, *clip);
    // Whole groups are read and written: past the glyph their factor is 0,
    // which leaves a pixel as it is, but they must lie in the row.
    if (!inside(box, limit) || x + p.groups * 8 > surface.w) {
        // The slow route clips each pixel, so it takes glyphs that are partly hidden or whose
        // padding would cross the right edge.
        glyphOntoSurface(surface, x, y, landedCoverage(p), colour, clip, false);
        return;
    }
    uint16_t* dst = surface.row(y) + x;
    if (wide_vectors) surfaceRowsWide(dst, size_t(surface.pitch), p, colour, colour == 0);
    else surfaceRowsPlain(dst, size_t(surface.pitch), p, colour, colour == 0);
}

// Draws the shadow, if there is one, and the glyph together, with the colour stored in p. The
// position and clip are relative to the sprite's cell.
void blendPreparedIntoSprite(SpriteInfo& sp, int x, int y, const PreparedGlyph& p, const ClipRect* clip) {
    if (!sp.image || !sp.alpha) return;
    const OwnedSurface16& img = *sp.image;
    const int cell_left = sp.cellLeft();
    // In image coordinates and grown to include the shadow, so a clip that cuts only the shadow
    // also leads to the slow route.
    const ClipRect box{cell_left + x + p.patch_x, y + p.patch_y, p.patch_w, p.patch_h};
    ClipRect limit = img.area();
    if (clip) limit = intersect(limit, ClipRect{clip->x + cell_left, clip->y, clip->w, clip->h});
    if (!inside(box, limit) || box.x + p.patch_groups * 8 > img.w) {
        const CoverageMap landed = landedCoverage(p);
        // Cell coordinates go in here, since glyphIntoSprite adds the cell's left edge itself. The
        // shadow goes first so that the glyph lies on top.
        if (p.shadow) glyphIntoSprite(sp, x + p.shade_dx, y + p.shade_dy, landed, 0, clip, false);
        glyphIntoSprite(sp, x, y, landed, p.colour, clip, false);
        return;
    }
    uint16_t* row = img.row(box.y) + box.x;
    uint8_t* arow = sp.alpha + size_t(box.y) * size_t(img.w) + size_t(box.x);
    if (wide_vectors) spriteRowsWide(row, arow, size_t(img.pitch), size_t(img.w), p);
    else spriteRowsPlain(row, arow, size_t(img.pitch), size_t(img.w), p);
}

void negativePass(const Surface16& surface, const ClipRect& area) {
    ClipRect a = intersect(area, surface.area());
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y);
        // Flipping all 16 bits inverts the three components at once, and a second pass over the
        // same area restores it.
        for (int x = a.x; x < a.right(); x++) row[x] ^= 0xFFFF;
    }
}

// Replaces each pixel by the table entry for its brightness. The table is reduced to 565 once
// beforehand, so the pixel loop needs only a lookup.
void monochromePass(const Surface16& surface, const ClipRect& area, const Rgb table[256]) {
    uint16_t reduced[256];
    for (int i = 0; i < 256; i++) reduced[i] = rgbTo565(table[i]);
    ClipRect a = intersect(area, surface.area());
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y);
        for (int x = a.x; x < a.right(); x++) {
            uint32_t p = row[x];
            uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
            // The weights add up to 256, so the index stays within the table. As the components
            // are widened with zero bits, white gives 64092 >> 8 = 250, the highest entry reached.
            row[x] = reduced[(77 * r + 151 * g + 28 * b) >> 8];
        }
    }
}

namespace {

// One row of shadeArea: n pixels, components times the window colour's.
template <typename U>
inline __attribute__((always_inline)) void shadeGroup(uint16_t* px, uint16_t wr, uint16_t wg, uint16_t wb) {
    U p;
    std::memcpy(&p, px, sizeof p);
    // The largest products, 31 * 31 and 63 * 63, fit 16 bits. Dividing by 32 and 64 makes even a
    // white window darken a little: 31 * 31 >> 5 is 30.
    const U r = (((p >> 11) * wr) >> 5) << 11;
    const U g = ((((p >> 5) & 63) * wg) >> 6) << 5;
    const U b = ((p & 31) * wb) >> 5;
    const U out = r | g | b;
    std::memcpy(px, &out, sizeof out);
}

inline __attribute__((always_inline)) void shadeRows(const Surface16& surface, const ClipRect& a, uint16_t wr,
                                                    uint16_t wg, uint16_t wb) {
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y) + a.x;
        int x = 0;
        for (; x + 16 <= a.w; x += 16) shadeGroup<U16x16>(row + x, wr, wg, wb);
        // The pixels left after the groups of 16 must use the same arithmetic, or a seam would
        // show near the right edge.
        for (; x < a.w; x++) {
            const uint32_t p = row[x];
            const uint32_t r = (wr * (p >> 11)) >> 5, g = (wg * ((p >> 5) & 63)) >> 6, b = (wb * (p & 31)) >> 5;
            row[x] = uint16_t(r << 11 | g << 5 | b);
        }
    }
}

void shadeRowsPlain(const Surface16& s, const ClipRect& a, uint16_t wr, uint16_t wg, uint16_t wb) {
    shadeRows(s, a, wr, wg, wb);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void shadeRowsWide(const Surface16& s, const ClipRect& a, uint16_t wr, uint16_t wg,
                                                    uint16_t wb) {
    shadeRows(s, a, wr, wg, wb);
}
#else
void shadeRowsWide(const Surface16& s, const ClipRect& a, uint16_t wr, uint16_t wg, uint16_t wb) {
    shadeRows(s, a, wr, wg, wb);
}
#endif

}  // namespace

void shadeArea(const Surface16& surface, const ClipRect& area, Rgb window_color) {
    // The window colour is cut to the 5, 6 and 5 bits of a pixel's components, the ranges that the
    // shifts in the row loops divide by.
    const uint16_t wr = window_color.r >> 3, wg = window_color.g >> 2, wb = window_color.b >> 3;
    const ClipRect a = intersect(area, surface.area());
    if (a.empty()) return;
    if (wide_vectors) shadeRowsWide(surface, a, wr, wg, wb);
    else shadeRowsPlain(surface, a, wr, wg, wb);
}
