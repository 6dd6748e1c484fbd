#include "graphics/surface.h"

#include <algorithm>
#include <new>

ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    int x = std::max(a.x, b.x);
    int y = std::max(a.y, b.y);
    int r = std::min(a.right(), b.right());
    int btm = std::min(a.bottom(), b.bottom());
    return {x, y, r - x, btm - y};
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
