/*
 * Turns a 32-bit ARGB picture into a sprite's 16-bit 565 colours and a separate plane of 8-bit
 * alpha, where 0 is transparent and 255 opaque. The import function checks the picture, works out
 * the width, has the sprite allocate its image, and then lets the transparency mode choose how the
 * alpha is filled. The helpers rely on that order: they take their loop bounds from the allocated
 * image and write straight into its memory.
 */
#include "graphics/image_import.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel.h"

namespace {

// Source and image columns match one to one, so this suits only an image as wide as the picture,
// not the split layout.
void writeColours(SpriteInfo& sp, const ArgbView& pic) {
    const OwnedSurface16& img = *sp.image;
    for (int y = 0; y < img.h; y++) {
        const uint32_t* src = pic.row(y);
        uint16_t* dst = img.row(y);
        for (int x = 0; x < img.w; x++) dst[x] = argbTo565(src[x]);
    }
}

void keyAlpha(SpriteInfo& sp, const ArgbView& pic, uint32_t key) {
    const OwnedSurface16& img = *sp.image;
    // The alpha byte is left out of the comparison: 0xFF00FF00 matches the key 0x0000FF00.
    // Comparing the 32-bit source also keeps apart colours that become equal in 565.
    key &= 0x00FFFFFF;
    for (int y = 0; y < img.h; y++) {
        const uint32_t* src = pic.row(y);
        uint8_t* a = sp.alpha + size_t(y) * size_t(img.w);
        for (int x = 0; x < img.w; x++) a[x] = (src[x] & 0x00FFFFFF) == key ? 0 : 255;
    }
}

void channelAlpha(SpriteInfo& sp, const ArgbView& pic) {
    const OwnedSurface16& img = *sp.image;
    for (int y = 0; y < img.h; y++) {
        const uint32_t* src = pic.row(y);
        uint8_t* a = sp.alpha + size_t(y) * size_t(img.w);
        for (int x = 0; x < img.w; x++) a[x] = uint8_t(src[x] >> 24);
    }
}

// Each source cell is a colour half and an alpha half, white transparent.
void splitCellAlpha(SpriteInfo& sp, const ArgbView& pic, int cells, int cell_w) {
    const OwnedSurface16& img = *sp.image;
    // With a cell width of 100, columns 0 to 49 are colour and 50 to 99 alpha. An odd width of 101
    // also gives 50, and the last column is skipped.
    int half = cell_w / 2;
    for (int y = 0; y < img.h; y++) {
        const uint32_t* src = pic.row(y);
        uint16_t* dst = img.row(y);
        uint8_t* a = sp.alpha + size_t(y) * size_t(img.w);
        for (int c = 0; c < cells; c++) {
            const uint32_t* cell_src = src + size_t(c) * size_t(cell_w);
            // The low byte of the alpha half is inverted: 0xFF becomes 0, 0x00 becomes 255.
            for (int m = 0; m < half; m++) {
                *dst++ = argbTo565(cell_src[m]);
                *a++ = uint8_t(255 - (cell_src[m + half] & 0xFF));
            }
        }
    }
}

void maskAlpha(SpriteInfo& sp, const ArgbView& mask, int cells, int cell_w) {
    const OwnedSurface16& img = *sp.image;
    if (mask.w <= 0 || mask.h <= 0) return;
    for (int y = 0; y < img.h; y++) {
        const uint32_t* mrow = mask.row(y % mask.h);
        uint8_t* a = sp.alpha + size_t(y) * size_t(img.w);
        int x = 0;
        // The mask starts again at its first column for each cell and repeats if narrower. An
        // image 100 wide with 3 cells has cells of 33, so this fills 99 columns and leaves one for
        // the loop below.
        for (int c = 0; c < cells; c++)
            for (int m = 0; m < cell_w && x < img.w; m++, x++)
                a[x] = uint8_t(255 - (mrow[m % mask.w] & 0xFF));
        // Columns past the last whole cell (a width that does not divide) get
        // the mask as if they were part of the last cell.
        for (int m = cell_w; x < img.w; m++, x++) a[x] = uint8_t(255 - (mrow[m % mask.w] & 0xFF));
    }
}

}  // namespace

void importImage(SpriteInfo& sp, const ArgbView* picture, const ArgbView* mask, bool has_alpha) {
    if (!picture || !picture->pixels || picture->w <= 0 || picture->h <= 0) return;
    const ArgbView& pic = *picture;
    // A count of zero or less is taken as one cell, which also keeps the division below valid.
    int cells = sp.cell_count > 0 ? sp.cell_count : 1;
    int cell_w = pic.w / cells;
    // ALPHA without an alpha channel in the picture means that the alpha is drawn beside the
    // colours.
    bool split = sp.transparency == ALPHA && !has_alpha;
    // Must round just as splitCellAlpha does, or its rows would not fit: 200 pixels in 3 cells
    // give cells of 66, halves of 33 and a width of 99.
    int width = split ? (cell_w / 2) * cells : pic.w;
    if (!sp.allocateImage(width, pic.h) || width <= 0) return;

    switch (sp.transparency) {
    case TOP_LEFT:
        writeColours(sp, pic);
        keyAlpha(sp, pic, pic.row(0)[0]);
        break;
    case TOP_RIGHT:
        writeColours(sp, pic);
        // The key is the last pixel of the whole picture's first row, not of the first cell's.
        keyAlpha(sp, pic, pic.row(0)[pic.w - 1]);
        break;
    case COLOR_KEY:
        writeColours(sp, pic);
        keyAlpha(sp, pic, makeArgb(0, sp.key_color.r, sp.key_color.g, sp.key_color.b));
        break;
    case ALPHA:
        if (split) {
            splitCellAlpha(sp, pic, cells, cell_w);
        } else {
            writeColours(sp, pic);
            channelAlpha(sp, pic);
        }
        break;
    case TEXT:
        writeColours(sp, pic);
        channelAlpha(sp, pic);
        break;
    case MASK:
        // Without a mask picture the alpha bytes would stay undefined memory;
        // the picture is drawn opaque instead.
        writeColours(sp, pic);
        if (mask && mask->pixels)
            maskAlpha(sp, *mask, cells, cell_w);
        else
            std::memset(sp.alpha, 255, size_t(sp.image->w) * size_t(sp.image->h));
        break;
    default:
        writeColours(sp, pic);
        std::memset(sp.alpha, 255, size_t(sp.image->w) * size_t(sp.image->h));
        break;
    }
}
