#include "graphics/effect_frame.h"
#include "graphics/blend_lanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

inline uint16_t blend1(uint16_t d, uint16_t s, int f) {
    int dr = d >> 11, sr = s >> 11, dg = (d >> 5) & 63, sg = (s >> 5) & 63, db = d & 31, sb = s & 31;
    int r = dr + (((sr - dr) * f) >> 5);
    int g = dg + (((sg - dg) * f) >> 5);
    int b = db + (((sb - db) * f) >> 5);
    return uint16_t(r << 11 | g << 5 | b);
}

// One row with one factor.
void mixRowConstant(uint16_t* out, const uint16_t* src, const uint16_t* tgt, int n, int f) {
    if (f == 0) {
        std::memcpy(out, src, size_t(n) * 2);
        return;
    }
    const I16x8 fv = {int16_t(f), int16_t(f), int16_t(f), int16_t(f),
                      int16_t(f), int16_t(f), int16_t(f), int16_t(f)};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 d, s;
        std::memcpy(&d, src + i, 16);
        std::memcpy(&s, tgt + i, 16);
        U16x8 r = blend8(d, s, fv);
        std::memcpy(out + i, &r, 16);
    }
    for (; i < n; i++) out[i] = blend1(src[i], tgt[i], f);
}

// Factor of one pixel from its mask value m (the 5-bit blue) and v = level >> 3.
inline int maskFactor(MixMode mode, int v, int m) {
    if (v <= m) return 0;
    if (mode == MixMode::Fade) return 31;
    return std::min(v - m, 31);
}

// One row whose factors come from a row of mask pixels.
void mixRowMasked(uint16_t* out, const uint16_t* src, const uint16_t* tgt, const uint16_t* mask, int n,
                  MixMode mode, int v) {
    // v is at most 63 for any level a frame uses; beyond that every pixel is 31.
    const int16_t vc = int16_t(std::max(-1, std::min(v, 127)));
    const I16x8 vv = {vc, vc, vc, vc, vc, vc, vc, vc};
    const I16x8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
    const I16x8 full = {31, 31, 31, 31, 31, 31, 31, 31};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 mk;
        std::memcpy(&mk, mask + i, 16);
        I16x8 m = I16x8(mk & 31);
        I16x8 f;
        if (mode == MixMode::Fade) {
            f = (vv > m) & full;
        } else {
            I16x8 diff = vv - m;
            f = diff < zero ? zero : diff;
            f = f > full ? full : f;
        }
        U16x8 d, s;
        std::memcpy(&d, src + i, 16);
        std::memcpy(&s, tgt + i, 16);
        U16x8 r = blend8(d, s, f);
        std::memcpy(out + i, &r, 16);
    }
    for (; i < n; i++) out[i] = blend1(src[i], tgt[i], maskFactor(mode, v, mask[i] & 31));
}

// A rectangle of a transition: position and size as the formulas give them,
// the sizes kept as 16-bit quantities.
ClipRect part(int64_t x, int64_t y, int64_t w, int64_t h) {
    auto position = [](int64_t v) { return int(std::max<int64_t>(INT_MIN / 4, std::min<int64_t>(v, INT_MAX / 4))); };
    return ClipRect{position(x), position(y), int(uint16_t(w)), int(uint16_t(h))};
}

void fillBlack(const Surface16& surface, const ClipRect& clip) {
    ClipRect a = intersect(surface.area(), clip);
    for (int y = a.y; y < a.bottom(); y++) std::memset(surface.row(y) + a.x, 0, size_t(a.w) * 2);
}

int clampOffset(double o) {
    if (!(o > -1e9)) return o != o ? 0 : -1000000000;  // NaN is no offset
    if (o > 1e9) return 1000000000;
    return int(o);
}

int clampOffset(int64_t o) { return int(std::max<int64_t>(-1000000000, std::min<int64_t>(o, 1000000000))); }

// Where the processor may have wider vectors than the build assumes, the
// blend of whole rows of stripes is also built for them and picked at start.
#if defined(__x86_64__) && (defined(__clang__) ? __clang_major__ >= 14 : __GNUC__ >= 8)
#define KORVANE_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KORVANE_WIDER_VECTORS
#endif

// Rows of a frame that take the same columns of the target: d = t where the
// mask row is all ones, d kept where it is 0.
struct MaskedRows {
    uint16_t* d[4];
    const uint16_t* t[4];
};

// Pixels [from, to) (a multiple of 16 apart) of `rows` rows (1..4) under one
// mask row, in 32-byte steps: the mask is read once for the four rows, and
// each row costs a load of each surface, a select and a store.
KORVANE_WIDER_VECTORS void blendMasked(const MaskedRows& r, int rows, const uint16_t* mask, int from, int to) {
    typedef uint16_t U16x16 __attribute__((vector_size(32)));
    typedef int16_t I16x16 __attribute__((vector_size(32)));
    // The row pointers in locals (the stores could otherwise change them);
    // missing rows repeat the last one, which blends it again to the same
    // values. Everything stays in this function: a vector handed to another
    // would cross from the wide build to the plain one.
    uint16_t* d[4];
    const uint16_t* t[4];
    for (int k = 0; k < 4; k++) {
        d[k] = r.d[std::min(k, rows - 1)];
        t[k] = r.t[std::min(k, rows - 1)];
    }
    for (int x = from; x < to; x += 16) {
        I16x16 m;
        std::memcpy(&m, mask + x, 32);
        for (int k = 0; k < 4; k++) {
            U16x16 a, b;
            std::memcpy(&a, t[k] + x, 32);
            std::memcpy(&b, d[k] + x, 32);
            const U16x16 v = m < 0 ? a : b;
            std::memcpy(d[k] + x, &v, 32);
        }
    }
}

// Columns [x, x + w) of a frame's vertical stripes, in screen pixels.
struct ColumnSpan {
    int x, w;
};

// Vertical stripes of the target, each the height of the screen, copied in
// one pass however many there are; every row takes the same columns, so the
// plan of a row is made once per frame and rows go four at a time. The row is
// cut into blocks of 16 pixels: blocks the stripes cover whole are copied in
// runs, blocks they cover in part are blended with a mask row (the
// composite's own pixels kept where no stripe is), blocks they miss are left
// alone. A row whose width is not a multiple of 16 ends with one block
// blended over the last 16 pixels, overlapping the block before it: a pixel
// blended twice takes the same value both times. Drawn over the frame before,
// only the blocks holding a column that frame did not show need drawing.
class ColumnStripes {
public:
    ColumnStripes(const EffectSurfaces& s, const ClipRect& clip)
        : s_(s), area_(intersect(intersect(clip, s.composite.area()), s.target.area())) {}

    void add(int64_t x, int64_t w) {
        const int64_t from = std::max<int64_t>(x, area_.x), to = std::min<int64_t>(x + w, area_.right());
        if (from < to) spans_.push_back({int(from), int(to - from)});
    }

    // fresh (when given): the columns area.x .. shown since the frame
    // before, nonzero; blocks without one are left as they are.
    void copy(const uint8_t* fresh = nullptr) {
        if (spans_.empty() || area_.empty() || s_.composite.pixels == s_.target.pixels) return;
        fresh_ = fresh;
        plan();
        for (int y = area_.y; y < area_.bottom(); y += GROUP) {
            const int rows = std::min(int(GROUP), area_.bottom() - y);
            MaskedRows r;
            for (int k = 0; k < rows; k++) {
                r.d[k] = s_.composite.row(y + k);
                r.t[k] = s_.target.row(y + k);
            }
            for (const Segment& g : segments_) {
                if (g.blend) {
                    blendMasked(r, rows, mask_.data(), g.x, g.x + g.w);
                } else {
                    for (int k = 0; k < rows; k++) copyRun(r.d[k] + g.x, r.t[k] + g.x, g.w);
                }
            }
        }
    }

private:
    // GROUP: rows under one load of the mask; COPY_RUN: the shortest run of
    // whole blocks copied rather than blended.
    enum { BLOCK = 16, GROUP = 4, COPY_RUN = 4 * BLOCK };

    // Columns [x, x + w): blocks to blend (w a multiple of BLOCK) or pixels to copy.
    struct Segment {
        int x, w;
        bool blend;
    };

    // n pixels, n >= 1: short runs without a call.
    static void copyRun(uint16_t* d, const uint16_t* t, int n) {
        if (n >= BLOCK) {
            std::memcpy(d, t, size_t(n) * 2);
        } else {
            for (int i = 0; i < n; i++) d[i] = t[i];
        }
    }

    void plan() {
        // The mask row: all ones under a stripe, by screen column.
        const int width = std::min(s_.composite.w, s_.target.w);
        const int blocks_end = width / BLOCK * BLOCK;
        mask_.assign(size_t(std::max(width, area_.right())) + BLOCK, 0);
        for (const ColumnSpan& span : spans_)
            std::fill(mask_.begin() + span.x, mask_.begin() + span.x + span.w, uint16_t(0xFFFF));
        auto add = [&](int x, int w, bool blend) {
            if (!segments_.empty() && segments_.back().blend == blend && segments_.back().x + segments_.back().w == x)
                segments_.back().w += w;
            else
                segments_.push_back({x, w, blend});
        };
        for (int x = area_.x / BLOCK * BLOCK; x < std::min(area_.right(), blocks_end); x += BLOCK) {
            int covered = 0;
            for (int i = x; i < x + BLOCK; i++) covered += mask_[size_t(i)] != 0;
            if (covered > 0 && freshIn(x, x + BLOCK)) add(x, BLOCK, covered < BLOCK);
        }
        // A few whole blocks between blended ones cost less blended with them
        // (their mask is all ones) than copied by a call of their own.
        std::vector<Segment> merged;
        for (Segment g : segments_) {
            if (!g.blend && g.w < COPY_RUN) g.blend = true;
            if (!merged.empty() && merged.back().blend && g.blend && merged.back().x + merged.back().w == g.x)
                merged.back().w += g.w;
            else
                merged.push_back(g);
        }
        segments_.swap(merged);
        // Past the last whole block.
        if (area_.right() > blocks_end) {
            bool any = false;
            for (int i = std::max(blocks_end, area_.x); i < area_.right(); i++) any = any || mask_[size_t(i)] != 0;
            if (!any || !freshIn(blocks_end, area_.right())) return;
            if (width >= BLOCK) {
                segments_.push_back({width - BLOCK, BLOCK, true});
            } else {
                for (int i = area_.x; i < area_.right(); i++)
                    if (mask_[size_t(i)]) add(i, 1, false);
            }
        }
    }

    // Some column of [from, to) inside the area is fresh (any, without fresh).
    bool freshIn(int from, int to) const {
        if (!fresh_) return true;
        from = std::max(from, area_.x);
        to = std::min(to, area_.right());
        for (; from + 8 <= to; from += 8) {
            uint64_t eight;
            std::memcpy(&eight, fresh_ + (from - area_.x), 8);
            if (eight) return true;
        }
        for (; from < to; from++)
            if (fresh_[from - area_.x]) return true;
        return false;
    }

    const EffectSurfaces& s_;
    const ClipRect area_;
    const uint8_t* fresh_ = nullptr;
    std::vector<ColumnSpan> spans_;
    std::vector<uint16_t> mask_;     // by screen column
    std::vector<Segment> segments_;  // by ascending x, but for the closing overlap
};

// Shutters (kinds 2..5) and curtains (6..9) show the target in stripes:
// columns of the screen's height, or rows of its width. Each stripe is a run
// [from, from + length) along the axis, as the formulas of the kind give it
// (lengths kept as 16-bit quantities), in the order the formulas list them.
bool stripesAcross(int kind) {
    return kind == EFFECT_SHUTTER_LEFT || kind == EFFECT_SHUTTER_RIGHT || kind == EFFECT_CURTAIN_LEFT ||
           kind == EFFECT_CURTAIN_RIGHT;
}

template <typename Emit> void forEachStripe(const EffectFrame& f, int W, int H, Emit emit) {
    if (f.kind <= EFFECT_SHUTTER_BOTTOM) {
        const int64_t step = effectRatio(16, f.scale_num, f.scale_den);
        const int64_t along = uint16_t(effectRatio(step, f.elapsed, f.duration));  // w or h
        switch (f.kind) {
            case EFFECT_SHUTTER_LEFT:
                for (int64_t i = 0; i < effectRatio(W, 1, step); i++) emit(i * step, along);
                break;
            case EFFECT_SHUTTER_RIGHT:
                for (int64_t i = 1; i <= effectRatio(W, 1, step); i++) emit(i * step - along - 1, along);
                break;
            case EFFECT_SHUTTER_TOP:
                for (int64_t i = 0; i < effectRatio(H, 1, step); i++) {
                    const ClipRect r = part(0, i * step, W, along);
                    emit(r.y, r.h);
                }
                break;
            default:  // bottom
                for (int64_t i = 1; i <= effectRatio(H, 1, step); i++) {
                    const ClipRect r = part(0, i * step - along - 1, W, along);
                    emit(r.y, r.h);
                }
                break;
        }
        return;
    }
    const int64_t step = effectRatio(24, f.scale_num, f.scale_den);
    const int64_t p = effectRatio(int64_t(f.elapsed) * 2, step, f.duration);
    const bool across = stripesAcross(f.kind);
    const int64_t extent = across ? W : H;
    for (int64_t i = 0; i <= effectRatio(extent, 1, step); i++) {
        const int64_t width = p - effectRatio(step * step, i, extent);
        if (width < 0) continue;
        const ClipRect r = f.kind == EFFECT_CURTAIN_LEFT    ? part(i * step, 0, width, H)
                           : f.kind == EFFECT_CURTAIN_RIGHT ? part(W - i * step - width, 0, width, H)
                           : f.kind == EFFECT_CURTAIN_TOP   ? part(0, i * step, W, width)
                                                            : part(0, H - i * step - width, W, width);
        if (across)
            emit(r.x, r.w);
        else
            emit(r.y, r.h);
    }
}

// The part of the screen a stripe frame can change.
ClipRect stripeArea(const EffectSurfaces& s, const EffectFrame& f) {
    const int W = s.composite.w, H = s.composite.h;
    return intersect(intersect(intersect(f.clip, {0, 0, W, int(uint16_t(H))}), s.composite.area()), s.target.area());
}

// Rows [from, to) of the target within area's columns.
void copyTargetRows(const EffectSurfaces& s, const ClipRect& area, int from, int to) {
    for (int y = std::max(from, area.y); y < std::min(to, area.bottom()); y++)
        std::memcpy(s.composite.row(y) + area.x, s.target.row(y) + area.x, size_t(area.w) * 2);
}

void stripes(const EffectSurfaces& s, const EffectFrame& f) {
    const int W = s.composite.w, H = s.composite.h;
    const ClipRect area = stripeArea(s, f);
    if (area.empty() || s.composite.pixels == s.target.pixels) return;
    if (stripesAcross(f.kind)) {
        ColumnStripes columns(s, area);
        forEachStripe(f, W, H, [&](int64_t from, int64_t length) { columns.add(from, length); });
        columns.copy();
    } else {
        forEachStripe(f, W, H, [&](int64_t from, int64_t length) {
            const int64_t to = from + length;
            if (from < area.bottom() && to > area.y) copyTargetRows(s, area, int(from), int(to));
        });
    }
}

// Sets, for the positions [lo, hi) along the axis, the marks under the
// stripes of a frame to value.
void markStripes(const EffectFrame& f, int W, int H, int lo, int hi, uint8_t value, std::vector<uint8_t>& marks) {
    forEachStripe(f, W, H, [&](int64_t from, int64_t length) {
        const int64_t a = std::max<int64_t>(from, lo), b = std::min<int64_t>(from + length, hi);
        if (a < b) std::fill(marks.begin() + (a - lo), marks.begin() + (b - lo), value);
    });
}

// What `now` shows of the target and `before` did not, onto a composite
// holding `before`'s frame.
void stripesSince(const EffectSurfaces& s, const EffectFrame& before, const EffectFrame& now) {
    const int W = s.composite.w, H = s.composite.h;
    const ClipRect area = stripeArea(s, now);
    if (area.empty() || s.composite.pixels == s.target.pixels) return;
    const bool across = stripesAcross(now.kind);
    const int lo = across ? area.x : area.y, hi = across ? area.right() : area.bottom();
    // 1: shown now, not before.
    std::vector<uint8_t> marks(size_t(hi - lo), 0);
    markStripes(now, W, H, lo, hi, 1, marks);
    markStripes(before, W, H, lo, hi, 0, marks);
    if (std::find(marks.begin(), marks.end(), uint8_t(1)) == marks.end()) return;
    if (across) {
        // Blocks of columns holding a fresh one are drawn as the whole frame
        // draws them (what else they show is the target already).
        ColumnStripes columns(s, area);
        forEachStripe(now, W, H, [&](int64_t from, int64_t length) { columns.add(from, length); });
        columns.copy(marks.data());
        return;
    }
    for (int i = 0; i < hi - lo;) {
        if (!marks[size_t(i)]) {
            i++;
            continue;
        }
        int j = i + 1;
        while (j < hi - lo && marks[size_t(j)]) j++;
        copyTargetRows(s, area, lo + i, lo + j);
        i = j;
    }
}

void scrolls(const EffectSurfaces& s, const EffectFrame& f, int W, int H) {
    const bool across = f.kind == EFFECT_SCROLL_RIGHT || f.kind == EFFECT_SCROLL_LEFT;
    const int64_t m = uint16_t(effectRatio(f.elapsed, across ? W : H, f.duration));
    switch (f.kind) {
        case EFFECT_SCROLL_RIGHT:
            copyPart(s.composite, s.source, part(0, 0, W - m, H), int(m), 0, f.clip);
            copyPart(s.composite, s.target, part(W - m - 1, 0, m, H), 0, 0, f.clip);
            break;
        case EFFECT_SCROLL_LEFT:
            copyPart(s.composite, s.source, part(m, 0, W - m, H), 0, 0, f.clip);
            copyPart(s.composite, s.target, part(0, 0, m, H), int(W - m - 1), 0, f.clip);
            break;
        case EFFECT_SCROLL_DOWN:
            copyPart(s.composite, s.source, part(0, 0, W, H - m), 0, int(m), f.clip);
            copyPart(s.composite, s.target, part(0, H - m - 1, W, m), 0, 0, f.clip);
            break;
        default:  // up
            copyPart(s.composite, s.source, part(0, m, W, H - m), 0, 0, f.clip);
            copyPart(s.composite, s.target, part(0, 0, W, m), 0, int(H - m - 1), f.clip);
            break;
    }
}

void shakes(const EffectSurfaces& s, const EffectFrame& f) {
    const ClipRect whole = s.target.area();
    if (f.kind == EFFECT_SHAKE_RANDOM) {
        int ox = clampOffset(int64_t(f.random_x * 2 - 2) * f.amplitude);
        int oy = clampOffset(int64_t(f.random_y * 2 - 2) * f.amplitude);
        fillBlack(s.composite, f.clip);
        copyPart(s.composite, s.target, whole, ox, oy, f.clip);
        return;
    }
    int o = shakeOffset(f.amplitude, f.elapsed, f.duration, f.scale_num, f.scale_den);
    if (f.kind == EFFECT_SHAKE_VERTICAL) {
        fillBlack(s.composite, f.clip);
        copyPart(s.composite, s.target, whole, 0, o, f.clip);
    } else {
        copyPart(s.composite, s.target, whole, o, 0, f.clip);
    }
}

}  // namespace

bool effectKindKnown(int kind) {
    return (kind >= EFFECT_NO_DISPLAY && kind <= EFFECT_MASK_CROSSFADE) ||
           (kind >= EFFECT_SHAKE_VERTICAL && kind <= EFFECT_SHAKE_RANDOM);
}

bool effectMovesWholeScreen(int kind) {
    return (kind >= EFFECT_SCROLL_RIGHT && kind <= EFFECT_SCROLL_UP) || kind == EFFECT_MOSAIC_OUT ||
           kind == EFFECT_MOSAIC_IN;
}

int64_t effectRatio(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // Products of script values stay far inside 64 bits: each factor is a
    // 32-bit value or a screen size.
    return a * b / c;
}

void copyPart(const Surface16& to, const ReadSurface16& from, ClipRect src, int dx, int dy, const ClipRect& clip) {
    if (src.empty()) return;
    // Whatever of the part lies outside its surface moves the destination along.
    ClipRect inside = intersect(src, from.area());
    dx += inside.x - src.x;
    dy += inside.y - src.y;
    ClipRect dst = intersect(intersect({dx, dy, inside.w, inside.h}, clip), to.area());
    if (dst.empty() || inside.empty()) return;
    const int sx = inside.x + (dst.x - dx), sy = inside.y + (dst.y - dy);
    if (to.pixels == from.pixels) {
        for (int r = 0; r < dst.h; r++)
            std::memmove(to.row(dst.y + r) + dst.x, from.row(sy + r) + sx, size_t(dst.w) * 2);
        return;
    }
    // Shutter stripes are a few pixels wide: a call per row would cost more
    // than the copy.
    if (dst.w <= 16) {
        for (int r = 0; r < dst.h; r++) {
            uint16_t* d = to.row(dst.y + r) + dst.x;
            const uint16_t* s = from.row(sy + r) + sx;
            for (int i = 0; i < dst.w; i++) d[i] = s[i];
        }
        return;
    }
    for (int r = 0; r < dst.h; r++) std::memcpy(to.row(dst.y + r) + dst.x, from.row(sy + r) + sx, size_t(dst.w) * 2);
}

void mixEffect(const EffectSurfaces& s, const Surface16* mask, MixMode mode, int level, const ClipRect& clip) {
    const ClipRect area =
        intersect(intersect(intersect(s.composite.area(), clip), s.source.area()), s.target.area());
    if (area.empty()) return;
    const int v = level >> 3;
    if (!mask || !mask->pixels || mask->w <= 0 || mask->h <= 0) mode = MixMode::Constant;
    for (int y = area.y; y < area.bottom(); y++) {
        uint16_t* out = s.composite.row(y) + area.x;
        const uint16_t* src = s.source.row(y) + area.x;
        const uint16_t* tgt = s.target.row(y) + area.x;
        if (mode == MixMode::Constant) {
            mixRowConstant(out, src, tgt, area.w, v & 31);
            continue;
        }
        // The mask repeats across the screen: one run per stretch of mask row.
        const uint16_t* mask_row = mask->row(y % mask->h);
        int x = 0;
        while (x < area.w) {
            const int mx = (area.x + x) % mask->w;
            const int run = std::min(mask->w - mx, area.w - x);
            mixRowMasked(out + x, src + x, tgt + x, mask_row + mx, run, mode, v);
            x += run;
        }
    }
}

void mosaicize(const Surface16& composite, const Surface16& surface, int level, const ClipRect& clip) {
    const int block = level <= 0 ? 160 : std::max(1, 160 >> std::min(level, 31));
    const int W = std::min(composite.w, surface.w), H = std::min(composite.h, surface.h);
    const ClipRect area = intersect(clip, {0, 0, W, H});
    if (area.empty()) return;
    // Block rows from the bottom up; the top one is shorter when H is not a
    // multiple of the block.
    for (int bottom = H - 1; bottom >= 0; bottom -= block) {
        const int top = std::max(0, bottom - block + 1);
        const int y0 = std::max(top, area.y), y1 = std::min(bottom + 1, area.bottom());
        if (y0 >= y1) continue;
        const uint16_t* corner_row = surface.row(bottom);
        uint16_t* first = composite.row(y0);
        for (int left = (area.x / block) * block; left < area.right(); left += block) {
            const int x0 = std::max(left, area.x), x1 = std::min(left + block, area.right());
            std::fill(first + x0, first + x1, corner_row[left]);
        }
        for (int y = y0 + 1; y < y1; y++)
            std::memcpy(composite.row(y) + area.x, first + area.x, size_t(area.w) * 2);
    }
}

int shakeOffset(int amplitude, int t, int duration, int scale_num, int scale_den) {
    if (duration == 0) return 0;
    const double a = amplitude, d = duration;
    const double g = double(effectRatio(12, scale_num, scale_den));
    return clampOffset(a * g * std::sin(M_PI * a * t / d) * (d - t) / d);
}

int shakeStepLimit(int amplitude, int duration) {
    // Without an amplitude there is no wave to keep to.
    if (amplitude < 1) return -1;
    return int(std::max<int64_t>(1, (int64_t(duration) / 4) / amplitude));
}

void drawEffectFrame(const EffectSurfaces& s, const EffectFrame& f) {
    const int W = s.composite.w, H = s.composite.h;
    switch (f.kind) {
        case EFFECT_NO_DISPLAY:
        case EFFECT_INSTANT:
            return;
        case EFFECT_SHUTTER_LEFT:
        case EFFECT_SHUTTER_RIGHT:
        case EFFECT_SHUTTER_TOP:
        case EFFECT_SHUTTER_BOTTOM:
        case EFFECT_CURTAIN_LEFT:
        case EFFECT_CURTAIN_RIGHT:
        case EFFECT_CURTAIN_TOP:
        case EFFECT_CURTAIN_BOTTOM:
            stripes(s, f);
            return;
        case EFFECT_SCROLL_RIGHT:
        case EFFECT_SCROLL_LEFT:
        case EFFECT_SCROLL_DOWN:
        case EFFECT_SCROLL_UP:
            scrolls(s, f, W, H);
            return;
        case EFFECT_MASK_FADE:
            mixEffect(s, f.mask, MixMode::Fade, int(effectRatio(f.elapsed, 256, f.duration)), f.clip);
            return;
        case EFFECT_MASK_CROSSFADE:
            mixEffect(s, f.mask, MixMode::Crossfade, int(effectRatio(f.elapsed, 512, f.duration)), f.clip);
            return;
        case EFFECT_MOSAIC_OUT:
            mosaicize(s.composite, s.source, int(5 - effectRatio(f.elapsed, 6, f.duration)), f.clip);
            return;
        case EFFECT_MOSAIC_IN:
            mosaicize(s.composite, s.target, int(effectRatio(f.elapsed, 6, f.duration)), f.clip);
            return;
        case EFFECT_SHAKE_VERTICAL:
        case EFFECT_SHAKE_HORIZONTAL:
        case EFFECT_SHAKE_RANDOM:
            shakes(s, f);
            return;
        default:  // the crossfade, and every kind without an algorithm of its own
            mixEffect(s, nullptr, MixMode::Constant, int(effectRatio(f.elapsed, 256, f.duration)), f.clip);
            return;
    }
}

bool effectDrawsStripes(int kind) { return kind >= EFFECT_SHUTTER_LEFT && kind <= EFFECT_CURTAIN_BOTTOM; }

bool drawEffectFrameChange(const EffectSurfaces& s, const EffectFrame& before, const EffectFrame& now) {
    const bool same_stripes = effectDrawsStripes(now.kind) && before.kind == now.kind &&
                              before.duration == now.duration && before.scale_num == now.scale_num &&
                              before.scale_den == now.scale_den && before.clip.x == now.clip.x &&
                              before.clip.y == now.clip.y && before.clip.w == now.clip.w &&
                              before.clip.h == now.clip.h && before.elapsed <= now.elapsed;
    if (same_stripes)
        stripesSince(s, before, now);
    else
        drawEffectFrame(s, now);
    return same_stripes;
}
