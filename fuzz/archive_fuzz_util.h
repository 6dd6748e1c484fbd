// Shared by the archive fuzz targets: the input as an open FILE, and the limit
// above which a target computes lengths but does not decode (a picture of a
// quarter gigabyte is legal, just slow to fuzz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t FUZZ_DECODE_LIMIT = 1u << 20;

// A read-only stream over the bytes (null for empty input, which fmemopen refuses).
inline FILE* openFuzzInput(const uint8_t* data, size_t size) {
    if (size == 0) return nullptr;
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

// A fixed scrambling table, for inputs that ask for one.
inline const uint8_t* fuzzKeyTable(bool scrambled) {
    static uint8_t identity[256], scramble[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; ++i) {
            identity[i] = static_cast<uint8_t>(i);
            scramble[i] = static_cast<uint8_t>((i * 167 + 13) & 0xFF);
        }
        ready = true;
    }
    return scrambled ? scramble : identity;
}
