#include "check/sjis_rules.h"

#include <cstdint>
#include <cstring>

#include "script/char_class.h"

namespace {

bool validTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

SjisCheck checkSjisLine(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= length) break;
        if (!script_chars::isLeadByte(text[i])) continue;
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (i + 1 >= length) return SjisCheck{SjisFault::LeadAtLineEnd, i};
        if (lead == 0x80 || lead >= 0xFD) return SjisCheck{SjisFault::BadLead, i};
        if (!validTrail(static_cast<unsigned char>(text[i + 1]))) return SjisCheck{SjisFault::BadTrail, i};
        ++i;
    }
    return SjisCheck{};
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
