// The argument compiler: turns the text of one argument at a script position
// into operations (argument_code.h) without evaluating anything. It reads the
// script text and the alias names, and changes neither.
//
// Grammar (blanks are spaces and tabs; the number grammar is iterative, see numberGrammar):
//   number   -> ['-'] term {op term}        op: + - * / and "mod" before a blank, digit, $ % ?
//   term     -> '(' number ')' | operand    an operator whose term reads nothing is not taken
//   operand  -> '%' operand | '?' array | digits | number alias | nothing
//   array    -> '?' operand {'[' number ']'}
//   str      -> text {'+' text}             each text followed by its own ',' check
//   text     -> '"'...'"' | '#'six | '$' operand | '(' text ')' text text | '*' name | text alias
//   target   -> ['i'|'s'] ('%' operand | '$' operand | array)
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "script/argument_code.h"
#include "script/char_class.h"
#include "script/variable_store.h"

// The scanning the plain arguments share with the grammar, inline so that the
// readers take a plain argument without a call.
namespace argument_scan {

// The operator at p (a non-blank): its code and, in *after, the position
// after it; 0 when there is none.
inline int operatorAt(const char* s, ScriptPosition p, ScriptPosition* after) {
    const char c = s[p];
    // '*' 42, '+' 43, '-' 45, '/' 47: one range test and a bit each.
    const unsigned d = static_cast<unsigned char>(c) - 42u;
    if (d <= 5 && ((0x2Bu >> d) & 1u)) {
        *after = p + 1;
        return c;
    }
    if ((c | 0x20) == 'm' && (s[p + 1] | 0x20) == 'o' && (s[p + 2] | 0x20) == 'd' &&
        (script_chars::isBlank(s[p + 3]) || script_chars::isDigit(s[p + 3]) || s[p + 3] == '$' || s[p + 3] == '%' ||
         s[p + 3] == '?')) {
        *after = p + 3;
        return 'm';
    }
    return 0;
}

// The byte at q, as the unsigned value the class table is indexed by.
inline unsigned byteAt(const char* q) { return *reinterpret_cast<const unsigned char*>(q); }

inline const char* skipBlanksAt(const char* q) {
    while (script_chars::BYTE_CLASSES.bits[byteAt(q)] & script_chars::CLASS_BLANK) ++q;
    return q;
}

// Digits at q that fit in 31 bits without any doubt (one to nine): their
// value, and q after them; null otherwise.
inline const char* plainDigits(const char* q, int32_t* value) {
    uint32_t v = byteAt(q) - '0';
    if (v > 9) return nullptr;
    for (int k = 1;; ++k) {
        const uint32_t digit = byteAt(++q) - '0';
        if (digit > 9) break;
        if (k == 9) return nullptr;
        v = v * 10 + digit;
    }
    *value = static_cast<int32_t>(v);
    return q;
}

// A shape's flags, its two literal marks (overflow off), its numbers and
// its texts (none): one store where the layout allows.
inline void storeShapeRest(CompiledArgument* shape, uint8_t flags, bool literal, int numbers) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(CompiledArgument) == 16 && offsetof(CompiledArgument, end) == 4 &&
                      offsetof(CompiledArgument, flags) == 8 && offsetof(CompiledArgument, literal_at_end) == 9 &&
                      offsetof(CompiledArgument, number_overflow) == 10 && offsetof(CompiledArgument, numbers) == 12 &&
                      offsetof(CompiledArgument, texts) == 14,
                  "CompiledArgument is start, end, flags, marks, numbers, texts");
    const uint64_t rest = uint64_t{flags} | uint64_t{literal} << 8 | uint64_t{static_cast<uint16_t>(numbers)} << 32;
    std::memcpy(reinterpret_cast<char*>(shape) + offsetof(CompiledArgument, flags), &rest, sizeof rest);
#else
    shape->flags = flags;
    shape->literal_at_end = literal;
    shape->number_overflow = false;
    shape->numbers = static_cast<uint16_t>(numbers);
    shape->texts = 0;
#endif
}

// The shape of a plain argument from its start to q (after its blanks): a
// ',' there is taken with the blanks after it.
inline void plainShape(const char* s, const char* start, const char* q, int numbers, CompiledArgument* shape) {
    uint8_t flags = 0;
    if (*q == ',') {
        flags = COMMA_FOLLOWS;
        q = skipBlanksAt(q + 1);
    }
    // Two stores: start and end; the rest.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t positions = uint64_t{static_cast<uint32_t>(start - s)} | (uint64_t{static_cast<uint32_t>(q - s)} << 32);
    std::memcpy(reinterpret_cast<char*>(shape), &positions, sizeof positions);
#else
    shape->start = static_cast<ScriptPosition>(start - s);
    shape->end = static_cast<ScriptPosition>(q - s);
#endif
    storeShapeRest(shape, flags, false, numbers);
}

// Which first bytes of an operator are the 'm' of "mod": those with 0x40.
constexpr bool operatorsApartBy0x40() {
    for (int c = 0; c < 256; ++c)
        if ((script_chars::BYTE_CLASSES.bits[c] & script_chars::CLASS_OPERATOR) &&
            ((c & 0x40) != 0) != (c == 'm' || c == 'M'))
            return false;
    return true;
}
static_assert(operatorsApartBy0x40(), "plainNumber tells 'm' from the other operators by 0x40");

// An operation's op, with arg and aux 0, its value left to come.
inline void storeHead(ArgInstr* at, ArgOp op) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint32_t head = static_cast<uint8_t>(op);  // storeInstr's layout: op, arg, aux in the low half
    std::memcpy(at, &head, sizeof head);
#else
    at->op = op;
    at->arg = 0;
    at->aux = 0;
#endif
}

// The rest of a plain argument's shape, its start written: its end at q
// (after its blanks; a ',' there is taken with the blanks after it).
inline void plainEnd(const char* s, const char* q, int numbers, CompiledArgument* shape) {
    uint8_t flags = 0;
    if (*q == ',') {
        flags = COMMA_FOLLOWS;
        q = skipBlanksAt(q + 1);
    }
    shape->end = static_cast<ScriptPosition>(q - s);
    storeShapeRest(shape, flags, false, numbers);
}

}  // namespace argument_scan

class ArgumentCompiler {
public:
    // Deeper nesting than any script writes; it keeps a hostile line from
    // exhausting the stack of the compiler.
    static constexpr int MAX_DEPTH = 256;

    // text: the script (NUL padding after length), aliases: the names it may
    // use. The code is written into slot (room for capacity operations, a
    // reading store entry) and goes on in spill when it does not fit there.
    ArgumentCompiler(const char* text, ScriptPosition length, const VariableStore& aliases, ArgInstr* slot,
                     size_t capacity, std::vector<ArgInstr>* spill_code)
        : s(text), script_length(length), names(aliases), buf(slot), cap(static_cast<uint32_t>(capacity)),
          spill(spill_code) {}

    // The code made: in the slot unless spilled.
    const ArgInstr* ops() const { return buf; }
    size_t count() const { return n; }
    bool spilledOver() const { return spilled; }

    // The argument readers (one per compiler): each starts at pos (blanks
    // first) and ends after the blanks and ',' that follow.
    CompiledArgument number(ScriptPosition pos);    // readNumber
    CompiledArgument str(ScriptPosition pos);       // readStr
    CompiledArgument target(ScriptPosition pos);    // readVariableRef
    CompiledArgument array(ScriptPosition pos);     // an array reference alone (dim): ArrayTarget
    // Single operands, without the blanks and ',' after them (end is where the operand stops).
    CompiledArgument operand(ScriptPosition pos);   // a numeric operand
    CompiledArgument expression(ScriptPosition pos);// a numeric expression
    CompiledArgument strOperand(ScriptPosition pos);// one text operand

    // The commonest arguments of all, "%12" or "12" alone (then blanks and an
    // optional ','), and the targets "%12" / "$12" with an optional 'i' or
    // 's': one operation into *op and the shape, inline in the readers. False,
    // with nothing written, for anything else (an operator after the number
    // included: straightNumber and the grammar read those). When it is an
    // operator that follows, *op holds the number's operation all the same,
    // shape->start where the argument starts and *at_operator where the
    // operator is (straightNumberAfter goes on from there); otherwise
    // *at_operator is null.
    static bool plainNumber(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape,
                            const char** at_operator) {
        using namespace argument_scan;
        *at_operator = nullptr;
        const char* q = skipBlanksAt(s + pos);
        // The start and the operation's head go to their places at once: no
        // more than the scan itself is held through it.
        shape->start = static_cast<ScriptPosition>(q - s);
        const bool variable = *q == '%';
        storeHead(op, variable ? ArgOp::Var : ArgOp::Const);
        q += variable ? 1 : 0;
        // One to nine digits (their value fits in 31 bits without any doubt);
        // c the byte after them.
        uint32_t value = byteAt(q) - '0';
        if (value > 9) return false;
        unsigned c;
        const char* const last = q + 8;  // where a ninth digit is
#pragma GCC unroll 1  // a loop: most numbers are one to three digits
        while ((c = byteAt(++q)) - '0' <= 9) {
            if (q > last) return false;
            value = value * 10 + (c - '0');
        }
        op->value = static_cast<int32_t>(value);
        while (script_chars::BYTE_CLASSES.bits[c] & script_chars::CLASS_BLANK) c = byteAt(++q);
        // '*' '+' '-' '/', or "mod" before an operand, go on as an expression
        // (of the operators' first bytes, only 'm' and 'M' have 0x40 set).
        ScriptPosition after;
        if ((script_chars::BYTE_CLASSES.bits[c] & script_chars::CLASS_OPERATOR) &&
            ((c & 0x40) == 0 || operatorAt(s, static_cast<ScriptPosition>(q - s), &after) != 0)) {
            *at_operator = q;
            return false;
        }
        plainEnd(s, q, 1, shape);
        return true;
    }
    static bool plainTarget(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape) {
        using namespace argument_scan;
        const char* const start = skipBlanksAt(s + pos);
        const char* q = start;
        int reference = 0;
        if ((*q == 'i' || *q == 's') && (q[1] == '%' || q[1] == '$')) {
            reference = VAR_REFERENCE;
            ++q;
        }
        if (*q != '%' && *q != '$') return false;
        const int kind = (*q == '%' ? VAR_NUMBER : VAR_STRING) | reference;
        int32_t value;
        q = plainDigits(q + 1, &value);
        if (!q) return false;
        storeInstr(op, ArgOp::TargetConst, 0, kind, value);
        plainShape(s, start, skipBlanksAt(q), 0, shape);
        return true;
    }

    // A number argument in the shapes most scripts write (a decimal number,
    // %n, ?n[...] with such indexes, joined by + - * / mod) in one straight
    // pass: the operations the general grammar makes of it, written into
    // code (room for capacity), and the shape. 0, with the shape unwritten,
    // for anything else (the general grammar then reads it).
    // (number() is always the general grammar.)
    static int straightNumber(const char* s, ScriptPosition pos, ArgInstr* code, int capacity, CompiledArgument* shape);
    // The same, for an argument whose first operand plainNumber made into
    // code[0], with the operator after it at at_operator (and the shape's
    // start written).
    static int straightNumberAfter(const char* s, const char* at_operator, ArgInstr* code, int capacity,
                                   CompiledArgument* shape);

private:
    // Where the number grammar starts: a whole expression, one operand, or
    // an array reference that is an assignment target (ArrayTarget of kind
    // target_kind). *nothing tells whether an operand read nothing.
    enum class NumberStart : uint8_t { Expression, Operand, TargetArray };
    ScriptPosition numberGrammar(ScriptPosition p, NumberStart start, int target_kind = 0, bool* nothing = nullptr);
    // The parts of the number grammar that can be open around an operand.
    enum class Part : uint8_t { None, Expression, Group, LoadVar, Array, Index, TargetArray, TargetIndex };
    const NumberAlias* findNumberAlias(ScriptPosition start, ScriptPosition end) const;
    ScriptPosition text(ScriptPosition p);
    ScriptPosition finish(ScriptPosition p, CompiledArgument* shape) const;
    bool enter();  // one level deeper; false (after a Fail) when too deep
    void leave() { --depth; }

    void emit(ArgOp op, int32_t value = 0, int arg = 0, int aux = 0) {
        if (n == cap) grow();
        buf[n++] = ArgInstr{op, static_cast<uint8_t>(arg), static_cast<uint16_t>(aux), value};
    }
    void grow();
    void push(ArgOp op, int32_t value = 0, int arg = 0, int aux = 0);  // emit, one more number
    void pushText(ArgOp op, int32_t value = 0, int arg = 0, int aux = 0);
    void fail(ArgFailure failure);

    const char* s;
    ScriptPosition script_length;
    const VariableStore& names;
    ArgInstr* buf;
    uint32_t n = 0;
    uint32_t cap;
    std::vector<ArgInstr>* spill;
    bool spilled = false;
    int depth = 0;
    bool failed = false;       // a Fail was emitted: nothing after it runs
    bool literal = false;      // the last word on the target kind is "literal"
    bool overflow = false;
    int numbers = 0, max_numbers = 0;
    int texts = 0, max_texts = 0;
    // Every open part but the outermost costs a level of depth: room for all of them.
    static constexpr uint32_t MAX_OPEN = MAX_DEPTH + 2;
};
