/*
 * Manages the picture, cell animation and transform of one layer record. The resets nest:
 * resetSprite calls release, which calls dropImage and clearTag. allocateImage has to succeed
 * before fillImage or copyInto do anything, and it needs cell_count set beforehand because it
 * derives the cell width from it. image and alpha are plain pointers into the shared picture, so
 * they are set and cleared together with it.
 */
#include "graphics/sprite_info.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

int clampToInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

}  // namespace

SpriteInfo::SpriteInfo() { resetSprite(); }

void SpriteInfo::setTag(const std::string& text) { tag = text; }

// Resets what goes with a tag but keeps the tag text, the picture, transparency and repeat_mode.
void SpriteInfo::clearTag() {
    cell_durations.clear();
    cell_colors.clear();
    image_file.reset();
    mask_file.reset();
    fill_color = Rgb{};
    cell_step = 1;
    cell = 0;
    cell_count = 0;
    time_left = 0;
    animating = false;
    one_line = true;
    fit_to_text = true;
    draws_ruby = false;
}

// Gives up only this record's share; other records showing the picture keep it.
void SpriteInfo::dropImage() {
    picture.reset();
    image = nullptr;
    alpha = nullptr;
}

void SpriteInfo::release() {
    tag.reset();
    dropImage();
    clearTag();
}

void SpriteInfo::resetSprite() {
    release();
    opacity = 256;
    // 1024 stands for 1.0, so this is the identity, although the zooms below are 0 until they are
    // set.
    matrix[0][0] = 1024;
    matrix[0][1] = 0;
    matrix[1][0] = 0;
    matrix[1][1] = 1024;
    shown = false;
    absolute = true;
    glyph_advance = glyph_width = glyph_height = -1;
    rect.x = rect.y = 0;
    zoom_x = zoom_y = angle = 0;
    blend_kind = 0;
}

bool SpriteInfo::allocateImage(int width, int height) {
    // A picture another record also holds is replaced rather than reused, so drawing here cannot
    // change what that record shows. A reused picture keeps its old pixels.
    if (!image || image->w != width || image->h != height || picture.use_count() > 1) {
        dropImage();
        std::shared_ptr<SpritePicture> made(new (std::nothrow) SpritePicture);
        if (made && made->image.create(width, height))
            made->alpha.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
        // Both buffers or neither: the other methods test image alone and then use alpha.
        if (made && made->image.pixels && made->alpha) {
            picture = std::move(made);
            image = &picture->image;
            alpha = picture->alpha.get();
        }
    }
    absolute = true;
    // A text sprite without colours has no cells; its picture is then one cell
    // wide rather than a division by zero.
    int cells = cell_count > 0 ? cell_count : 1;
    // rect covers one cell, not the sheet: 300 pixels with 3 cells give a width of 100.
    rect.w = uint16_t(width / cells);
    rect.h = uint16_t(height);
    return image != nullptr;
}

void SpriteInfo::fillImage(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!image) return;
    uint16_t p = rgbTo565(r, g, b);
    // Fills the whole pitch, including the spare pixel of an odd width; the opacity array has no
    // such spare.
    for (int y = 0; y < image->h; y++) std::fill(image->row(y), image->row(y) + image->pitch, p);
    std::memset(alpha, a, size_t(image->w) * size_t(image->h));
}

void SpriteInfo::selectCell(int n) {
    if (n < 0)
        cell = 0;
    else
        cell = std::max(0, std::min(n, cell_count - 1));
}

// Returns whether the cell changed. With REPEAT_BOUNCE and 3 cells the order is 0, 1, 2, 1, 0, 1:
// each end turns back without showing its cell twice.
bool SpriteInfo::advanceCell() {
    if (repeat_mode == REPEAT_NONE || cell_count < 2) return false;
    bool changed = true;
    cell += cell_step;
    if (cell < 0) {
        cell = 1;
        cell_step = 1;
    } else if (cell >= cell_count) {
        if (repeat_mode == REPEAT_WRAP) {
            cell = 0;
        } else if (repeat_mode == REPEAT_STOP) {
            cell = cell_count - 1;
            changed = false;
        } else {
            cell_step = -1;
            cell = cell_count - 2;
        }
    }
    time_left = cell < int(cell_durations.size()) ? cell_durations[cell] : 0;
    return changed;
}

void SpriteInfo::computeTransform() {
    int64_t c = 1024, s = 0;
    if (angle != 0) {
        // The angle is negated because rows run downwards: with both zooms at 100, an angle of 90
        // gives {0, 1024; -1024, 0}, which turns a point on the right to the top.
        double theta = -double(angle) * M_PI / 180.0;
        c = int64_t(std::cos(theta) * 1024.0);
        s = int64_t(std::sin(theta) * 1024.0);
    }
    // Zooms come straight from scripts; 64-bit products keep huge ones defined.
    matrix[0][0] = clampToInt(c * zoom_x / 100);
    matrix[0][1] = clampToInt(-s * zoom_y / 100);
    matrix[1][0] = clampToInt(s * zoom_x / 100);
    matrix[1][1] = clampToInt(c * zoom_y / 100);
}

void SpriteInfo::copyInto(const Surface16& surface, const ClipRect* source, const IntPoint* dest) {
    if (!image) return;
    ClipRect src = source ? intersect(*source, surface.area()) : surface.area();
    int dx = dest ? dest->x : 0, dy = dest ? dest->y : 0;
    // Whatever of the source was clipped away moves the destination with it.
    if (source) {
        // A source starting at x = -10 is clipped to 0, so the destination moves 10 to the right.
        dx += src.x - source->x;
        dy += src.y - source->y;
    }
    ClipRect dst = intersect({dx, dy, src.w, src.h}, image->area());
    if (dst.empty() || src.empty()) return;
    // Clipping at the image's edge skips the same amount of source: with dx = -5, reading starts 5
    // columns further in.
    int sx = src.x + (dst.x - dx), sy = src.y + (dst.y - dy);
    for (int r = 0; r < dst.h; r++) {
        std::memcpy(image->row(dst.y + r) + dst.x, surface.row(sy + r) + sx, size_t(dst.w) * 2);
        std::memset(alpha + size_t(dst.y + r) * size_t(image->w) + dst.x, 255, size_t(dst.w));
    }
}

int SpriteInfo::cellLeft() const {
    if (!image || cell_count <= 0) return 0;
    // Multiplying first spreads the remainder: in 101 pixels with 3 cells, cell 2 starts at 67,
    // not 66.
    return int(int64_t(cell) * image->w / cell_count);
}
