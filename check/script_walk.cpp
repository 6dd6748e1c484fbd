/*
 * Tells where the script may be cut into pieces and which commands run over lines, and offers the
 * template walk of script_walk_inline.h to any ScriptVisitor.
 */
#include "check/script_walk.h"

#include <cstring>

#include "check/script_walk_inline.h"
#include "script/char_class.h"

using script_chars::isBlank;

bool continuesOverLines(std::string_view name) {
    // Only names of 4, 6 or 8 bytes are compared as text; they must be in lower case already.
    switch (name.size()) {
        case 4: return name == "csel";
        case 6: return name == "select" || name == "selnum";
        case 8: return name == "selgosub";
        default: return false;
    }
}

int pieceBoundary(const char* s, int length, int pos) {
    if (pos <= 0) return 0;
    while (pos < length) {
        // The next line start after pos.
        const void* lf = std::memchr(s + pos - 1, '\n', static_cast<size_t>(length - pos + 1));
        if (!lf) return length;
        const int start = static_cast<int>(static_cast<const char*>(lf) - s) + 1;
        int last = start - 2;  // the line before: its last non-blank byte
        while (last >= 0 && isBlank(s[last])) --last;
        const int first = script_scan::skipBlanks(s, start);
        // A comma on either side may carry an argument list over the cut. For "a,\nb\nc" and pos
        // 1, the line start at 3 is refused and 5 is returned.
        if ((last < 0 || s[last] != ',') && s[first] != ',') return start;
        pos = start + 1;
    }
    return length;
}

int walkScript(const char* s, int begin, int length, ScriptVisitor& visitor) {
    return script_walk_detail::walkScriptWith(s, begin, length, visitor);
}
