// The walk over the script as a template on the visitor: the checker's own
// visitor is called without a virtual call per line (walkScript, declared in
// script_walk.h, is the same walk for any ScriptVisitor).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/script_walk.h"
#include "check/view_hash.h"
#include "script/char_class.h"

namespace script_walk_detail {

using namespace script_chars;
using script_scan::ArgSpan;

// What a byte starts where the tokenizer looks for a token.
enum ByteStart : uint8_t { START_STRAY, START_BLANK, START_FEED, START_COMMENT, START_SKIP, START_LABEL,
                           START_TEXT, START_NAME };

// Maps each byte to what it starts, worked out at compile time so that the walk needs one lookup
// to choose its branch. Bytes that no branch names, such as '&' and '+', stay START_STRAY and end
// up in strayByte.
struct StartTable {
    uint8_t start[256];
    constexpr StartTable() : start() {
        for (int c = 0; c < 256; ++c) {
            ByteStart b = START_STRAY;
            if (c == ' ' || c == '\t') b = START_BLANK;
            else if (c == '\n') b = START_FEED;
            else if (c == ';') b = START_COMMENT;
            else if (c == ':' || c == '~' || c == '\0') b = START_SKIP;
            else if (c == '*') b = START_LABEL;
            else if ((c >= '0' && c <= '9') || c >= 0x80) b = START_TEXT;
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') b = START_NAME;
            else {
                switch (c) {
                case '`': case '"': case '\\': case '@': case '%': case '/': case '$':
                case '?': case '(': case '[': case '!': case ',': case '#':
                    b = START_TEXT;
                    break;
                default:
                    break;
                }
            }
            start[c] = b;
        }
    }
};
constexpr StartTable STARTS{};

inline bool isCondition(std::string_view name) { return name == "if" || name == "notif"; }


// Each round takes one token at p and leaves p where the next one is looked for. line rises at
// START_FEED, in the loop for continued argument lists and by what repeatLine reports. begin has
// to be a line start, as line_start is true from the outset.
template <class Visitor>
int walkScriptWith(const char* s, int begin, int length, Visitor& visitor) {
    int p = begin;
    int line = 0;
    char short_name[64];
    std::string long_name;
    std::vector<ArgSpan> args;
    // The line offered to the visitor and being walked, or null.
    const char* offered = nullptr;
    int offered_line = 0;
    bool might_go_on = false;
    bool line_start = true;
    while (p < length) {
        if (line_start) {
            line_start = false;
            const int first = script_scan::skipBlanks(s, p);
            if (STARTS.start[static_cast<unsigned char>(s[first])] == START_NAME) {
                uint32_t hash;
                const int n = view_hash::hashLine(s + p, static_cast<size_t>(length - p), &hash);
                // A negative result leaves the line unoffered: it is walked as usual, but
                // lineWalked is not called for it.
                if (n >= 0) {
                    int taken = 0, lines = 0;
                    if (visitor.repeatLine(s + p, n, hash, length - p, line, &taken, &lines)) {
                        // The visitor has to stop on a line feed: the next round then counts it in
                        // START_FEED and sets line_start again.
                        p += taken;
                        line += lines;
                        continue;
                    }
                    offered = s + p;
                    offered_line = line;
                    might_go_on = false;
                }
            }
        }
        const char c = s[p];
        switch (STARTS.start[static_cast<unsigned char>(c)]) {
        case START_BLANK:
        case START_SKIP:
            ++p;
            break;
        case START_FEED:
            // Reported before line is raised, so the count holds just the line feeds inside the
            // text: 0 for a plain line, 1 for a list that ran onto one more line.
            if (offered) {
                visitor.lineWalked(offered, static_cast<int>(s + p - offered), line - offered_line, might_go_on);
                offered = nullptr;
            }
            ++line;
            ++p;
            line_start = true;
            break;
        case START_COMMENT:
            p += static_cast<int>(lineLength(s + p));
            break;
        case START_LABEL:  // its line's rest is walked on
            p = script_scan::skipBlanks(s, p + 1);
            while (isNameChar(s[p])) ++p;
            p = script_scan::skipBlanks(s, p);
            if (s[p] == ',') ++p;
            break;
        case START_TEXT: {
            // The text runs to the line feed (a lead byte before it is cut off there).
            SjisCheck sjis;
            const int end = p + static_cast<int>(scanSjisLine(s + p, &sjis));
            if (sjis.fault != SjisFault::None) visitor.badText(p, sjis, line);
            p = end < length ? end : length;
            break;
        }
        case START_NAME: {
            const int at = p;
            while (isNameChar(s[p])) ++p;
            const size_t n = static_cast<size_t>(p - at);
            // Lowered into a buffer on the stack, or for long names one that grows.
            char* lowered = short_name;
            if (n > sizeof short_name) {
                if (long_name.size() < n) long_name.resize(n);
                lowered = &long_name[0];
            }
            for (size_t i = 0; i < n; ++i) lowered[i] = lowerAscii(s[static_cast<size_t>(at) + i]);
            const bool underscore = lowered[0] == '_';
            // "_Select" gives the name "select" with underscore true.
            const std::string_view view = std::string_view(lowered, n).substr(underscore ? 1 : 0);
            p = script_scan::skipBlanks(s, p);
            // One comma may part the name from its arguments; left in place, it would split off an
            // empty first argument.
            if (s[p] == ',') ++p;
            args.clear();
            // Kept because a continued list raises line, while the command is reported on the line
            // it starts on.
            const int statement_line = line;
            bool clean = false;
            if (isCondition(view)) {
                // Stops where the conditions end, so the commands after them are met as tokens of
                // their own in later rounds. clean stays false, since scanConditions tells nothing
                // about the texts.
                p = script_scan::scanConditions(s, p, line, &args);
            } else if (continuesOverLines(view)) {
                might_go_on = true;  // where it ends depends on the line after it
                clean = true;
                // Each round splits one line. For "select a,\nb" the first ends at the line feed
                // with trailing_comma true, so line is raised and the second reads b. When no
                // comma joins the lines, p stays on the line feed for START_FEED to count.
                for (;;) {
                    bool trailing_comma = false, part_clean = false;
                    p = script_scan::splitCommand(s, p, line, &args, &trailing_comma, &part_clean);
                    clean = clean && part_clean;
                    if (s[p] != '\n') break;
                    const int next = script_scan::skipBlanks(s, p + 1);
                    if (!trailing_comma && s[next] != ',') break;
                    ++line;
                    // A comma that opens the next line is passed over as the separator. If the
                    // line above already ended in one, it stays and splits off an empty argument.
                    p = s[next] == ',' && !trailing_comma ? next + 1 : next;
                }
            } else {
                bool trailing_comma = false;
                p = script_scan::splitCommand(s, p, line, &args, &trailing_comma, &clean);
            }
            // The name and the spans lie in buffers that the next command refills, so a visitor
            // has to copy what it keeps.
            visitor.command(CommandStatement{view, underscore, clean, at, statement_line, args});
            break;
        }
        default:
            visitor.strayByte(c, line);
            ++p;
            break;
        }
    }
    return line;
}

}  // namespace script_walk_detail
