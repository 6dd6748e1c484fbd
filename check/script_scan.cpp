/*
 * Finds extents in the loaded script by moving an index forward until the text no longer fits, and
 * evaluates nothing. splitCommand cuts a command into ArgSpans, with an SSE2 path that hands over
 * to splitCommandBytewise where its single reading may not hold; classifyArgument then names the
 * shape of one span. The expression and string scanners recurse with a depth that caps nesting,
 * and tell that nothing was there by not moving past the blanks. scanConditions builds on them and
 * collects the lchk operands.
 */
#include "check/script_scan.h"

#include "script/char_class.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace script_chars;

namespace script_scan {

namespace {

// Bytes that matter to the end or the split of a command; every other byte
// is passed over at once.
struct CommandBytes {
    bool special[256];
    constexpr CommandBytes() : special() {
        for (int c = 0; c < 256; ++c)
            special[c] = c == '\n' || c == '\0' || c == ':' || c == ';' || c == '"' || c == ',' ||
                         (c >= 0x80 && c <= 0x9F) || c >= 0xE0;
    }
};
constexpr CommandBytes COMMAND_BYTES{};

}  // namespace

namespace {

#if defined(__SSE2__)
// splitCommand sixteen bytes at a time. A run of bytes that are not ASCII is
// paired as the dispatcher pairs it; while no byte taken as a trail byte
// ends or splits the command, the argument readers, which pair only outside
// quotes, see the same quotes and commas, and both readings agree: a lead
// byte outside quotes keeps ':' and ';' from ending the command. Returns -1,
// with out as it was, where a trail byte would matter.
int splitFast(const char* s, int p, int line, std::vector<ArgSpan>* out, bool* trailing_comma, bool* clean) {
    // Spans are appended to out as commas are met, so its size is kept for taking them back before
    // a return of -1.
    const size_t kept = out->size();
    int start = skipBlanks(s, p);
    bool quotes = false, two_byte_seen = false, faulty = false;
    int closed = 0;
    int q;
    for (int base = start;;) {
        // The load is unaligned and may read up to 15 bytes past the command's end, which the NUL
        // padding behind the script has to cover.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
        const __m128i splits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
        // v itself is OR-ed in because movemask takes the top bit of each byte, which marks the
        // bytes from 0x80 up without a comparison.
        uint32_t mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ends, stops), _mm_or_si128(splits, v))));
        int next = base + 16;
        while (mask != 0) {
            q = base + __builtin_ctz(mask);
            mask &= mask - 1;
            const char c = s[q];
            if (static_cast<unsigned char>(c) >= 0x80) {
                int j = q;
                while (static_cast<unsigned char>(s[j]) >= 0x80) {
                    const unsigned char lead = static_cast<unsigned char>(s[j]);
                    if (!isLeadByte(static_cast<char>(lead))) {
                        ++j;
                        continue;
                    }
                    const unsigned char trail = static_cast<unsigned char>(s[j + 1]);
                    // A trail byte such as '"' or ',' may count for one reading and not for the
                    // other, so the spans are dropped and the bytewise split decides.
                    if (COMMAND_BYTES.special[trail] && trail < 0x80) {
                        out->resize(kept);
                        return -1;
                    }
                    // The Shift_JIS rules, as checkSjisLine has them.
                    if (lead == 0x80 || lead >= 0xFD || !((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)))
                        faulty = true;
                    if (!quotes) two_byte_seen = true;
                    j += 2;
                }
                // The run reaches the next block, so reading resumes behind it: a lead byte at
                // base + 15 takes base + 16 as its trail, and if the run ends there the next block
                // starts at base + 17.
                if (j >= base + 16) {
                    next = j;
                    break;
                }
                // Drops the marks of bytes the run has already used. For a run over base + 3 to
                // base + 6, j is base + 7 and bits 0 to 6 are cleared.
                mask &= ~0u << (j - base);
            } else if (c == '"') {
                quotes = !quotes;
            } else if (c == ',') {
                if (quotes) continue;
                int e = q;
                while (e > start && isBlank(s[e - 1])) --e;
                out->push_back(ArgSpan{start, e, line});
                ++closed;
                start = skipBlanks(s, q + 1);
                // Blanks are never marked: the bits before start are none.
            } else if (c == '\n' || c == '\0') {
                goto ended;
            } else if (!quotes && !two_byte_seen) {  // ':' or ';'
                goto ended;
            }
        }
        base = next;
    }
ended:
    // An end right at start means that no argument is open: after a comma that comma was a
    // trailing one, otherwise the command has no arguments.
    if (q > start) {
        int e = q;
        while (e > start && isBlank(s[e - 1])) --e;
        out->push_back(ArgSpan{start, e, line});
    } else {
        *trailing_comma = closed > 0;
    }
    *clean = !faulty;
    return q;
}
#endif

}  // namespace

int splitCommand(const char* s, int p, int line, std::vector<ArgSpan>* out, bool* trailing_comma, bool* clean) {
    *trailing_comma = false;
    if (clean) *clean = false;
#if defined(__SSE2__)
    bool fine = false;
    // The fast path writes *trailing_comma only when no argument is open at the end, so it relies
    // on the false set above. On -1 the bytewise split starts afresh and *clean stays false, which
    // means not known.
    const int fast = splitFast(s, p, line, out, trailing_comma, &fine);
    if (fast >= 0) {
        if (clean) *clean = fine;
        return fast;
    }
#endif
    return splitCommandBytewise(s, p, line, out, trailing_comma);
}

int splitCommandBytewise(const char* s, int p, int line, std::vector<ArgSpan>* out, bool* trailing_comma) {
    *trailing_comma = false;
    int start = skipBlanks(s, p);
    int q = start;
    // Two readings of the same bytes: the dispatcher's skip, which pairs a lead
    // byte with the next one even inside quotes, decides where the command
    // ends; the argument readers, which take quoted bytes one by one, decide
    // where it splits.
    bool end_quotes = false, two_byte_seen = false, end_skip = false;
    // The readings can part inside quotes: a lead byte followed by '"' hides that quote from the
    // first, while the second takes it as the closing one. So each keeps its own quote and skip
    // flags.
    bool arg_quotes = false, arg_skip = false;
    bool any = false;  // a byte of the current argument was seen
    int closed = 0;
    // Closes empty arguments too: for "a,,b" the middle span has start equal to end, which
    // classifyArgument gives as Empty.
    auto close = [&](int stop) {
        int e = stop;
        while (e > start && isBlank(s[e - 1])) --e;
        out->push_back(ArgSpan{start, e, line});
    };
    for (;; ++q) {
        const unsigned char c = static_cast<unsigned char>(s[q]);
        // A pending skip has to be used up by the byte after the lead byte, even a plain one, so
        // this shortcut waits until both flags are clear.
        if (!COMMAND_BYTES.special[c] && !end_skip && !arg_skip) {
            any = true;
            continue;
        }
        if (c == '\n' || c == '\0') break;
        const bool end_active = !end_skip;
        end_skip = false;
        if (end_active) {
            if ((c == ':' || c == ';') && !end_quotes && !two_byte_seen) break;
            if (c == '"') {
                end_quotes = !end_quotes;
            } else if (isLeadByte(static_cast<char>(c))) {
                if (!end_quotes) two_byte_seen = true;
                end_skip = s[q + 1] != '\n' && s[q + 1] != '\0';
            }
        }
        const bool arg_active = !arg_skip;
        arg_skip = false;
        any = true;
        if (!arg_active) continue;
        if (c == '"') {
            arg_quotes = !arg_quotes;
        } else if (c == ',' && !arg_quotes) {
            close(q);
            ++closed;
            start = skipBlanks(s, q + 1);
            // The loop's ++q then lands on start. With any false, an end found right there counts
            // as a trailing comma and not as an empty argument.
            q = start - 1;
            any = false;
        } else if (isLeadByte(static_cast<char>(c)) && !arg_quotes) {
            arg_skip = s[q + 1] != '\n' && s[q + 1] != '\0';
        }
    }
    if (any) close(q);
    else *trailing_comma = closed > 0;  // a comma ended the command
    return q;
}

namespace {

bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string lowered(const char* s, int from, int to) {
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) out.push_back(lowerAscii(s[i]));
    return out;
}

}  // namespace

// The first byte picks the shape, and the shape holds only if it fills the whole span; otherwise
// the result is Other with an empty text. So "12" is a Number, while "12+3" is Other.
ArgValue classifyArgument(const char* s, const ArgSpan& span) {
    ArgValue v;
    const int a = span.start;
    const int e = span.end;
    if (a >= e) return v;
    const char c = s[a];
    if (c == '"') {
        int q = a + 1;
        while (q < e && s[q] != '"') ++q;
        if (q < e && skipBlanks(s, q + 1) >= e) {
            v.shape = ArgShape::Quoted;
            v.text.assign(s + a + 1, s + q);
        } else {
            v.shape = ArgShape::Other;  // unclosed, or joined with more
        }
        return v;
    }
    if (c == '*') {
        int q = skipBlanks(s, a + 1);
        const int name = q;
        while (q < e && isNameChar(s[q])) ++q;
        v.shape = q == e ? ArgShape::Label : ArgShape::Other;
        if (q == e) v.text = lowered(s, name, q);
        return v;
    }
    if (c == '#') {
        int q = a + 1;
        while (q < e && isHex(s[q])) ++q;
        // The '#' and six hex digits make 7 bytes, so "#FFF" is Other. Unlike a name, the text
        // keeps its letter case, and the '#' stays in it.
        v.shape = q == e && e - a == 7 ? ArgShape::Color : ArgShape::Other;
        if (v.shape == ArgShape::Color) v.text.assign(s + a, s + e);
        return v;
    }
    // A minus counts only right before a digit: "-12" is a Number with the text "-12", while "-
    // 12" ends as Other.
    if (isDigit(c) || (c == '-' && a + 1 < e && isDigit(s[a + 1]))) {
        int q = a + 1;
        while (q < e && isDigit(s[q])) ++q;
        v.shape = q == e ? ArgShape::Number : ArgShape::Other;
        if (q == e) v.text.assign(s + a, s + e);
        return v;
    }
    if (isLetter(c) || c == '_') {
        int q = a;
        while (q < e && isNameChar(s[q])) ++q;
        v.shape = q == e ? ArgShape::Word : ArgShape::Other;
        if (q == e) v.text = lowered(s, a, e);
        return v;
    }
    v.shape = ArgShape::Other;
    return v;
}

namespace {

int scanOperandAt(const char* s, int p, int depth);
int scanExpressionAt(const char* s, int p, int depth);

// An operand: %operand, ?array[...] or a run of name characters.
int scanOperandAt(const char* s, int p, int depth) {
    p = skipBlanks(s, p);
    // Bounds the recursion on input such as a long row of '%', which would otherwise take one more
    // call for each byte.
    if (depth > MAX_NESTING) return p;
    const char c = s[p];
    if (c == '%') return scanOperandAt(s, p + 1, depth + 1);
    if (c == '?') {
        p = scanOperandAt(s, p + 1, depth + 1);
        p = skipBlanks(s, p);
        // Takes any number of indexes, as in ?a[1][2], each a whole expression. A missing ']' ends
        // the scan where it was expected.
        while (s[p] == '[') {
            p = skipBlanks(s, scanExpressionAt(s, p + 1, depth + 1));
            if (s[p] != ']') return p;
            p = skipBlanks(s, p + 1);
        }
        return p;
    }
    const int start = p;
    if (isDigit(c)) {
        while (isDigit(s[p])) ++p;
    } else {
        while (isNameChar(s[p])) ++p;
    }
    // With nothing read the start comes back, which is how scanExpressionAt sees that no operand
    // was there.
    return p == start ? start : skipBlanks(s, p);
}

int scanTermAt(const char* s, int p, int depth) {
    p = skipBlanks(s, p);
    if (s[p] == '(') {
        if (depth > MAX_NESTING) return p;
        const int inner = skipBlanks(s, scanExpressionAt(s, p + 1, depth + 1));
        return s[inner] == ')' ? skipBlanks(s, inner + 1) : inner;
    }
    return scanOperandAt(s, p, depth);
}

// Length of the operator at p, 0 for none.
int operatorAt(const char* s, int p) {
    const char c = s[p];
    if (c == '+' || c == '-' || c == '*' || c == '/') return 1;
    // The byte after "mod" decides: "mod 3" and "mod%1" hold the operator, while "model" does not,
    // since it may be a name.
    if (s[p] == 'm' && s[p + 1] == 'o' && s[p + 2] == 'd') {
        const char after = s[p + 3];
        if (isBlank(after) || after == '$' || after == '%' || after == '?' || isDigit(after)) return 3;
    }
    return 0;
}

int scanExpressionAt(const char* s, int p, int depth) {
    p = skipBlanks(s, p);
    int first = p;
    if (s[first] == '-') first = skipBlanks(s, first + 1);
    int end = scanTermAt(s, first, depth);
    if (end == first) return p;  // nothing: the minus is not taken either
    // Operators are taken left to right without regard to precedence, as only the extent matters.
    // In "1+" no term follows the operator, so end stays right after the 1 and the '+' is left to
    // the caller.
    for (;;) {
        const int at = skipBlanks(s, end);
        const int op = operatorAt(s, at);
        if (op == 0) return end;
        const int term_start = skipBlanks(s, at + op);
        const int next = scanTermAt(s, term_start, depth);
        if (next == term_start) return end;  // no operand: the operator is taken back
        end = next;
    }
}

int scanStringOperandAt(const char* s, int p, int depth) {
    p = skipBlanks(s, p);
    if (depth > MAX_NESTING) return p;
    const char c = s[p];
    if (c == '"') {
        ++p;
        while (s[p] != '"' && s[p] != '\n' && s[p] != '\0') ++p;
        if (s[p] == '"') ++p;
    } else if (c == '#') {
        ++p;
        for (int i = 0; i < 6 && s[p] != '\n' && s[p] != '\0'; ++i) ++p;
    } else if (c == '$') {
        p = scanOperandAt(s, p + 1, depth + 1);
    } else if (c == '(') {
        // One operand stands inside the parentheses and two more follow them; all three make up a
        // single string operand.
        p = skipBlanks(s, scanStringOperandAt(s, p + 1, depth + 1));
        if (s[p] == ')') ++p;
        p = scanStringOperandAt(s, p, depth + 1);
        p = scanStringOperandAt(s, p, depth + 1);
    } else if (c == '*') {
        p = skipBlanks(s, p + 1);
        while (isNameChar(s[p])) ++p;
    } else {
        while (isNameChar(s[p])) ++p;
    }
    return skipBlanks(s, p);
}

}  // namespace

int scanExpression(const char* s, int p) { return skipBlanks(s, scanExpressionAt(s, p, 0)); }
int scanStringOperand(const char* s, int p) { return scanStringOperandAt(s, p, 0); }

int scanString(const char* s, int p) {
    int q = scanStringOperandAt(s, p, 0);
    while (s[q] == '+') q = scanStringOperandAt(s, q + 1, 0);
    return q;
}

namespace {

bool wordAt(const char* s, int p, const char* word) {
    for (int i = 0; word[i]; ++i)
        if (lowerAscii(s[p + i]) != word[i]) return false;
    return true;
}

// One side of a comparison: numeric when it starts like a number, else a text.
int scanSide(const char* s, int p) {
    p = skipBlanks(s, p);
    const char c = s[p];
    if (c == '%' || c == '?' || c == '-' || c == '(' || isDigit(c)) return scanExpression(s, p);
    if (isLetter(c) || c == '_') {  // an alias: of a number or of a text, both read alike
        const int number = scanExpression(s, p);
        return number;
    }
    return scanString(s, p);
}

}  // namespace

int scanConditions(const char* s, int p, int line, std::vector<ArgSpan>* lchk_operands) {
    for (;;) {
        p = skipBlanks(s, p);
        if (wordAt(s, p, "fchk")) {
            p = scanString(s, p + 4);
        } else if (wordAt(s, p, "lchk")) {
            const int start = skipBlanks(s, p + 4);
            p = scanString(s, start);
            // scanString also passes the blanks after the operand, so they are trimmed off again
            // to keep the span's rule for end.
            int e = p;
            while (e > start && isBlank(s[e - 1])) --e;
            lchk_operands->push_back(ArgSpan{start, e, line});
        } else {
            const int left_end = scanSide(s, p);
            // No left side means that the conditions are over, and p is at whatever follows them.
            if (left_end == p) return p;
            p = left_end;
            const char a = s[p];
            const char b = s[p + 1];
            // The two-byte operators come first; otherwise "<=" would be taken as '<' and leave
            // '=' in front of the right side.
            if ((a == '<' || a == '>' || a == '=' || a == '!') && b == '=') p += 2;
            else if (a == '<' && b == '>') p += 2;
            else if (a == '<' || a == '>' || a == '=') p += 1;
            else return p;  // no operator: no comparison
            p = scanSide(s, p);
        }
        p = skipBlanks(s, p);
        if (s[p] != '&' && s[p] != '|') return p;
        // A run of the same joiner counts as one, so "&&" and "&" read alike.
        const char joiner = s[p];
        while (s[p] == joiner) ++p;
    }
}

}  // namespace script_scan
