// A walk over the loaded script, token by token as the tokenizer cuts them,
// that hands every command (with its argument spans) and every faulty text
// line to a visitor. Nothing runs: the commands of a line after `if` are
// walked whatever the condition, and jumps are not followed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "check/script_scan.h"
#include "check/sjis_rules.h"

struct CommandStatement {
    std::string_view name;  // lower case, without a leading '_'
    bool underscore;        // written with '_': the built-in command, never a user one
    bool sjis_clean;        // no quoted text of the arguments breaks the Shift_JIS rules (false: not known)
    int position;           // of the name in the script
    int line;               // line of the loaded script, top = 0
    // Argument spans: the comma-separated arguments for most commands; the
    // lchk operands for if / notif.
    const std::vector<script_scan::ArgSpan>& args;
};

class ScriptVisitor {
public:
    virtual ~ScriptVisitor() = default;
    virtual void command(const CommandStatement& statement) = 0;
    // A text line at start that breaks the Shift_JIS rules.
    virtual void badText(int start, const SjisCheck& fault, int line) = 0;
    // A byte that starts no token (the tokenizer reports and skips it).
    virtual void strayByte(char c, int line) = 0;

    // Lines that begin with a command, walked once per distinct text: what
    // the walk of a line gives depends on its bytes alone, and on the lines
    // an argument list runs into (with the first byte after them, when an
    // argument list might have gone on). repeatLine offers the line [text,
    // text + length), its view_hash::hashLine and the bytes up to the
    // walk's end (limit), before it is walked. True when the visitor has
    // taken it from lines seen before: the walk then goes on at *taken bytes
    // and *lines line feeds further on, at a line feed. Otherwise it is
    // walked, and lineWalked gives the text walked from the line's start to
    // the line feed where the walk came back to its lines (lines line feeds
    // inside it), and whether an argument list there might have gone on.
    virtual bool repeatLine(const char* text, int length, uint32_t hash, int limit, int line, int* taken,
                            int* lines) = 0;
    virtual void lineWalked(const char* text, int length, int lines, bool might_go_on) = 0;
};

// Walks script[begin, end) (a line start to a line start, or the script's
// end; NUL padding after the script). Lines are counted from begin; returns
// the line feeds walked over.
int walkScript(const char* script, int begin, int end, ScriptVisitor& visitor);

// Where the walk may be cut: the first line start at or after pos that no
// argument list runs into (neither it nor the line before is a continuation).
int pieceBoundary(const char* script, int length, int pos);

// Commands whose argument list may continue on the next line: after a line
// that ends in a comma, or onto a line that begins with one.
bool continuesOverLines(std::string_view name);
