// Plain pixel buffers the graphics code works on. They are views or owners of
// rows in memory, so blending and scaling can be tested without SDL; the engine
// wraps its SDL surfaces in views.
#pragma once

#include <cstddef>
#include <cstdint>

// A rectangle with a signed corner and an unsigned 16-bit size, as records and
// the dirty region store them.
struct Rect16 {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;
};

// A rectangle in plain ints, for clipping arithmetic.
struct ClipRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
};

inline ClipRect toClip(const Rect16& r) { return {r.x, r.y, r.w, r.h}; }

// Overlap of two rectangles; empty (w or h <= 0) when they do not overlap.
ClipRect intersect(const ClipRect& a, const ClipRect& b);

// A 16-bit RGB565 surface. pitch counts pixels, not bytes.
struct Surface16 {
    uint16_t* pixels = nullptr;
    int w = 0;
    int h = 0;
    int pitch = 0;
    uint16_t* row(int y) const { return pixels + size_t(y) * size_t(pitch); }
    ClipRect area() const { return {0, 0, w, h}; }
};

// A view of a 16-bit surface that can only be read.
struct ReadSurface16 {
    ReadSurface16() = default;
    ReadSurface16(const Surface16& s) : pixels(s.pixels), w(s.w), h(s.h), pitch(s.pitch) {}
    const uint16_t* pixels = nullptr;
    int w = 0;
    int h = 0;
    int pitch = 0;
    const uint16_t* row(int y) const { return pixels + size_t(y) * size_t(pitch); }
    ClipRect area() const { return {0, 0, w, h}; }
};

// A Surface16 that owns its rows. Rows are rounded up to 4 bytes, so an odd
// width has one spare pixel per row that is never shown.
class OwnedSurface16 : public Surface16 {
public:
    OwnedSurface16() = default;
    ~OwnedSurface16();
    OwnedSurface16(const OwnedSurface16&) = delete;
    OwnedSurface16& operator=(const OwnedSurface16&) = delete;
    // False (and empty) when the memory cannot be had.
    bool create(int width, int height);
    void destroy();
};

// A 32-bit working-format picture (A 24-31, R 16-23, G 8-15, B 0-7). pitch in
// pixels.
struct ArgbView {
    const uint32_t* pixels = nullptr;
    int w = 0;
    int h = 0;
    int pitch = 0;
    const uint32_t* row(int y) const { return pixels + size_t(y) * size_t(pitch); }
};

// An owned working-format picture, tightly packed.
class ArgbImage {
public:
    ArgbImage() = default;
    ~ArgbImage() { delete[] pixels_; }
    ArgbImage(const ArgbImage&) = delete;
    ArgbImage& operator=(const ArgbImage&) = delete;
    ArgbImage(ArgbImage&& o) noexcept;
    ArgbImage& operator=(ArgbImage&& o) noexcept;
    // False (and empty) when the memory cannot be had.
    bool create(int width, int height);
    uint32_t* pixels() { return pixels_; }
    const uint32_t* pixels() const { return pixels_; }
    uint32_t* row(int y) { return pixels_ + size_t(y) * size_t(w_); }
    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return pixels_ == nullptr; }
    ArgbView view() const { return {pixels_, w_, h_, w_}; }

private:
    uint32_t* pixels_ = nullptr;
    int w_ = 0;
    int h_ = 0;
};

// An 8-bit coverage map of one glyph (0 none .. 255 full).
struct CoverageMap {
    const uint8_t* pixels = nullptr;
    int w = 0;
    int h = 0;
    int pitch = 0;
};
