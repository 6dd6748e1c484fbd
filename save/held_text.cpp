/*
 * Relates the unshown rest of a text line to its offset in the script, in both directions. One
 * function finds the offset by matching the rest against the end of the line; the other checks
 * that an offset follows a wait mark and finds the line's end. For "abc@def" the first gives 4 for
 * "def", and the second accepts 4 and reports 7.
 */
#include "save/held_text.h"

#include <cstring>

#include "script/char_class.h"

int32_t heldTextResumeOffset(const char* script, int32_t length, int32_t line_end, const char* rest) {
    const int64_t n = static_cast<int64_t>(std::strlen(rest));
    if (line_end < 0 || line_end > length || n > line_end) return -1;
    const int32_t start = static_cast<int32_t>(line_end - n);
    if (std::memcmp(script + start, rest, static_cast<size_t>(n)) != 0) return -1;
    for (int32_t p = start; p < line_end; p++)
        if (script[p] == '\n') return -1;
    return start;
}

bool resumesInterruptedText(const char* script, int32_t length, int32_t at, int32_t* line_end,
                            bool (*waits_after)(const char* two_bytes, const void* context), const void* context) {
    if (at <= 0 || at > length) return false;
    // The walk begins at the line start because only that tells whether a byte equal to '@' or '\'
    // is a mark or the second half of a two-byte character.
    int32_t line_start = at;
    while (line_start > 0 && script[line_start - 1] != '\n') line_start--;
    bool quoted = false;
    char last = '\0';
    bool two_byte_wait = false;
    int32_t p = line_start;
    while (p < at) {
        const char c = script[p];
        two_byte_wait = false;
        if (script_chars::isLeadByte(c)) {
            last = '\0';
            two_byte_wait = !quoted && waits_after && p + 2 <= length && waits_after(script + p, context);
            p += 2;
            continue;
        }
        if (c == '"') quoted = !quoted;
        last = quoted ? '\0' : c;
        p++;
    }
    // p has gone past at when at points into the middle of a two-byte character.
    if (p != at || (last != '@' && last != '\\' && !two_byte_wait)) return false;
    int32_t end = at;
    while (end < length && script[end] != '\n') end++;
    *line_end = end;
    return true;
}
