// Byte classes of the script text (ASCII letters only; Shift_JIS lead bytes).
#pragma once

#include <cstdint>

namespace script_chars {

// Class bits of each byte, looked up once per byte on the tokenizer's hot loops.
// CLASS_OPERATOR: the first byte of an expression's operator ('+' '-' '*' '/', and the 'm' of "mod").
enum : uint8_t {
    CLASS_BLANK = 1,
    CLASS_DIGIT = 2,
    CLASS_LETTER = 4,
    CLASS_NAME = 8,
    CLASS_SMALL = 16,
    CLASS_OPERATOR = 32,
};

struct ByteClasses {
    uint8_t bits[256];
    char lower[256];  // ASCII capitals lowered, every other byte itself
    constexpr ByteClasses() : bits(), lower() {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            bits[c] = static_cast<uint8_t>((c == ' ' || c == '\t' ? CLASS_BLANK : 0) | (digit ? CLASS_DIGIT : 0) |
                                           (letter ? CLASS_LETTER : 0) |
                                           (letter || digit || c == '_' ? CLASS_NAME : 0) |
                                           (c >= 'a' && c <= 'z' ? CLASS_SMALL : 0) |
                                           (c == '+' || c == '-' || c == '*' || c == '/' || c == 'm' || c == 'M'
                                                ? CLASS_OPERATOR
                                                : 0));
            lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
};

inline constexpr ByteClasses BYTE_CLASSES{};

inline bool hasClass(char c, uint8_t bits) { return (BYTE_CLASSES.bits[static_cast<unsigned char>(c)] & bits) != 0; }

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isNameChar(char c) { return hasClass(c, CLASS_NAME); }
inline char lowerAscii(char c) { return BYTE_CLASSES.lower[static_cast<unsigned char>(c)]; }
// First byte of a two-byte character: 0x80-0x9F or 0xE0-0xFF.
inline bool isLeadByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x80 && u <= 0x9F) || u >= 0xE0;
}

}  // namespace script_chars
