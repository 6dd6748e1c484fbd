#include "graphics/picture_guard.h"

#include <cstring>

namespace {

// Beyond this the decoder's surface allocation can fail, and it does not check;
// no picture this wide could be converted to the working format anyway.
constexpr unsigned MAX_GIF_SIDE = 16383;

unsigned le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | unsigned(p[1]); }
uint32_t be32(const unsigned char* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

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

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// CRC-32 eight bytes at a time (slicing by eight): entry[k][b] is the CRC of
// byte b followed by k zero bytes. Image data is most of a PNG's bytes, and
// this keeps the screen a small part of the cost of decoding it.
struct Crc32Table {
    uint32_t entry[8][256];
    Crc32Table() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; n++)
            for (int k = 1; k < 8; k++) entry[k][n] = (entry[k - 1][n] >> 8) ^ entry[0][entry[k - 1][n] & 0xFF];
    }
};
const Crc32Table CRC32;

uint32_t crc32Of(const unsigned char* p, size_t n) {
    const auto& t = CRC32.entry;
    uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; p += 8, n -= 8) {
        uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; p++, n--) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The CRC after a chunk's data covers its type and data.
bool crcRight(const unsigned char* type, uint32_t length) {
    return crc32Of(type, 4 + size_t(length)) == be32(type + 4 + length);
}

bool chunkIs(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool isPng(const unsigned char* d, size_t size) {
    // What the decoder's format detection looks at.
    return size >= 4 && std::memcmp(d, PNG_SIGNATURE, 4) == 0;
}

bool pngSize(const unsigned char* d, size_t size, uint64_t* w, uint64_t* h) {
    if (size < 24 || std::memcmp(d, PNG_SIGNATURE, 8) != 0 || !chunkIs(d + 12, "IHDR")) return false;
    *w = be32(d + 16);
    *h = be32(d + 20);
    return true;
}

bool gifSize(const unsigned char* d, size_t size, uint64_t* w, uint64_t* h) {
    if (size < 13 || std::memcmp(d, "GIF", 3) != 0) return false;
    size_t pos = 13;
    if (d[10] & 0x80) pos += 3u * (2u << (d[10] & 7));
    // The first image is the one decoded; extensions before it are skipped.
    while (pos < size) {
        unsigned char kind = d[pos++];
        if (kind == 0x3B) return false;
        if (kind == 0x21) {
            pos = skipSubBlocks(d, size, pos + 1);
            if (pos == 0) return false;
        } else if (kind == 0x2C) {
            if (pos + 8 > size) return false;
            *w = le16(d + pos + 4);
            *h = le16(d + pos + 6);
            return true;
        }
    }
    return false;
}

bool bmpSize(const unsigned char* d, size_t size, uint64_t* w, uint64_t* h) {
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    uint32_t header = le32(d + 14);
    if (header == 12) {  // the OS/2 core header: 16-bit sides
        *w = le16(d + 18);
        *h = le16(d + 20);
        return true;
    }
    // Signed: a negative height stores the rows top down.
    int64_t sw = int32_t(le32(d + 18)), sh = int32_t(le32(d + 22));
    *w = uint64_t(sw < 0 ? -sw : sw);
    *h = uint64_t(sh < 0 ? -sh : sh);
    return true;
}

bool jpegSize(const unsigned char* d, size_t size, uint64_t* w, uint64_t* h) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t pos = 2;
    while (pos < size) {
        // Bytes between segments are skipped, as the decoder skips them.
        if (d[pos] != 0xFF) {
            pos++;
            continue;
        }
        while (pos < size && d[pos] == 0xFF) pos++;
        if (pos >= size) return false;
        unsigned char marker = d[pos++];
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // the frame header comes before any scan
        if (pos + 2 > size) return false;
        unsigned length = be16(d + pos);
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || pos + 7 > size) return false;
            *h = be16(d + pos + 3);
            *w = be16(d + pos + 5);
            return true;
        }
        if (length < 2) return false;
        pos += length;
    }
    return false;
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

bool pictureDeclaredSize(const unsigned char* d, size_t size, uint64_t* width, uint64_t* height) {
    return pngSize(d, size, width, height) || gifSize(d, size, width, height) ||
           bmpSize(d, size, width, height) || jpegSize(d, size, width, height);
}

bool pngScreen(unsigned char* d, size_t* size_in_out) {
    const size_t size = *size_in_out;
    if (!isPng(d, size)) return true;
    if (size < 8 || std::memcmp(d, PNG_SIGNATURE, 8) != 0) return false;
    size_t pos = 8, kept = 8;
    bool header = false, palette = false, transparency = false, image_data = false;
    while (pos + 12 <= size) {
        uint32_t length = be32(d + pos);
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
        const unsigned char* type = d + pos + 4;
        for (int i = 0; i < 4; i++)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
        const size_t whole = 12 + size_t(length);
        bool critical = (type[0] & 0x20) == 0;
        bool keep = false;
        if (!header) {
            // The header chunk first, once.
            if (!chunkIs(type, "IHDR") || length != 13) return false;
            if (be32(type + 4) == 0 || be32(type + 8) == 0) return false;
            header = keep = true;
        } else if (chunkIs(type, "IHDR")) {
            return false;
        } else if (chunkIs(type, "IEND")) {
            if (!image_data || !crcRight(type, length)) return false;
            std::memmove(d + kept, d + pos, whole);
            *size_in_out = kept + whole;  // whatever follows the end is not looked at
            return true;
        } else if (chunkIs(type, "IDAT")) {
            image_data = keep = true;
        } else if (chunkIs(type, "PLTE")) {
            if (palette) return false;  // the library refuses a second one anyway
            // One after the image data means nothing to the decoder.
            palette = keep = !image_data;
        } else if (chunkIs(type, "tRNS")) {
            keep = !transparency && !image_data;  // the library ignores a second one with a warning
            transparency = true;
        } else if (critical) {
            return false;  // a critical chunk the decoder does not know: it cannot decode this
        }
        if (keep) {
            // Chunks left out are never read, so their CRCs do not matter.
            if (!crcRight(type, length)) return false;
            if (kept != pos) std::memmove(d + kept, d + pos, whole);
            kept += whole;
        }
        pos += whole;
    }
    return false;  // no IEND within the data
}

bool screenPicture(unsigned char* data, size_t* size) {
    uint64_t w = 0, h = 0;
    if (pictureDeclaredSize(data, *size, &w, &h) && w * h > MAX_PICTURE_PIXELS) return false;
    return pngScreen(data, size) && gifLooksDecodable(data, *size);
}
