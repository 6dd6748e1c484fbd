#include "graphics/update_region.h"

#include <algorithm>
#include <climits>

namespace {

inline int64_t area(const Rect16& r) { return int64_t(r.w) * int64_t(r.h); }

inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rectangle fields are 16-bit; keep what does not fit inside them.
inline Rect16 makeRect16(int64_t x, int64_t y, int64_t w, int64_t h) {
    return Rect16{int16_t(clamp64(x, INT16_MIN, INT16_MAX)), int16_t(clamp64(y, INT16_MIN, INT16_MAX)),
                  uint16_t(clamp64(w, 0, UINT16_MAX)), uint16_t(clamp64(h, 0, UINT16_MAX))};
}

inline Rect16 unionOf(const Rect16& a, const Rect16& b) {
    if (a.w == 0 || a.h == 0) return b;
    if (b.w == 0 || b.h == 0) return a;
    const int x = std::min<int>(a.x, b.x), y = std::min<int>(a.y, b.y);
    const int r = std::max(a.x + int(a.w), b.x + int(b.w));
    const int btm = std::max(a.y + int(a.h), b.y + int(b.h));
    return makeRect16(x, y, r - x, btm - y);
}

}  // namespace

Rect16 unionRect(const Rect16& a, const Rect16& b) { return unionOf(a, b); }

UpdateRegion::UpdateRegion() : rects(new Rect16[CAPACITY_STEP]) {}

UpdateRegion::UpdateRegion(const UpdateRegion& o)
    : covered_area(o.covered_area), capacity(o.capacity), count(o.count), bounds(o.bounds),
      rects(new Rect16[size_t(o.capacity)]) {
    std::copy(o.rects.get(), o.rects.get() + o.count, rects.get());
}

UpdateRegion& UpdateRegion::operator=(const UpdateRegion& o) {
    if (this != &o) {
        std::unique_ptr<Rect16[]> copy(new Rect16[size_t(o.capacity)]);
        std::copy(o.rects.get(), o.rects.get() + o.count, copy.get());
        rects = std::move(copy);
        covered_area = o.covered_area;
        capacity = o.capacity;
        count = o.count;
        bounds = o.bounds;
    }
    return *this;
}

namespace {

// Area of the union of two non-empty rectangles, without clamping: the
// corners and sizes of Rect16 add up within an int.
inline int64_t unionArea(const Rect16& a, const Rect16& b) {
    const int x0 = std::min<int>(a.x, b.x), y0 = std::min<int>(a.y, b.y);
    const int x1 = std::max(a.x + int(a.w), b.x + int(b.w));
    const int y1 = std::max(a.y + int(a.h), b.y + int(b.h));
    return int64_t(x1 - x0) * int64_t(y1 - y0);
}

}  // namespace

void UpdateRegion::addRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (x < 0) {
        if (w < -x) return;
        w += x;
        x = 0;
    }
    if (y < 0) {
        if (h < -y) return;
        h += y;
        y = 0;
    }
    Rect16 r = makeRect16(x, y, w, h);
    if (r.w == 0 || r.h == 0) return;
    bounds = unionOf(bounds, r);
    const int64_t r_area = area(r);

    if (count > 0) {
        // The rectangle after the last one (the next glyph of a line, the
        // next stripe of a picture) joins it when their union is at most a
        // third larger than the two: one longer rectangle instead of a list
        // that grows by one for every glyph and is searched on every add.
        Rect16& last = rects[count - 1];
        const int64_t last_area = area(last);
        const int64_t joined = unionArea(last, r);
        if (3 * joined <= 4 * (last_area + r_area)) {
            covered_area -= last_area;
            last = unionOf(last, r);
            covered_area += area(last);
            return;
        }
        int best = 0;
        int64_t best_area = INT64_MAX;
        for (int i = 0; i < count; i++) {
            const int64_t a = unionArea(rects[i], r);
            if (a < best_area) {
                best_area = a;
                best = i;
            }
        }
        if (best_area < area(rects[best]) + r_area) {
            covered_area -= area(rects[best]);
            rects[best] = unionOf(rects[best], r);
            covered_area += area(rects[best]);
            return;
        }
    }
    rects[count] = r;
    covered_area += r_area;
    if (++count == capacity) {
        std::unique_ptr<Rect16[]> grown(new Rect16[size_t(capacity + CAPACITY_STEP)]);
        std::copy(rects.get(), rects.get() + count, grown.get());
        rects = std::move(grown);
        capacity += CAPACITY_STEP;
    }
}

void UpdateRegion::clear() {
    bounds.w = bounds.h = 0;
    covered_area = 0;
    count = 0;
}

void UpdateRegion::fillAll(int width, int height) {
    bounds = makeRect16(0, 0, width, height);
    covered_area = int64_t(width) * int64_t(height);
}
