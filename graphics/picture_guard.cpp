#include "graphics/picture_guard.h"

#include <cstring>

namespace {

// Beyond this the decoder's surface allocation can fail, and it does not check;
// no picture this wide could be converted to the working format anyway.
constexpr unsigned MAX_GIF_SIDE = 16383;

unsigned le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// Skips a run of data sub-blocks (length byte, bytes..., 0). Returns the
// position after the terminator, or 0 when the data ends first.
size_t skipSubBlocks(const unsigned char* d, size_t size, size_t pos) {
    while (pos < size) {
        unsigned n = d[pos];
        pos += 1 + n;
        if (n == 0) return pos;
    }
    return 0;
}

}  // namespace

bool gifLooksDecodable(const unsigned char* d, size_t size) {
    if (size < 6 || std::memcmp(d, "GIF", 3) != 0) return true;
    if (size < 13) return false;
    size_t pos = 13;
    if (d[10] & 0x80) pos += 3u * (2u << (d[10] & 7));
    // The decoder reads blocks up to the first image and that image's data.
    while (pos < size) {
        unsigned char kind = d[pos++];
        if (kind == 0x3B) return true;  // trailer before any image: the decoder refuses it
        if (kind == 0x21) {             // extension: label, then sub-blocks
            pos = skipSubBlocks(d, size, pos + 1);
            if (pos == 0) return false;
        } else if (kind == 0x2C) {  // image descriptor
            if (pos + 10 > size) return false;
            unsigned w = le16(d + pos + 4), h = le16(d + pos + 6);
            if (w == 0 || h == 0 || w > MAX_GIF_SIDE || h > MAX_GIF_SIDE) return false;
            unsigned char flags = d[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u * (2u << (flags & 7));
            // The decoder shifts by the LZW code size unchecked; codes are at
            // most 12 bits, so the size is at most 11.
            if (pos >= size || d[pos] < 1 || d[pos] > 11) return false;
            return skipSubBlocks(d, size, pos + 1) != 0;
        }
        // Any other byte is skipped, as the decoder skips it.
    }
    return false;
}
