/*
 * Builds a complete BMP in one zero-filled buffer, writing header fields byte by byte at fixed
 * offsets and then the rows from last to first. Row padding and header fields that are not set
 * rely on that zero fill. An empty picture gives an empty vector.
 */
#include "graphics/draw_bmp.h"

namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Low half first, so the file is little-endian whatever the machine's byte order.
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> encodeBmp24(const ArgbView& picture) {
    if (!picture.pixels || picture.w <= 0 || picture.h <= 0) return {};
    // Rounds up to a multiple of 4: 5 pixels take 15 bytes, and 18 with its low two bits cleared
    // is 16.
    const size_t row_bytes = (size_t(picture.w) * 3 + 3) & ~size_t(3);
    const size_t image_bytes = row_bytes * size_t(picture.h);
    std::vector<uint8_t> file(BMP_HEADER_BYTES + image_bytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, uint32_t(file.size()));
    put32(h + 10, BMP_HEADER_BYTES);  // where the pixels start
    put32(h + 14, 40);                // BITMAPINFOHEADER
    put32(h + 18, uint32_t(picture.w));
    put32(h + 22, uint32_t(picture.h));  // positive: bottom-up
    put16(h + 26, 1);                    // planes
    put16(h + 28, 24);                   // bits per pixel
    put32(h + 30, 0);                    // BI_RGB
    put32(h + 34, uint32_t(image_bytes));
    // Resolution, palette size and important colours stay 0.
    uint8_t* out = h + BMP_HEADER_BYTES;
    for (int y = picture.h - 1; y >= 0; y--, out += row_bytes) {
        const uint32_t* in = picture.row(y);
        for (int x = 0; x < picture.w; x++) {
            out[3 * x] = uint8_t(in[x]);            // blue
            out[3 * x + 1] = uint8_t(in[x] >> 8);   // green
            out[3 * x + 2] = uint8_t(in[x] >> 16);  // red
        }
    }
    return file;
}
