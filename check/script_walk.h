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

    // Lines that begin with a command, to be walked once per distinct text:
    // what a line gives depends on its bytes alone, unless an argument list
    // runs over the line end. repeatLine offers the line [text, text +
    // length), with its view_hash::hashLine, before it is walked; true when the visitor has taken it whole
    // from a line seen before, the walk then goes on at its line feed.
    // Otherwise the line is walked, and lineWalked says whether it stayed on
    // its line (so that the visitor may keep what it gave).
    virtual bool repeatLine(const char* text, int length, uint32_t hash, int line) = 0;
    virtual void lineWalked(const char* text, int length, bool alone) = 0;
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
