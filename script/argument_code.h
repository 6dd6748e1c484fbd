// What the argument compiler makes of the text of one argument, and the
// evaluator runs: a short list of operations, where the argument's text began
// and ended, and whether a ',' followed it.
//
// Numbers work on a stack of 32-bit values, texts on a stack of byte ranges.
// Each row says what it does and what it leaves in current_target ("target");
// rows that say nothing about the target leave it alone.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/script_types.h"

// Const and Var come first: the readers take a single one of them (op <= Var) without the loop.
// The operators of expressions are in the operations that apply them, one of
// each family per operator ('+', '-', '*', '/', "mod", in that order), so
// that running one needs no test of the operator; their arg is the operator
// all the same ('+', '-', '*', '/' or 'm').
enum class ArgOp : uint8_t {
    Const,         // push value                                       target kind Number|Literal
    Var,           // push the number of variable value                target Number, value
    LoadVar,       // top = the number of variable top                 target Number, top
    Nothing,       // push 0 (no operand was there)                    target kind none
    Element,       // pop arg indexes and the array number; push the element   target that element
    ElementAt,     // the element of array value at the arg indexes of the Index rows after it (bit k of
                   // aux set: the k-th is the number of variable value, else value itself); pushed, or
                   // applied to the top with the operator aux >> 8 when that is not 0   target that element
    Index,         // an index of the ElementAt arg rows before it: never run on its own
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
    // ApplyConst (even) and ApplyVar (the one after it) for each operator:
    //   top = top (operator) value                                    target kind Number|Literal
    //   top = top (operator) the number of variable value             target Number, value
    AddConst, AddVar, SubConst, SubVar, MulConst, MulVar, DivConst, DivVar, ModConst, ModVar,
    // Apply for each operator: top-1 = top-1 (operator) top; pop
    Add, Sub, Mul, Div, Mod,
    Negate,        // top = -top (wrapping)
};

static_assert(static_cast<int>(ArgOp::Const) == 0 && static_cast<int>(ArgOp::Var) == 1, "Const, Var first");
static_assert((static_cast<int>(ArgOp::AddConst) & 1) == 0 &&
                  static_cast<int>(ArgOp::ModVar) == static_cast<int>(ArgOp::AddConst) + 9 &&
                  static_cast<int>(ArgOp::Mod) == static_cast<int>(ArgOp::Add) + 4,
              "a Const and a Var operation per operator, then an Apply per operator");

// The operations that apply each operator ('+', '-', '*', '/' or 'm'), by
// its byte: to the top and a constant (ApplyConst; its ApplyVar is the one
// after it), and to the top two values (Apply).
struct ArgOperatorOps {
    uint8_t apply_const[256];
    uint8_t apply[256];
    constexpr ArgOperatorOps() : apply_const(), apply() {
        const char operators[] = {'+', '-', '*', '/', 'm'};
        for (int k = 0; k < 5; ++k) {
            const unsigned char c = static_cast<unsigned char>(operators[k]);
            apply_const[c] = static_cast<uint8_t>(static_cast<int>(ArgOp::AddConst) + 2 * k);
            apply[c] = static_cast<uint8_t>(static_cast<int>(ArgOp::Add) + k);
        }
    }
};
inline constexpr ArgOperatorOps ARG_OPERATOR_OPS{};

constexpr ArgOp applyConstOp(int op) { return static_cast<ArgOp>(ARG_OPERATOR_OPS.apply_const[static_cast<uint8_t>(op)]); }
constexpr ArgOp applyVarOp(int op) { return static_cast<ArgOp>(ARG_OPERATOR_OPS.apply_const[static_cast<uint8_t>(op)] + 1); }
constexpr ArgOp applyOp(int op) { return static_cast<ArgOp>(ARG_OPERATOR_OPS.apply[static_cast<uint8_t>(op)]); }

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

// Writes an operation, in one store where the byte order allows it.
inline void storeInstr(ArgInstr* at, ArgOp op, int arg, int aux, int32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(ArgInstr) == 8 && offsetof(ArgInstr, arg) == 1 && offsetof(ArgInstr, aux) == 2 &&
                      offsetof(ArgInstr, value) == 4,
                  "ArgInstr is op, arg, aux, value");
    const uint64_t bits = uint64_t{static_cast<uint8_t>(op)} | (uint64_t{static_cast<uint8_t>(arg)} << 8) |
                          (uint64_t{static_cast<uint16_t>(aux)} << 16) | (uint64_t{static_cast<uint32_t>(value)} << 32);
    std::memcpy(at, &bits, sizeof bits);
#else
    *at = ArgInstr{op, static_cast<uint8_t>(arg), static_cast<uint16_t>(aux), value};
#endif
}

// ElementAt takes at most this many indexes (a bit of aux each).
constexpr int ELEMENT_AT_INDEXES = 8;

// An array reference just made as a Const (the array number) at first and one
// Const or Var per index after it becomes an ElementAt with its Index rows, in
// place; false, with nothing changed, for any other code (Element then follows).
inline bool fuseElement(ArgInstr* code, uint32_t first, uint32_t count, int indexes) {
    if (indexes > ELEMENT_AT_INDEXES || count - first != static_cast<uint32_t>(indexes) + 1 ||
        code[first].op != ArgOp::Const)
        return false;
    uint16_t variables = 0;
    for (int k = 0; k < indexes; ++k) {
        const ArgOp op = code[first + 1 + k].op;
        if (op == ArgOp::Var) variables = static_cast<uint16_t>(variables | (1u << k));
        else if (op != ArgOp::Const) return false;
    }
    code[first].op = ArgOp::ElementAt;
    code[first].arg = static_cast<uint8_t>(indexes);
    code[first].aux = variables;
    for (int k = 0; k < indexes; ++k) {
        ArgInstr& index = code[first + 1 + k];
        index.op = ArgOp::Index;
        index.arg = static_cast<uint8_t>(k + 1);  // how far back its ElementAt is
        index.aux = 0;
    }
    return true;
}

// The operator on the top two values, joined with the operation that pushed
// the top when it can take it: two constants fold into one; a constant, a
// variable or an ElementAt just pushed applies the operator itself (what it
// writes to the target is the same, and nothing between them writes it).
// code .. end is the code made so far (end moves back when two fold); false
// when nothing could take the operator (applyOp(op) is to be written).
inline bool joinOperator(const ArgInstr* code, ArgInstr*& end, int op) {
    ArgInstr& last = end[-1];
    switch (last.op) {
    case ArgOp::Const:
        if (end - code >= 2 && end[-2].op == ArgOp::Const) {
            end[-2].value = applyArgOperator(op, end[-2].value, last.value);
            --end;
            return true;
        }
        last.op = applyConstOp(op);
        last.arg = static_cast<uint8_t>(op);
        return true;
    case ArgOp::Var:
        last.op = applyVarOp(op);
        last.arg = static_cast<uint8_t>(op);
        return true;
    case ArgOp::Index:
    case ArgOp::ElementAt: {  // unless it took an operator already (it no longer pushes)
        ArgInstr& element = last.op == ArgOp::Index ? end[-1 - last.arg] : last;
        if (element.aux >> 8) return false;
        element.aux = static_cast<uint16_t>(element.aux | (op << 8));
        return true;
    }
    default:
        return false;
    }
}

// Byte ranges longer than an argument may ever be are marked with this length.
constexpr uint16_t ARG_TEXT_TOO_LONG = 0xFFFF;
