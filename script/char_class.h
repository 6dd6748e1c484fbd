// Byte classes of the script text (ASCII letters only; Shift_JIS lead bytes).
#pragma once

namespace script_chars {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
// First byte of a two-byte character: 0x80-0x9F or 0xE0-0xFF.
inline bool isLeadByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x80 && u <= 0x9F) || u >= 0xE0;
}

}  // namespace script_chars
