/*
 * Works out where a transformed cell lands and how to map back from there, and keeps the result
 * for each record. TransformCache::of copies the fields the result depends on into a key and calls
 * deriveTransform only when that key differs from the stored one. The angle is not in the key, so
 * a new angle takes effect only once computeTransform has rewritten the matrix.
 */
#include "graphics/sprite_transform.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

int clampInt(int64_t v) { return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(v, INT_MAX))); }

// The fields a transform comes from, compared whole.
struct TransformKey {
    int matrix[2][2];
    int zoom_x, zoom_y;
    int x, y, w, h;
};

TransformKey keyOf(const SpriteInfo& sp) {
    TransformKey k;
    std::memcpy(k.matrix, sp.matrix, sizeof k.matrix);
    k.zoom_x = sp.zoom_x;
    k.zoom_y = sp.zoom_y;
    k.x = sp.rect.x;
    k.y = sp.rect.y;
    k.w = sp.rect.w;
    k.h = sp.rect.h;
    return k;
}

bool sameKey(const TransformKey& a, const TransformKey& b) {
    return std::memcmp(a.matrix, b.matrix, sizeof a.matrix) == 0 && a.zoom_x == b.zoom_x && a.zoom_y == b.zoom_y &&
           a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

SpriteTransform deriveTransform(const SpriteInfo& sp) {
    SpriteTransform t;
    const int64_t m00 = sp.matrix[0][0], m01 = sp.matrix[0][1], m10 = sp.matrix[1][0], m11 = sp.matrix[1][1];
    // rect.x and rect.y are the centre, so corners are offsets of half the size either way; an odd
    // size loses its half pixel.
    const int64_t hw = sp.rect.w / 2, hh = sp.rect.h / 2;
    const int64_t offsets[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
    for (int k = 0; k < 4; k++) {
        const int64_t dx = offsets[k][0], dy = offsets[k][1];
        int64_t x = sp.rect.x + (m00 * dx + m01 * dy) / 1024;
        int64_t y = sp.rect.y + (m10 * dx + m11 * dy) / 1024;
        // Corners far outside any surface are only ever compared and
        // interpolated; a quarter of the int range keeps that arithmetic exact.
        x = std::max<int64_t>(std::min<int64_t>(x, INT_MAX / 4), INT_MIN / 4);
        y = std::max<int64_t>(std::min<int64_t>(y, INT_MAX / 4), INT_MIN / 4);
        t.corners[k] = {int(x), int(y)};
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    // The + 1 counts both end pixels: a cell 100 wide centred at 200 with no scaling has corners
    // at 150 and 250, so its bounds are 101 wide.
    t.bounds = {int(min_x), int(min_y), int(max_x - min_x + 1), int(max_y - min_y + 1)};
    // The matrix is a rotation times zooms in percent, so its determinant follows from their
    // product and needs no rounded matrix entries. At 200 percent both ways m11 is 2048, and 2048
    // x 10000 / 40000 = 512, which is one half.
    const int64_t d = int64_t(sp.zoom_x) * int64_t(sp.zoom_y);
    if (d == 0) return t;  // no inverse: nothing is drawn
    t.drawable = true;
    t.inverse[0][0] = clampInt(m11 * 10000 / d);
    t.inverse[0][1] = clampInt(-m01 * 10000 / d);
    t.inverse[1][0] = clampInt(-m10 * 10000 / d);
    t.inverse[1][1] = clampInt(m00 * 10000 / d);
    return t;
}

struct TransformCache::Entry {
    // Until this is set, key holds no values and must not be compared.
    bool made = false;
    TransformKey key;
    SpriteTransform transform;
};

// At least one entry is made, so the clamped index in of has a place to land even for a count of
// 0.
TransformCache::TransformCache(int count) : entries_(new Entry[size_t(std::max(count, 1))]), count_(std::max(count, 1)) {}

TransformCache::~TransformCache() { delete[] entries_; }

// The reference points into the cache: a later call for the same index with changed fields
// overwrites what it shows, and it ends with the cache.
const SpriteTransform& TransformCache::of(int index, const SpriteInfo& sprite) {
    Entry& e = entries_[std::max(0, std::min(index, count_ - 1))];
    const TransformKey key = keyOf(sprite);
    if (!e.made || !sameKey(e.key, key)) {
        e.transform = deriveTransform(sprite);
        e.key = key;
        e.made = true;
    }
    return e.transform;
}
