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
    switch (name.size()) {
        case 4: return name == "csel";
        case 6: return name == "select" || name == "selnum";
        case 8: return name == "selgosub";
        default: return false;
    }
}

namespace {

bool isCondition(const std::string& name) {
    return (name.size() == 2 && name[0] == 'i' && name[1] == 'f') || (name.size() == 5 && name == "notif");
}

}  // namespace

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
            // The text runs to the line feed (a lead byte before it is cut off there).
            const void* lf = std::memchr(s + p, '\n', static_cast<size_t>(length - p));
            int q = lf ? static_cast<int>(static_cast<const char*>(lf) - s) : length;
            const void* nul = std::memchr(s + p, '\0', static_cast<size_t>(q - p));
            if (nul) q = static_cast<int>(static_cast<const char*>(nul) - s);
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
            if (isCondition(name)) {
                p = script_scan::scanConditions(s, p, line, &args);
            } else if (continuesOverLines(name)) {
                for (;;) {
                    bool trailing_comma = false;
                    p = script_scan::splitCommand(s, p, line, &args, &trailing_comma);
                    if (s[p] != '\n') break;
                    const int next = script_scan::skipBlanks(s, p + 1);
                    if (!trailing_comma && s[next] != ',') break;
                    ++line;
                    p = s[next] == ',' && !trailing_comma ? next + 1 : next;
                }
            } else {
                bool trailing_comma = false;
                p = script_scan::splitCommand(s, p, line, &args, &trailing_comma);
            }
            visitor.command(CommandStatement{name, underscore, at, statement_line, args});
        } else {
            visitor.strayByte(c, line);
            ++p;
        }
    }
}
