// What the argument compiler makes of the text of one argument, and the
// evaluator runs: a short list of operations, where the argument's text began
// and ended, and whether a ',' followed it.
//
// Numbers work on a stack of 32-bit values, texts on a stack of byte ranges.
// Each row says what it does and what it leaves in current_target ("target");
// rows that say nothing about the target leave it alone.
#pragma once

#include <cstdint>
#include <climits>

#include "script/script_types.h"

// Const and Var come first: the readers take a single one of them (op <= Var) without the loop.
enum class ArgOp : uint8_t {
    Const,         // push value                                       target kind Number|Literal
    Var,           // push the number of variable value                target Number, value
    LoadVar,       // top = the number of variable top                 target Number, top
    Nothing,       // push 0 (no operand was there)                    target kind none
    Element,       // pop arg indexes and the array number; push the element   target that element
    Apply,         // top-1 = top-1 (arg) top; pop
    ApplyBelow,    // the two under the top: a (arg) b; the top moves down one
    ApplyConst,    // top = top (arg) value                            target kind Number|Literal
    ApplyVar,      // top = top (arg) the number of variable value     target Number, value
    Negate,        // top = -top (wrapping)
    TargetConst,   // target kind aux, number value
    Target,        // pop n                                            target kind aux, number n
    ArrayTarget,   // pop arg indexes and the array number             target that element, kind | aux
    Text,          // push script bytes [value, value + aux)           target kind arg
    Label,         // push '*' and script bytes [value, value + aux) in small letters   target kind Literal
    Alias,         // push the text of text alias value                target kind Literal
    Empty,         // push ""                                          target kind none
    StrVar,        // pop n; push the text of variable n               target String, n
    Choose,        // pop otherwise, loaded, file: loaded when the file is in the file log   target kind Literal
    Append,        // pop a text onto the joined text (readStr's length limit)
    AppendText,    // Text and Append in one: script bytes [value, value + aux) onto the joined text   target kind arg
    UnknownAlias,  // script bytes [value, value + aux) name no text alias: fatal
    Fail,          // script error with the message ARG_FAILURES[value]
};

static_assert(static_cast<int>(ArgOp::Const) == 0 && static_cast<int>(ArgOp::Var) == 1, "Const, Var first");

struct ArgInstr {
    ArgOp op;
    uint8_t arg;
    uint16_t aux;
    int32_t value;
};

// Messages of the Fail operation, by number.
enum ArgFailure : int32_t {
    FAIL_NESTING,            // nested too deeply
    FAIL_PARENTHESIS,        // ") is not found."
    FAIL_BRACKET,            // "parseArray: no ']' is found."
    FAIL_DIMENSIONS,         // more indexes than an array can have
    FAIL_STR_PARENTHESIS,    // "parseStr: ) is not found."
    FAIL_STR_DIGIT_FIRST,    // a text alias name beginning with a digit
    FAIL_STR_TOO_LONG,       // a label operand longer than any argument may be
};

// What a compiled argument says besides its operations.
struct CompiledArgument {
    ScriptPosition start = 0;   // after the leading blanks: token_start
    ScriptPosition end = 0;     // after the trailing blanks and comma: read_position
    uint8_t flags = 0;          // token_flags after it (COMMA_FOLLOWS)
    bool literal_at_end = false;  // the last word on the target kind is "literal"
    bool number_overflow = false; // a decimal number did not fit in 32 bits (it wrapped)
    uint16_t numbers = 0;       // most values the number stack holds at once
    uint16_t texts = 0;         // most ranges the text stack holds at once
};

// The arithmetic of expressions: 32-bit two's complement with wrap-around;
// x / 0 and x mod 0 are 0. op is '+', '-', '*', '/' or 'm' (mod).
inline int32_t applyArgOperator(int op, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case '+': return static_cast<int32_t>(ua + ub);
    case '-': return static_cast<int32_t>(ua - ub);
    case '*': return static_cast<int32_t>(ua * ub);
    case '/':
        if (b == 0) return 0;
        if (a == INT32_MIN && b == -1) return INT32_MIN;
        return a / b;
    case 'm':
        if (b == 0 || b == -1) return 0;
        return a % b;
    default: return a;
    }
}

// Byte ranges longer than an argument may ever be are marked with this length.
constexpr uint16_t ARG_TEXT_TOO_LONG = 0xFFFF;
