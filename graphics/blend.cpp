#include "graphics/blend.h"

#include <algorithm>
#include <cstring>

namespace {

typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef int16_t I16x8 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));

// The spread-form blend never carries between components (each stays within
// its own range for f in 0..32), so it equals d + floor((s - d) x f / 32) per
// component. That form runs eight pixels at a time in 16-bit lanes.
inline U16x8 blend8(U16x8 d, U16x8 s, I16x8 f) {
    I16x8 dr = I16x8(d >> 11), sr = I16x8(s >> 11);
    I16x8 dg = I16x8((d >> 5) & 63), sg = I16x8((s >> 5) & 63);
    I16x8 db = I16x8(d & 31), sb = I16x8(s & 31);
    I16x8 r = dr + (((sr - dr) * f) >> 5);
    I16x8 g = dg + (((sg - dg) * f) >> 5);
    I16x8 b = db + (((sb - db) * f) >> 5);
    return U16x8(r << 11) | U16x8(g << 5) | U16x8(b);
}

inline uint32_t blendFactor(uint32_t a, uint32_t opacity) {
    return a == 255 && opacity == 256 ? 32 : (opacity * a) >> 11;
}

int clampOpacity(int opacity) { return std::max(0, std::min(opacity, 256)); }

int floorDiv(int64_t a, int64_t b) {
    // Truncating division, as the edge arithmetic is defined.
    return int(a / b);
}

}  // namespace

void blendRow(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int n, int opacity) {
    const uint32_t op = uint32_t(opacity);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a8;
        std::memcpy(&a8, alpha + i, 8);
        if (a8 == 0) continue;
        if (a8 == ~uint64_t(0) && op == 256) {
            std::memcpy(dst + i, src + i, 16);
            continue;
        }
        U8x8 av;
        std::memcpy(&av, alpha + i, 8);
        U16x8 a = __builtin_convertvector(av, U16x8);
        U16x8 f = (a * uint16_t(op)) >> 11;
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
    const int sx = cell_left + (dst.x - x), sy = dst.y - y;
    for (int r = 0; r < dst.h; r++) {
        const uint16_t* src = img.row(sy + r) + sx;
        const uint8_t* a = sp.alpha + size_t(sy + r) * size_t(img.w) + sx;
        blendRow(surface.row(dst.y + r) + dst.x, src, a, dst.w, opacity);
    }
}

void blendTransformed(const SpriteInfo& sp, const Surface16& surface, int x, int y,
                      const ClipRect& clip, int opacity) {
    if (!sp.image || !sp.alpha || sp.zoom_x == 0 || sp.zoom_y == 0) return;
    opacity = clampOpacity(opacity);
    if (opacity == 0) return;
    const ClipRect& b = sp.bounds;
    ClipRect overlap = intersect(b, clip);
    if (overlap.empty()) return;
    const int top = std::max({b.y, clip.y, 0});
    const int bottom = std::min({b.bottom(), clip.bottom(), surface.h});
    const OwnedSurface16& img = *sp.image;
    const int cell_x = int(sp.rect.w) * sp.cell;
    // Source limits: the cell, and never past the image.
    const int u_limit = std::min<int>(sp.rect.w, img.w - cell_x);
    const int v_limit = std::min<int>(sp.rect.h, img.h);
    if (u_limit <= 0 || v_limit <= 0 || cell_x < 0) return;
    const int64_t i00 = sp.inverse[0][0], i01 = sp.inverse[0][1];
    const int64_t i10 = sp.inverse[1][0], i11 = sp.inverse[1][1];
    const int half_w = sp.rect.w / 2, half_h = sp.rect.h / 2;
    const uint32_t op = uint32_t(opacity);

    for (int i = top; i < bottom; i++) {
        int64_t left = overlap.x, right = int64_t(overlap.right()) - 1;
        for (int k = 0; k < 4; k++) {
            const IntPoint& p = sp.corners[k];
            const IntPoint& q = sp.corners[(k + 1) & 3];
            if (p.y == q.y) continue;
            int64_t cross = p.x + floorDiv(int64_t(i - p.y) * (q.x - p.x), q.y - p.y);
            if (q.y > p.y)
                left = std::max(left, cross);
            else
                right = std::min(right, cross);
        }
        left = std::max<int64_t>(left, 0);
        right = std::min<int64_t>(right, surface.w - 1);
        if (left > right) continue;
        const int64_t dy = i - y;
        const int64_t u_row = ((i01 * dy) >> 10) + half_w;
        const int64_t v_row = ((i11 * dy) >> 10) + half_h;
        uint16_t* dst = surface.row(i);
        for (int64_t j = left; j <= right; j++) {
            const int64_t dx = j - x;
            const int64_t u = u_row + ((i00 * dx) >> 10);
            const int64_t v = v_row + ((i10 * dx) >> 10);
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
        int r = ty - gy, c = tx - gx;
        if (rotated) return glyph->pixels[size_t(glyph->h - 1 - c) * size_t(glyph->pitch) + size_t(r)];
        return glyph->pixels[size_t(r) * size_t(glyph->pitch) + size_t(c)];
    }
};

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
    if (!glyph.pixels) p.dst.w = 0;
    return p;
}

}  // namespace

void blendGlyphIntoSprite(SpriteInfo& sp, int x, int y, const CoverageMap& glyph, Rgb colour,
                          const ClipRect* clip, bool rotated) {
    if (!sp.image || !sp.alpha) return;
    const OwnedSurface16& img = *sp.image;
    const int cell_left = sp.cellLeft();
    ClipRect shifted;
    if (clip) shifted = {clip->x + cell_left, clip->y, clip->w, clip->h};
    GlyphPlacement p = placeGlyph(cell_left + x, y, glyph, rotated, img.area(), clip ? &shifted : nullptr);
    if (p.dst.empty()) return;
    const uint16_t c565 = rgbTo565(colour);
    for (int ty = p.dst.y; ty < p.dst.bottom(); ty++) {
        uint16_t* row = img.row(ty);
        uint8_t* arow = sp.alpha + size_t(ty) * size_t(img.w);
        for (int tx = p.dst.x; tx < p.dst.right(); tx++) {
            uint32_t g = p.at(tx, ty);
            if (g == 0) continue;
            uint32_t a = arow[tx];
            uint32_t a2 = 255 - (((255 - a) * (255 - g)) >> 8);
            arow[tx] = uint8_t(a2);
            row[tx] = blend565(row[tx], c565, (g * 32) / a2);
        }
    }
}

void blendGlyphOntoSurface(const Surface16& surface, int x, int y, const CoverageMap& glyph,
                           Rgb colour, const ClipRect* clip, bool rotated) {
    GlyphPlacement p = placeGlyph(x, y, glyph, rotated, surface.area(), clip);
    if (p.dst.empty()) return;
    const uint16_t c565 = rgbTo565(colour);
    for (int ty = p.dst.y; ty < p.dst.bottom(); ty++) {
        uint16_t* row = surface.row(ty);
        for (int tx = p.dst.x; tx < p.dst.right(); tx++) {
            uint32_t g = p.at(tx, ty);
            if (g > 7) row[tx] = blend565(row[tx], c565, g >> 3);
        }
    }
}

void negativePass(const Surface16& surface, const ClipRect& area) {
    ClipRect a = intersect(area, surface.area());
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y);
        for (int x = a.x; x < a.right(); x++) row[x] ^= 0xFFFF;
    }
}

void monochromePass(const Surface16& surface, const ClipRect& area, const Rgb table[256]) {
    uint16_t reduced[256];
    for (int i = 0; i < 256; i++) reduced[i] = rgbTo565(table[i]);
    ClipRect a = intersect(area, surface.area());
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y);
        for (int x = a.x; x < a.right(); x++) {
            uint32_t p = row[x];
            uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
            row[x] = reduced[(77 * r + 151 * g + 28 * b) >> 8];
        }
    }
}

void shadeArea(const Surface16& surface, const ClipRect& area, Rgb window_color) {
    const uint32_t wr = window_color.r >> 3, wg = window_color.g >> 2, wb = window_color.b >> 3;
    ClipRect a = intersect(area, surface.area());
    for (int y = a.y; y < a.bottom(); y++) {
        uint16_t* row = surface.row(y);
        for (int x = a.x; x < a.right(); x++) {
            uint32_t p = row[x];
            uint32_t r = (wr * (p >> 11)) >> 5, g = (wg * ((p >> 5) & 63)) >> 6, b = (wb * (p & 31)) >> 5;
            row[x] = uint16_t(r << 11 | g << 5 | b);
        }
    }
}
