// The dirty region: the screen areas that must be composed again before they
// are shown.
#pragma once

#include <memory>

#include "graphics/surface.h"

class UpdateRegion {
public:
    static constexpr int CAPACITY_STEP = 10;

    UpdateRegion();
    UpdateRegion(const UpdateRegion& other);
    UpdateRegion& operator=(const UpdateRegion& other);

    // A rectangle joins the last listed one when their union is at most a
    // third larger than the two together; otherwise it joins the listed one
    // with the smallest union when that union is smaller than the two, or is
    // appended.
    void addRect(int x, int y, int w, int h);
    void addRect(const Rect16& r) { addRect(r.x, r.y, r.w, r.h); }
    void clear();
    void fillAll(int width, int height);

    int64_t covered_area = 0;  // wider than the rectangles can add up to
    int capacity = CAPACITY_STEP;
    int count = 0;
    Rect16 bounds;
    std::unique_ptr<Rect16[]> rects;
};

// Smallest rectangle holding both; a rectangle with w or h 0 adds nothing.
Rect16 unionRect(const Rect16& a, const Rect16& b);
