// Shift_JIS rules for a line of script text: every lead byte is followed on
// the same line by a valid trail byte.
#pragma once

#include <cstddef>

enum class SjisFault {
    None,
    LeadAtLineEnd,  // a lead byte is the line's last byte: its pair is cut
    BadTrail,       // the byte after a lead byte is outside 0x40-0x7E, 0x80-0xFC
    BadLead,        // 0x80 or 0xFD-0xFF: read as a lead byte, but no character starts so
};

struct SjisCheck {
    SjisFault fault = SjisFault::None;
    size_t offset = 0;  // of the offending lead byte within the line
};

// Checks the bytes of one line (no line feed among them) as the tokenizer
// pairs them: a lead byte (0x80-0x9F, 0xE0-0xFF) takes the next byte with it.
SjisCheck checkSjisLine(const char* text, size_t length);

// The same check on a line of the loaded script: the line runs from text to
// the first line feed or NUL, which the buffer must hold. Returns its length.
size_t scanSjisLine(const char* text, SjisCheck* result);

// Where the line at text ends: its first line feed or NUL.
size_t lineLength(const char* text);

// The finding's wording, with the offending bytes.
const char* sjisFaultText(SjisFault fault);
