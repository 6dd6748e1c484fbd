// Reading the script's shapes without running it: where a command's
// arguments end and how they split, what an argument is (a quoted text, a
// label, a bare word, a number, something computed), and the extent of
// expressions, string operands and conditions. The rules are the
// tokenizer's and the argument readers'; nothing is evaluated.
//
// Every scan works on the loaded script buffer, which ends in NUL padding and
// whose lines end in line feeds: scans stop at a line feed or a NUL, so they
// never leave the buffer.
#pragma once

#include <string>
#include <vector>

namespace script_scan {

inline int skipBlanks(const char* s, int p) {
    while (s[p] == ' ' || s[p] == '\t') ++p;
    return p;
}

struct ArgSpan {
    int start;  // first non-blank byte
    int end;    // after the last non-blank byte
    int line;   // line of the loaded script the argument starts on
};

enum class ArgShape {
    Empty,
    Quoted,  // "text": text is what is between the quotes
    Label,   // *name: text is the name, lower case
    Word,    // a bare name (an alias or a keyword): text is it, lower case
    Number,  // a decimal literal, maybe negative: text is its digits
    Color,   // #RRGGBB
    Other,   // variables, expressions, joined texts: not known before running
};

struct ArgValue {
    ArgShape shape = ArgShape::Empty;
    std::string text;
};

// Splits the rest of a command at p into its arguments and returns where the
// command ends (the line feed, ':' or ';' that ends it), as the dispatcher
// skips a command: ':' and ';' inside double quotes, or after a two-byte
// character met outside quotes, do not end it. It splits at the commas
// outside double quotes; a comma that ends the command adds no empty
// argument, and *trailing_comma tells whether there was one.
// *clean, when given, is true when no quoted text of the command can break
// the Shift_JIS rules (false tells nothing).
int splitCommand(const char* s, int p, int line, std::vector<ArgSpan>* out, bool* trailing_comma,
                 bool* clean = nullptr);
// The same, one byte at a time: splitCommand reads most commands sixteen
// bytes at a time and gives what this gives.
int splitCommandBytewise(const char* s, int p, int line, std::vector<ArgSpan>* out, bool* trailing_comma);

ArgValue classifyArgument(const char* s, const ArgSpan& span);

// The extent of one numeric expression / string operand / joined string
// argument at p (blanks before and after included); p itself when nothing is
// there. Nesting deeper than MAX_NESTING ends the scan where it is.
constexpr int MAX_NESTING = 256;
int scanExpression(const char* s, int p);
int scanStringOperand(const char* s, int p);
int scanString(const char* s, int p);

// The conditions of if / notif at p: comparisons, "fchk" texts and "lchk"
// labels joined by runs of '&' or '|'. The lchk operands go to labels.
// Returns where the conditions end (the commands of the line follow there).
int scanConditions(const char* s, int p, int line, std::vector<ArgSpan>* lchk_operands);

}  // namespace script_scan
