// Plain records of the script source: label index entries, variable slots,
// arrays, assignment targets. Save files store several of these field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An offset into the script buffer. Call frames, the '~' mark and saved games
// keep these, so they stay valid for the life of the process.
using ScriptPosition = int32_t;
constexpr ScriptPosition NO_POSITION = -1;

// The four ways a script file is stored.
enum class ScriptForm {
    Plain,        // numbered "%d.txt" / "%02d.txt" parts, bytes as they are
    ByteXor,      // "nscript.dat": every byte XOR 0x5D
    RotatingXor,  // "nscr_sec.dat": XOR a five-byte key, one key byte per file byte
    KeyTable,     // "nscript.___": key_table[b] XOR 0x5D
};

// The one-byte scrambling key of "nscript.dat" (the log files use it too).
constexpr uint8_t SCRIPT_BYTE_KEY = 0x5D;

// One label of the index. The entry after the last label is the end sentinel:
// its body is NO_POSITION and nothing else of it means anything.
struct LabelEntry {
    std::string name;                  // without '*', lower case
    ScriptPosition header = NO_POSITION;  // the '*' of the label line
    ScriptPosition body = NO_POSITION;    // where execution of the label starts
    int first_line = 0;                // line number of the label line, top of script = 0
    int line_count = 0;                // the label line (1) and every line up to the next label
    int body_line = 0;                 // the line of body in the label: 1 after the label line, else 0
};

// Bits of token_flags.
constexpr int COMMA_FOLLOWS = 1;  // a ',' followed the last token or argument

// Bits of a VariableRef kind.
enum VarKind : int {
    VAR_NONE = 0,
    VAR_NUMBER = 1,      // %n, or any numeric value
    VAR_ARRAY_ELEM = 2,  // ?n[...]
    VAR_STRING = 4,      // $n
    VAR_LITERAL = 8,     // constant, alias or computed value
    VAR_REFERENCE = 0x10 // written with an 'i' or 's' prefix
};

constexpr int MAX_ARRAY_DIMENSIONS = 20;

struct VariableSlot {
    int32_t number = 0;
    bool limited = false;
    int32_t upper = 0;
    int32_t lower = 0;
    bool has_text = false;  // off: no text, which reads as the empty text
    std::string text;

    void clearText() { has_text = false; text.clear(); }
    void setText(const char* value) { has_text = true; text = value; }
    // value must not point into text. Written over the old text in place:
    // a text of the same length, as a counter's mostly is, needs no allocation.
    void setText(const char* value, size_t length) {
        has_text = true;
        text.resize(length);
        std::memcpy(&text[0], value, length);
    }
};

struct ArrayDecl {
    int32_t number = 0;                        // the n of ?n
    int dimension_count = 0;                   // 0..20
    int32_t sizes[MAX_ARRAY_DIMENSIONS] = {};  // declared size + 1 each
    std::vector<int32_t> elements;             // row-major, last index fastest
};

// An assignment target or the description of the last operand read.
struct VariableRef {
    int kind = VAR_NONE;
    int32_t number = 0;                          // variable number, or array number
    int index_count = 0;                         // indexes given (array elements)
    int32_t indexes[MAX_ARRAY_DIMENSIONS] = {};  // not given: 0
};

struct NumberAlias {
    std::string name;
    int32_t value;
};

struct TextAlias {
    std::string name;
    std::string text;
};
