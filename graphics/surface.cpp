#include "graphics/surface.h"

#include <algorithm>
#include <new>

ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    // In 64 bits: rectangles from scripts can reach the ends of the range.
    const int64_t x = std::max<int64_t>(a.x, b.x);
    const int64_t y = std::max<int64_t>(a.y, b.y);
    const int64_t r = std::min<int64_t>(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    const int64_t btm = std::min<int64_t>(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    // No overlap in either direction is no rectangle at all: a caller that
    // walks the rows of an intersection never meets a negative width.
    if (r <= x || btm <= y) return {int(x), int(y), 0, 0};
    return {int(x), int(y), int(r - x), int(btm - y)};
}

OwnedSurface16::~OwnedSurface16() { destroy(); }

bool OwnedSurface16::create(int width, int height) {
    destroy();
    if (width <= 0 || height <= 0) return false;
    int row_pixels = (width + 1) & ~1;
    pixels = new (std::nothrow) uint16_t[size_t(row_pixels) * size_t(height)];
    if (!pixels) return false;
    w = width;
    h = height;
    pitch = row_pixels;
    return true;
}

void OwnedSurface16::destroy() {
    delete[] pixels;
    pixels = nullptr;
    w = h = pitch = 0;
}

ArgbImage::ArgbImage(ArgbImage&& o) noexcept : pixels_(o.pixels_), w_(o.w_), h_(o.h_) {
    o.pixels_ = nullptr;
    o.w_ = o.h_ = 0;
}

ArgbImage& ArgbImage::operator=(ArgbImage&& o) noexcept {
    if (this != &o) {
        delete[] pixels_;
        pixels_ = o.pixels_;
        w_ = o.w_;
        h_ = o.h_;
        o.pixels_ = nullptr;
        o.w_ = o.h_ = 0;
    }
    return *this;
}

bool ArgbImage::create(int width, int height) {
    delete[] pixels_;
    pixels_ = nullptr;
    w_ = h_ = 0;
    if (width <= 0 || height <= 0) return false;
    pixels_ = new (std::nothrow) uint32_t[size_t(width) * size_t(height)];
    if (!pixels_) return false;
    w_ = width;
    h_ = height;
    return true;
}
