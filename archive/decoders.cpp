#include "archive/decoders.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

#include "archive/archive_messages.h"

namespace {

void putLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads n bytes at position through the key table; false when the file is shorter.
bool readMapped(FILE* file, uint32_t position, const uint8_t* key_table, uint8_t* out, size_t n) {
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    if (fread(out, 1, n, file) != n) return false;
    for (size_t i = 0; i < n; ++i) out[i] = key_table[out[i]];
    return true;
}

bool readSpbSize(FILE* file, uint32_t position, const uint8_t* key_table, uint32_t* width,
                 uint32_t* height) {
    uint8_t b[4];
    if (!readMapped(file, position, key_table, b, 4)) return false;
    *width = (b[0] << 8) | b[1];
    *height = (b[2] << 8) | b[3];
    return true;
}

// One colour plane in stored order; the plane holds at least count + 4 values
// because the last group of four may overrun.
void decodeSpbPlane(BitReader& bits, uint8_t* plane, size_t count) {
    uint8_t* p = plane;
    uint8_t* const end = plane + count;
    // The running value is kept in 8 bits: only its low byte is ever stored.
    uint8_t c = static_cast<uint8_t>(bits.request(8));
    *p++ = c;
    while (p < end) {
        int n = bits.request(3);
        if (n == 0) {
            p[0] = p[1] = p[2] = p[3] = c;
            p += 4;
            continue;
        }
        int m = n == 7 ? bits.request(1) + 1 : n + 2;
        for (int i = 0; i < 4; ++i) {
            if (m == 8) {
                c = static_cast<uint8_t>(bits.request(8));
            } else {
                int k = bits.request(m);
                // At the end of the data k is -1: odd, and -1 >> 1 + 1 adds nothing.
                if (k & 1)
                    c = static_cast<uint8_t>(c + (k >> 1) + 1);
                else
                    c = static_cast<uint8_t>(c - (k >> 1));
            }
            *p++ = c;
        }
    }
}

}  // namespace

uint32_t spbBitmapLength(uint32_t width, uint32_t height) {
    uint64_t length = uint64_t(height) * (uint64_t(width) * 3 + (width & 3)) + BMP_HEADER_SIZE;
    if (length > MAX_DECODED_LENGTH) return 0;
    return static_cast<uint32_t>(length);
}

void writeBmpHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t total_length) {
    memset(out, 0, BMP_HEADER_SIZE);
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out + 2, total_length);
    putLe32(out + 10, BMP_HEADER_SIZE);
    putLe32(out + 14, 40);
    putLe32(out + 18, width);
    putLe32(out + 22, height);
    out[26] = 1;
    out[28] = 24;
    putLe32(out + 34, total_length - BMP_HEADER_SIZE);
}

uint32_t spbDecodedLength(FILE* file, uint32_t position, const uint8_t* key_table) {
    uint32_t width, height;
    if (!readSpbSize(file, position, key_table, &width, &height)) return 0;
    return spbBitmapLength(width, height);
}

uint32_t nbzDecodedLength(FILE* file, uint32_t position, const uint8_t* key_table) {
    uint8_t b[4];
    if (!readMapped(file, position, key_table, b, 4)) return 0;
    uint32_t length = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return length > MAX_DECODED_LENGTH ? 0 : length;
}

uint64_t lzssLengthBound(uint64_t available_bytes) {
    return (available_bytes * 8 / 13 + 1) * 17;
}

uint32_t spbDecode(FILE* file, uint32_t position, const uint8_t* key_table, DecodeState& state,
                   uint8_t* out, uint32_t capacity) {
    uint32_t width, height;
    if (!readSpbSize(file, position, key_table, &width, &height)) return 0;
    uint32_t total = spbBitmapLength(width, height);
    if (total == 0 || total > capacity) return 0;
    state.bits.reset(file, key_table);
    writeBmpHeader(out, width, height, total);

    size_t count = size_t(width) * height;
    if (state.decode_buffer.size() < count + 4) {
        state.decode_buffer = std::vector<uint8_t>();
        state.decode_buffer.resize(count + 4);
    }
    uint8_t* plane = state.decode_buffer.data();
    const size_t stride = size_t(width) * 3 + (width & 3);
    uint8_t* pixels = out + BMP_HEADER_SIZE;
    // Padding is never part of a plane; keep it zero so the bitmap is the same
    // whatever the buffer held.
    if (width & 3)
        for (uint32_t y = 0; y < height; ++y) memset(pixels + y * stride + width * 3, 0, width & 3);

    for (int p = 0; p < 3; ++p) {
        decodeSpbPlane(state.bits, plane, count);
        // Stored rows run from the top of the picture (the last bitmap row) down,
        // alternately left to right and right to left.
        const uint8_t* v = plane;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = pixels + size_t(height - 1 - y) * stride + p;
            if ((y & 1) == 0) {
                for (uint32_t x = 0; x < width; ++x) row[x * 3] = *v++;
            } else {
                for (uint32_t x = width; x-- > 0;) row[x * 3] = *v++;
            }
        }
    }
    return total;
}

uint32_t lzssDecode(FILE* file, uint32_t position, uint32_t decoded_length, const uint8_t* key_table,
                    DecodeState& state, uint8_t* out) {
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) return 0;
    state.bits.reset(file, key_table);
    BitReader& bits = state.bits;
    uint8_t* ring = state.decode_buffer.data();  // at least 512 bytes
    // A well-formed stream never reads 239..255 before writing them; zero keeps
    // damaged streams deterministic.
    memset(ring, 0, 256);
    unsigned r = 239;
    uint32_t count = 0;
    while (count < decoded_length) {
        if (bits.request(1)) {  // 1, or -1 at the end: a literal
            int c = bits.request(8);
            if (c == -1) break;
            out[count++] = static_cast<uint8_t>(c);
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & 0xFF;
        } else {
            int i = bits.request(8);
            int j = bits.request(4);
            if (i == -1 || j == -1) break;
            uint32_t n = std::min<uint32_t>(uint32_t(j) + 2, decoded_length - count);
            for (uint32_t k = 0; k < n; ++k) {
                uint8_t c = ring[(i + k) & 0xFF];
                out[count++] = c;
                ring[r] = c;
                r = (r + 1) & 0xFF;
            }
        }
    }
    return count;
}

uint32_t nbzDecode(FILE* file, uint32_t position, const uint8_t* key_table, bool warn, uint8_t* out,
                   uint32_t capacity) {
    if (warn) fputs(archive_messages::NBZ_WITH_KEY_TABLE, stderr);
    uint8_t b[4];
    if (!readMapped(file, position, key_table, b, 4)) return 0;
    uint32_t length = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    if (length > capacity) return 0;

    int error = BZ_OK;
    BZFILE* stream = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    if (error != BZ_OK) {
        if (stream) BZ2_bzReadClose(&error, stream);
        return 0;
    }
    uint32_t remaining = length;
    while (remaining > 0 && error == BZ_OK) {
        int want = static_cast<int>(std::min<uint32_t>(remaining, 4096));
        int got = BZ2_bzRead(&error, stream, out, want);
        if ((error == BZ_OK || error == BZ_STREAM_END) && got > 0) {
            out += got;
            remaining -= static_cast<uint32_t>(got);
        }
    }
    void* unused = nullptr;
    int unused_count = 0;
    int ignored;
    BZ2_bzReadGetUnused(&ignored, stream, &unused, &unused_count);
    BZ2_bzReadClose(&ignored, stream);
    return length - remaining;
}
