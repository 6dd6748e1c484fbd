// A subroutine called from inside a text line (a text hook at a click or page
// wait) holds the rest of that line, and its return goes on with it. A save
// file keeps one return offset per subroutine: for such a call it names where
// the rest of the line begins in the script, and on loading, a return offset
// just after a wait mark of a text line is read back as such a call.
#pragma once

#include <cstdint>

// Where rest (what the held line had still to show) begins in the script,
// when the script's bytes up to line_end (the end of the held line) end with
// it; -1 when they do not (the line was expanded from variables).
int32_t heldTextResumeOffset(const char* script, int32_t length, int32_t line_end, const char* rest);

// Whether at lies just after a wait mark of a line, outside quoted text,
// stepping over two-byte characters from the line start: a one-byte '@' or
// '\', or a two-byte character for which waits_after (when given) is true
// (the clickstr characters). *line_end receives the position of the line's
// end (its line feed or the script end).
bool resumesInterruptedText(const char* script, int32_t length, int32_t at, int32_t* line_end,
                            bool (*waits_after)(const char* two_bytes, const void* context) = nullptr,
                            const void* context = nullptr);
