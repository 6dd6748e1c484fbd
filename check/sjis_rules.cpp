/*
 * Finds the first broken Shift_JIS pair in one line of script text and reports it with the offset
 * of the lead byte. One routine is given the length and skips ASCII eight bytes at a time; the
 * other finds the line's end in the same pass and classifies bytes through a table built at
 * compile time. Both test for faults in the same order, so a change to one belongs in the other.
 * With SSE2, the searches for a line end load 16 bytes at once, so the buffer must be readable 15
 * bytes past the line feed or NUL.
 */
#include "check/sjis_rules.h"

#include <cstdint>
#include <cstring>

#include "script/char_class.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 0x7F lies between the two ranges and is refused. The HighBytes constructor repeats these ranges,
// and the two copies must agree.
bool validTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

SjisCheck checkSjisLine(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            // A set top bit in any of the eight bytes ends the skip, whatever the machine's byte
            // order.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= length) break;
        if (!script_chars::isLeadByte(text[i])) continue;
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Tested before the bad leads, so 0xFD as the last byte gives LeadAtLineEnd, not BadLead.
        // It also keeps the read of text[i + 1] below within length.
        if (i + 1 >= length) return SjisCheck{SjisFault::LeadAtLineEnd, i};
        if (lead == 0x80 || lead >= 0xFD) return SjisCheck{SjisFault::BadLead, i};
        if (!validTrail(static_cast<unsigned char>(text[i + 1]))) return SjisCheck{SjisFault::BadTrail, i};
        ++i;
    }
    return SjisCheck{};
}

namespace {

// How the tokenizer takes a byte of text that is not ASCII.
enum : uint8_t { HIGH_SINGLE = 0, HIGH_LEAD = 1, HIGH_BAD_LEAD = 2 };

struct HighBytes {
    uint8_t kind[256];
    bool trail[256];
    constexpr HighBytes() : kind(), trail() {
        for (int c = 0; c < 256; ++c) {
            const bool lead = (c >= 0x80 && c <= 0x9F) || c >= 0xE0;
            // 0xA0 to 0xDF stand alone. ASCII values get the same kind, but the scan looks up only
            // bytes from 0x80 on.
            kind[c] = !lead ? HIGH_SINGLE : c == 0x80 || c >= 0xFD ? HIGH_BAD_LEAD : HIGH_LEAD;
            trail[c] = (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
        }
    }
};
constexpr HighBytes HIGH_BYTES{};

#if defined(__SSE2__)
// Bits of the 16 bytes in v that end a line: line feeds and NULs.
inline uint32_t lineEnds(__m128i v) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128()))));
}
#endif

}  // namespace

size_t lineLength(const char* text) {
    size_t i = 0;
#if defined(__SSE2__)
    for (;; i += 16) {
        const uint32_t ends = lineEnds(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        if (ends != 0) return i + static_cast<size_t>(__builtin_ctz(ends));
    }
#else
    while (text[i] != '\n' && text[i] != '\0') ++i;
    return i;
#endif
}

size_t scanSjisLine(const char* text, SjisCheck* result) {
    *result = SjisCheck{};
    size_t i = 0;
    for (;;) {
        // A run of ASCII.
#if defined(__SSE2__)
        for (;; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const uint32_t stops = lineEnds(v) | static_cast<uint32_t>(_mm_movemask_epi8(v));
            if (stops != 0) {
                // The lowest set bit is the earliest byte, so whatever follows the line's end in
                // the block has no effect.
                i += static_cast<size_t>(__builtin_ctz(stops));
                break;
            }
        }
#else
        while (static_cast<unsigned char>(text[i]) < 0x80 && text[i] != '\n' && text[i] != '\0') ++i;
#endif
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) return i;  // the line feed or NUL
        // Bytes that are not ASCII, paired as the tokenizer pairs them.
        do {
            const uint8_t kind = HIGH_BYTES.kind[c];
            // c is not NUL here, so this reads the line's terminator at the furthest.
            const unsigned char after = static_cast<unsigned char>(text[i + 1]);
            if (kind == HIGH_LEAD && HIGH_BYTES.trail[after]) {  // a whole character
                i += 2;
            } else if (kind == HIGH_SINGLE) {
                ++i;
            } else {
                const unsigned char next = static_cast<unsigned char>(text[i + 1]);
                SjisFault fault = SjisFault::None;
                if (next == '\n' || next == '\0') fault = SjisFault::LeadAtLineEnd;
                else if (kind == HIGH_BAD_LEAD) fault = SjisFault::BadLead;
                else if (!HIGH_BYTES.trail[next]) fault = SjisFault::BadTrail;
                if (fault != SjisFault::None) {
                    *result = SjisCheck{fault, i};
                    // The return value is the whole line's length even after a fault: for 'A',
                    // 0x81, line feed the offset is 1 and the length 1 + 1 + 0 = 2.
                    return i + 1 + lineLength(text + i + 1);
                }
                i += 2;
            }
            c = static_cast<unsigned char>(text[i]);
        } while (c >= 0x80);
    }
}

const char* sjisFaultText(SjisFault fault) {
    switch (fault) {
        case SjisFault::LeadAtLineEnd: return "Shift_JIS lead byte at the end of the line";
        case SjisFault::BadTrail: return "Shift_JIS lead byte followed by a byte that is no trail byte";
        case SjisFault::BadLead: return "byte that starts no Shift_JIS character";
        case SjisFault::None: break;
    }
    return "";
}
