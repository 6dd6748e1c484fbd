/*
 * Turns an RGB565 picture in memory into the bytes of a PNG or BMP file, collected in a string.
 * Both encoders clear the output, check the arguments and then expand the picture through a buffer
 * one row long. For PNG, libpng compresses the rows and hands its output to a callback that
 * appends to the string; for BMP, the header and rows are written here directly.
 */
#include "run/image_files.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int MAX_SIDE = 32767;

// The side limit also keeps the BMP sizes within 32 bits: 32767 pixels make rows of 98304 bytes,
// and 32767 such rows make 3221127168 bytes.
bool usable(const uint16_t* pixels, int width, int height, int pitch) {
    return pixels && width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE && pitch >= width;
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// With a null flush callback libpng would use its default, which takes the io pointer for a FILE*;
// here it is a string.
void noFlush(png_structp) {}

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string* s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// libpng reports errors by a long jump back into the encoder; nothing with a
// destructor lives between the setjmp and the jump.
bool encodeRows(png_structp png, png_infop info, const uint16_t* pixels, int width, int height, int pitch,
                std::string* out, uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendToString, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint16_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int x = 0; x < width; ++x) rgb565ToRgb888(src[x], row + 3 * x);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool encodePng(const uint16_t* pixels, int width, int height, int pitch, std::string* out) {
    out->clear();
    if (!usable(pixels, width, height, pitch)) return false;
    // The row buffer lives here, not in encodeRows, so that libpng's long jump does not skip its
    // destructor.
    std::vector<uint8_t> row;
    row.resize(static_cast<size_t>(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = info && encodeRows(png, info, pixels, width, height, pitch, out, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failure part way may leave bytes already appended by the callback.
    if (!ok) out->clear();
    return ok;
}

bool encodeBmp(const uint16_t* pixels, int width, int height, int pitch, std::string* out) {
    out->clear();
    if (!usable(pixels, width, height, pitch)) return false;
    // BMP rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
    const uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(height);
    out->reserve(54 + image_bytes);
    out->append("BM");
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
    put32(out, 54 + image_bytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, image_bytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Zero-filled once; the loop writes only the pixel bytes, so the padding stays zero.
    std::string row(row_bytes, '\0');
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        const uint16_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            rgb565ToRgb888(src[x], rgb);
            // BMP stores each pixel as blue, green, red.
            row[3 * x] = static_cast<char>(rgb[2]);
            row[3 * x + 1] = static_cast<char>(rgb[1]);
            row[3 * x + 2] = static_cast<char>(rgb[0]);
        }
        out->append(row);
    }
    return true;
}
