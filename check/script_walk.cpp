#include "check/script_walk.h"

#include <cstring>

#include "script/char_class.h"

using namespace script_chars;
using script_scan::ArgSpan;

namespace {

// Bytes that start a text line (as the tokenizer has them).
bool startsText(char c) {
    if (isDigit(c) || static_cast<unsigned char>(c) >= 0x80) return true;
    switch (c) {
    case '`': case '"': case '\\': case '@': case '%': case '/': case '$':
    case '?': case '(': case '[': case '!': case ',': case '#':
        return true;
    default:
        return false;
    }
}

int lineEnd(const char* s, int p) {
    while (s[p] != '\n' && s[p] != '\0') ++p;
    return p;
}

}  // namespace

bool continuesOverLines(const std::string& name) {
    return name == "select" || name == "selgosub" || name == "selnum" || name == "csel";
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
        if ((last < 0 || s[last] != ',') && s[first] != ',') return start;
        pos = start + 1;
    }
    return length;
}

void walkScript(const char* s, int begin, int length, ScriptVisitor& visitor) {
    int p = begin;
    int line = 0;
    std::string name;
    std::vector<ArgSpan> args;
    while (p < length) {
        const char c = s[p];
        if (isBlank(c)) {
            ++p;
        } else if (c == '\n') {
            ++line;
            ++p;
        } else if (c == ';') {
            p = lineEnd(s, p);
        } else if (c == ':' || c == '~' || c == '\0') {
            ++p;
        } else if (c == '*') {  // a label (its line's rest is walked on)
            p = script_scan::skipBlanks(s, p + 1);
            while (isNameChar(s[p])) ++p;
            p = script_scan::skipBlanks(s, p);
            if (s[p] == ',') ++p;
        } else if (startsText(c)) {
            // The text runs to the line feed; a lead byte takes its pair with it.
            int q = p;
            while (s[q] != '\n' && s[q] != '\0') q += isLeadByte(s[q]) && s[q + 1] != '\n' && s[q + 1] != '\0' ? 2 : 1;
            visitor.text(p, q, line);
            p = q;
        } else if (isLetter(c) || c == '_') {
            const int at = p;
            name.clear();
            while (isNameChar(s[p])) name.push_back(lowerAscii(s[p++]));
            const bool underscore = name[0] == '_';
            if (underscore) name.erase(0, 1);
            p = script_scan::skipBlanks(s, p);
            if (s[p] == ',') ++p;
            args.clear();
            const int statement_line = line;
            if (name == "if" || name == "notif") {
                p = script_scan::scanConditions(s, p, line, &args);
            } else if (continuesOverLines(name)) {
                for (;;) {
                    const int end = script_scan::commandEnd(s, p);
                    bool trailing_comma = false;
                    script_scan::splitArguments(s, p, end, line, &args, &trailing_comma);
                    p = end;
                    if (s[p] != '\n') break;
                    const int next = script_scan::skipBlanks(s, p + 1);
                    if (!trailing_comma && s[next] != ',') break;
                    ++line;
                    p = s[next] == ',' && !trailing_comma ? next + 1 : next;
                }
            } else {
                const int end = script_scan::commandEnd(s, p);
                bool trailing_comma = false;
                script_scan::splitArguments(s, p, end, line, &args, &trailing_comma);
                p = end;
            }
            visitor.command(CommandStatement{name, underscore, at, statement_line, args});
        } else {
            visitor.strayByte(c, line);
            ++p;
        }
    }
}
