// What drawing a transformed record needs beyond the record itself: the
// inverse of its matrix and the quadrilateral it covers. Derived from the
// record's fields whenever wanted, so the record keeps only what it is.
#pragma once

#include <cstdint>

#include "graphics/sprite_info.h"
#include "graphics/surface.h"

struct SpriteTransform {
    int inverse[2][2] = {{1024, 0}, {0, 1024}};  // 1024 = 1.0
    // Corners of the cell as drawn: 0 top-left, 1 bottom-left, 2 bottom-right,
    // 3 top-right of the untransformed cell.
    IntPoint corners[4];
    ClipRect bounds;  // of the corners
    bool drawable = false;  // there is an inverse to draw through
};

// From `matrix`, `zoom_x`, `zoom_y` and `rect` (`rect.x`, `rect.y` the
// centre), as computeTransform leaves them: corners and bounds of the cell
// mapped through the matrix, and the inverse [m11, -m01; -m10, m00] x 10000 /
// (zoom_x x zoom_y). A zoom of 0 has no inverse: the transform is then not
// drawable (corners and bounds are still those of the matrix).
SpriteTransform deriveTransform(const SpriteInfo& sprite);

// The derived transforms of a set of records (the numbered transformed
// sprites), each kept until a field it comes from changes.
class TransformCache {
public:
    explicit TransformCache(int count);
    ~TransformCache();
    TransformCache(const TransformCache&) = delete;
    TransformCache& operator=(const TransformCache&) = delete;
    // The transform of record number `index` (0 .. count - 1), which is
    // `sprite`.
    const SpriteTransform& of(int index, const SpriteInfo& sprite);

private:
    struct Entry;
    Entry* entries_;
    int count_;
};
