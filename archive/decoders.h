// Decoders of encoded entries (SPB pictures, LZSS, NBZ) and the decoded lengths
// that getResourceLength reports before decoding. Each works on an open file at
// a data position, takes bytes through the key table as the formats require, and
// never stores more than the capacity it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/bit_reader.h"

// Largest decoded length accepted for a picture or sound whose header alone
// states its size (SPB, NBZ, LZSS). Real resources of these games are a few
// megabytes; a header claiming more than this is damaged and is treated as
// absent rather than making the client allocate gigabytes.
constexpr uint32_t MAX_DECODED_LENGTH = 256u << 20;

constexpr uint32_t BMP_HEADER_SIZE = 54;

// Bytes of a 24-bit bitmap with rows padded to 4 bytes plus its header, or 0
// when that does not fit in 32 bits or exceeds MAX_DECODED_LENGTH.
uint32_t spbBitmapLength(uint32_t width, uint32_t height);

// The 54-byte header of a 24-bit bottom-up bitmap of the given size.
void writeBmpHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t total_length);

// Decoded length read from the data at position (0: unreadable or too large).
uint32_t spbDecodedLength(FILE* file, uint32_t position, const uint8_t* key_table);
uint32_t nbzDecodedLength(FILE* file, uint32_t position, const uint8_t* key_table);

// Work space a reader keeps across decodes: the bit reader's block and the
// buffer the SPB decoder holds its three colour planes in (grown, never
// shrunk). LZSS copies straight from its output and needs no ring of its own.
struct DecodeState {
    BitReader bits;
    std::vector<uint8_t> decode_buffer = std::vector<uint8_t>(512);
};

// Each returns the number of bytes stored into out (at most capacity).
uint32_t spbDecode(FILE* file, uint32_t position, const uint8_t* key_table, DecodeState& state,
                   uint8_t* out, uint32_t capacity);
uint32_t lzssDecode(FILE* file, uint32_t position, uint32_t decoded_length, const uint8_t* key_table,
                    DecodeState& state, uint8_t* out);
// warn: print the key-table warning first (the bzip2 stream is read unmapped).
uint32_t nbzDecode(FILE* file, uint32_t position, const uint8_t* key_table, bool warn, uint8_t* out,
                   uint32_t capacity);

// Receives decoded bytes piece by piece; false stops the decoding.
using DecodeSink = bool (*)(void* context, const uint8_t* bytes, size_t count);
// NBZ data decoded as a stream: the pieces go to sink as the bzip2 stream gives
// them, up to the length the prefix states (*stated_length, 0 when the prefix
// cannot be read) or the end of the stream, whichever comes first. Memory does
// not depend on the stated length. Returns the number of bytes handed over.
uint32_t nbzDecodeStream(FILE* file, uint32_t position, const uint8_t* key_table, bool warn, DecodeSink sink,
                         void* context, uint32_t* stated_length);

// Upper bound of what an LZSS stream of available_bytes can decode to (a copy
// of 17 bytes costs 13 bits); longer decoded lengths in an index are unreachable.
uint64_t lzssLengthBound(uint64_t available_bytes);
