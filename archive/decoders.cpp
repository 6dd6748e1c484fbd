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

// A group's four values come from codes k of m bits: literals when m is 8,
// otherwise differences (odd codes add (k >> 1) + 1, even ones subtract k >> 1).
// step[literal][k] is what is added to the running value after it is masked
// with keep[literal], so that both kinds take the same branch-free path.
struct SpbTables {
    uint8_t step[2][256];
    uint8_t keep[2] = {0xFF, 0};
    // By the next 4 bits (the 3-bit code and one more): m, and the code's length.
    uint8_t width[16];
    uint8_t head_length[16];
    SpbTables() {
        for (int k = 0; k < 256; ++k) {
            step[0][k] = static_cast<uint8_t>((k & 1) ? (k >> 1) + 1 : -(k >> 1));
            step[1][k] = static_cast<uint8_t>(k);
        }
        for (int head = 0; head < 16; ++head) {
            int n = head >> 1;
            width[head] = static_cast<uint8_t>(n == 0 ? 0 : n == 7 ? (head & 1) + 1 : n + 2);
            head_length[head] = static_cast<uint8_t>(n == 7 ? 4 : 3);
        }
    }
};
const SpbTables SPB_TABLES;

// One group of four values through request(), for the end of the data, where
// any request may come back as -1.
uint8_t* decodeSpbGroupChecked(BitCursor& bits, uint8_t* p, uint8_t& c) {
    int n = bits.request(3);
    if (n == 0) {
        p[0] = p[1] = p[2] = p[3] = c;
        return p + 4;
    }
    int m = n == 7 ? bits.request(1) + 1 : n + 2;
    for (int i = 0; i < 4; ++i) {
        if (m == 8) {
            c = static_cast<uint8_t>(bits.request(8));
        } else {
            int k = bits.request(m);
            // At the end of the data k is -1: odd, and (-1 >> 1) + 1 adds nothing.
            if (k & 1)
                c = static_cast<uint8_t>(c + (k >> 1) + 1);
            else
                c = static_cast<uint8_t>(c - (k >> 1));
        }
        *p++ = c;
    }
    return p;
}

// One colour plane in stored order; the plane holds at least count + 4 values
// because the last group of four may overrun. The running value is kept in 8
// bits: only its low byte is ever stored.
void decodeSpbPlane(BitCursor& bits, uint8_t* plane, size_t count) {
    uint8_t* p = plane;
    uint8_t* const end = plane + count;
    uint8_t c = static_cast<uint8_t>(bits.request(8));
    *p++ = c;
    const SpbTables& t = SPB_TABLES;
    // A group takes at most 3 + 1 + 4 * 8 bits; with that many at hand the
    // group is read as its code and then its four values in one piece.
    while (p < end) {
        if (!bits.ensure(36)) {
            p = decodeSpbGroupChecked(bits, p, c);
            continue;
        }
        const uint32_t head = bits.peek(4);
        if (head < 2) {  // code 0, the common case of flat areas
            bits.skip(3);
            p[0] = p[1] = p[2] = p[3] = c;
            p += 4;
            continue;
        }
        const int m = t.width[head];
        bits.skip(t.head_length[head]);
        const uint32_t v = bits.peek(4 * m);
        bits.skip(4 * m);
        const int literal = m == 8;
        const uint8_t* step = t.step[literal];
        const uint8_t keep = t.keep[literal];
        const uint32_t mask = (1u << m) - 1;
        p[0] = c = static_cast<uint8_t>((c & keep) + step[(v >> (3 * m)) & mask]);
        p[1] = c = static_cast<uint8_t>((c & keep) + step[(v >> (2 * m)) & mask]);
        p[2] = c = static_cast<uint8_t>((c & keep) + step[(v >> m) & mask]);
        p[3] = c = static_cast<uint8_t>((c & keep) + step[v & mask]);
        p += 4;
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
    BitCursor bits(state.bits);
    writeBmpHeader(out, width, height, total);

    // All three planes are decoded first, then woven into pixels row by row.
    const size_t count = size_t(width) * height;
    const size_t plane_size = count + 4;
    if (state.decode_buffer.size() < 3 * plane_size) {
        state.decode_buffer = std::vector<uint8_t>();
        state.decode_buffer.resize(3 * plane_size);
    }
    uint8_t* planes[3];
    for (int p = 0; p < 3; ++p) {
        planes[p] = state.decode_buffer.data() + p * plane_size;
        decodeSpbPlane(bits, planes[p], count);
    }
    // Stored rows run from the top of the picture (the last bitmap row) down,
    // alternately left to right and right to left; plane p is byte p of a pixel
    // (blue, green, red). Padding is never part of a plane; it is kept zero so
    // the bitmap is the same whatever the buffer held.
    const size_t stride = size_t(width) * 3 + (width & 3);
    uint8_t* pixels = out + BMP_HEADER_SIZE;
    const uint8_t *b = planes[0], *g = planes[1], *r = planes[2];
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(height - 1 - y) * stride;
        if ((y & 1) == 0) {
            for (uint32_t x = 0; x < width; ++x) {
                row[3 * x] = b[x];
                row[3 * x + 1] = g[x];
                row[3 * x + 2] = r[x];
            }
        } else {
            for (uint32_t x = 0, i = width - 1; x < width; ++x, --i) {
                row[3 * i] = b[x];
                row[3 * i + 1] = g[x];
                row[3 * i + 2] = r[x];
            }
        }
        for (uint32_t pad = 0; pad < (width & 3); ++pad) row[3 * width + pad] = 0;
        b += width;
        g += width;
        r += width;
    }
    return total;
}

uint32_t lzssDecode(FILE* file, uint32_t position, uint32_t decoded_length, const uint8_t* key_table,
                    DecodeState& state, uint8_t* out) {
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) return 0;
    state.bits.reset(file, key_table);
    BitCursor bits(state.bits);
    // The 256-byte ring always holds the last 256 bytes stored, at positions
    // that start from 239; before that it holds zeros (positions 239..255 are
    // never read by a well-formed stream before they are written; zero keeps a
    // damaged one deterministic). So a copy from ring position i is a copy from
    // the output at a fixed distance back, reading zero before the output's
    // start: the ring itself need not be kept.
    uint32_t count = 0;
    // A copy from ring position i, j + 2 bytes long, cut at the decoded length.
    // The write position is (239 + count) mod 256, so ring[i] holds the byte
    // stored `distance` bytes ago (1..256), or zero before the output's start.
    auto copy = [&](uint32_t i, uint32_t j) {
        uint32_t distance = (239 + count - i) & 0xFF;
        if (distance == 0) distance = 256;
        uint32_t n = std::min<uint32_t>(j + 2, decoded_length - count);
        uint8_t* to = out + count;
        if (count >= distance) {
            const uint8_t* from = to - distance;
            if (distance >= n)
                memcpy(to, from, n);
            else
                for (uint32_t k = 0; k < n; ++k) to[k] = from[k];  // overlapping: byte by byte
        } else {
            for (uint32_t k = 0; k < n; ++k) to[k] = count + k >= distance ? out[count + k - distance] : 0;
        }
        count += n;
    };
    while (count < decoded_length) {
        // With 52 bits at hand, four tokens (of at most 13 bits) need no checks.
        if (bits.ensure(52)) {
            for (int t = 0; t < 4 && count < decoded_length; ++t) {
                uint32_t token = bits.peek(13);
                if (token & 0x1000) {  // flag 1: a literal
                    out[count++] = static_cast<uint8_t>(token >> 4);
                    bits.skip(9);
                } else {
                    bits.skip(13);
                    copy((token >> 4) & 0xFF, token & 0xF);
                }
            }
            continue;
        }
        // Near the end of the data every request may come back as -1.
        if (bits.request(1)) {  // 1, or -1 at the end: a literal
            int c = bits.request(8);
            if (c == -1) break;
            out[count++] = static_cast<uint8_t>(c);
            continue;
        }
        int i = bits.request(8);
        int j = bits.request(4);
        if (i == -1 || j == -1) break;
        copy(uint32_t(i), uint32_t(j));
    }
    return count;
}

namespace {

bool readNbzPrefix(FILE* file, uint32_t position, const uint8_t* key_table, uint32_t* length) {
    uint8_t b[4];
    if (!readMapped(file, position, key_table, b, 4)) return false;
    *length = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}

// The bzip2 stream from the file's position on, at most length bytes of it,
// handed to sink in pieces of at most piece_size bytes through buffer.
uint32_t nbzInflate(FILE* file, uint32_t length, uint8_t* buffer, int piece_size, bool in_place,
                    DecodeSink sink, void* context) {
    int error = BZ_OK;
    BZFILE* stream = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    if (error != BZ_OK) {
        if (stream) BZ2_bzReadClose(&error, stream);
        return 0;
    }
    uint32_t remaining = length;
    while (remaining > 0 && error == BZ_OK) {
        int want = static_cast<int>(std::min<uint32_t>(remaining, static_cast<uint32_t>(piece_size)));
        int got = BZ2_bzRead(&error, stream, buffer, want);
        if ((error == BZ_OK || error == BZ_STREAM_END) && got > 0) {
            if (sink && !sink(context, buffer, static_cast<size_t>(got))) error = BZ_STREAM_END;
            if (in_place) buffer += got;
            remaining -= static_cast<uint32_t>(got);
        }
    }
    int ignored;
    BZ2_bzReadClose(&ignored, stream);
    return length - remaining;
}

}  // namespace

uint32_t nbzDecode(FILE* file, uint32_t position, const uint8_t* key_table, bool warn, uint8_t* out,
                   uint32_t capacity) {
    if (warn) fputs(archive_messages::NBZ_WITH_KEY_TABLE, stderr);
    uint32_t length;
    if (!readNbzPrefix(file, position, key_table, &length) || length > capacity) return 0;
    return nbzInflate(file, length, out, 4096, true, nullptr, nullptr);
}

uint32_t nbzDecodeStream(FILE* file, uint32_t position, const uint8_t* key_table, bool warn, DecodeSink sink,
                         void* context, uint32_t* stated_length) {
    if (warn) fputs(archive_messages::NBZ_WITH_KEY_TABLE, stderr);
    uint32_t length = 0;
    bool prefix = readNbzPrefix(file, position, key_table, &length);
    if (stated_length) *stated_length = prefix ? length : 0;
    if (!prefix) return 0;
    std::vector<uint8_t> piece(65536);
    return nbzInflate(file, length, piece.data(), static_cast<int>(piece.size()), false, sink, context);
}
