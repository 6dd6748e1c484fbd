// Bits set in a comparison mask, without needing a popcount instruction (the
// SSE2 paths run on machines that may lack one).
#pragma once

#include <cstdint>

inline int countBits16(unsigned mask) {
    static const struct Table {
        uint8_t bits[256];
        Table() { for (int v = 0; v < 256; ++v) bits[v] = static_cast<uint8_t>((v & 1) + (v >> 1 & 1) + (v >> 2 & 1) + (v >> 3 & 1) + (v >> 4 & 1) + (v >> 5 & 1) + (v >> 6 & 1) + (v >> 7 & 1)); }
    } table;
    return table.bits[mask & 0xFF] + table.bits[mask >> 8 & 0xFF];
}

inline int countBits32(uint32_t mask) { return countBits16(mask & 0xFFFF) + countBits16(mask >> 16); }
