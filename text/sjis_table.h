// Shift_JIS to UTF-16 for the glyph renderer. Two-byte codes go through a
// table filled once at start-up from a constant list; one-byte characters
// are converted by rule.
#pragma once

#include <cstdint>

constexpr int SJIS_TABLE_FIRST = 0x8140;
constexpr int SJIS_TABLE_SIZE = 0x10000 - SJIS_TABLE_FIRST;  // 32,448 codes

class SjisTable {
public:
    // One pass over the constant list; codes it does not name stay 0.
    void fill();
    bool filled() const { return is_filled; }
    // A two-byte code (lead byte * 256 + trail byte). Codes below the table
    // (a trail byte under 0x40 after the first lead byte, say) give 0.
    uint16_t sjisToUtf16(int code) const {
        unsigned i = static_cast<unsigned>(code - SJIS_TABLE_FIRST);
        return i < static_cast<unsigned>(SJIS_TABLE_SIZE) ? values[i] : 0;
    }

private:
    uint16_t values[SJIS_TABLE_SIZE] = {};
    bool is_filled = false;
};

// Entries of the constant list, the end mark included.
int sjisListLength();

// A one-byte character: itself below 0x80, half-width katakana 0xA0-0xDF at
// U+FF60 on; other bytes are lead bytes and have no one-byte value (0).
inline uint16_t oneByteToUtf16(uint8_t b) {
    if (b < 0x80) return b;
    if (b >= 0xA0 && b <= 0xDF) return static_cast<uint16_t>(b + 0xFEC0);
    return 0;
}

// The first byte of a two-byte character.
inline bool isSjisLeadByte(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }
