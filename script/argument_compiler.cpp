#include "script/argument_compiler.h"

#include <cstring>

#include "script/char_class.h"

using namespace script_chars;
using argument_scan::operatorAt;

namespace {

constexpr int MAX_STR_ALIAS_NAME = 510;
// The longest text readStr may join: one byte short of the token buffer's room.
constexpr int MAX_JOINED_STR = 2046;

bool isMultiplicative(int op) { return op == '*' || op == '/' || op == 'm'; }

}  // namespace

bool ArgumentCompiler::enter() {
    if (++depth > MAX_DEPTH) {
        fail(FAIL_NESTING);
        return false;
    }
    return true;
}

// Code longer than the slot goes on in the spill vector.
void ArgumentCompiler::grow() {
    if (!spilled) {
        spill->assign(buf, buf + n);
        spill->resize(n * 2 > 64 ? n * 2 : 64);
        spilled = true;
    } else {
        spill->resize(cap * 2);
    }
    buf = spill->data();
    cap = spill->size();
}

// Every push writes the target kind: a literal mark before it no longer counts.
void ArgumentCompiler::push(ArgOp op, int32_t value, int arg, int aux) {
    emit(op, value, arg, aux);
    literal = false;
    if (++numbers > max_numbers) max_numbers = numbers;
}

void ArgumentCompiler::pushText(ArgOp op, int32_t value, int arg, int aux) {
    emit(op, value, arg, aux);
    literal = false;
    if (++texts > max_texts) max_texts = texts;
}

void ArgumentCompiler::fail(ArgFailure failure) {
    if (failed) return;
    emit(ArgOp::Fail, failure);
    failed = true;
}

namespace {

// A run of decimal digits at p (a digit), 32-bit wrap-around; p is left after it.
inline int32_t readDigits(const char* s, ScriptPosition* p, bool* overflow) {
    ScriptPosition q = *p;
    // Nine digits always fit: most numbers are read without the wrap check.
    uint32_t small = 0;
    for (int k = 0; k < 9 && isDigit(s[q]); ++k) small = small * 10 + static_cast<uint32_t>(s[q++] - '0');
    uint64_t number = small;
    while (isDigit(s[q])) {
        number = number * 10 + static_cast<uint64_t>(s[q++] - '0');
        if (number > 0x7FFFFFFFu) {
            *overflow = true;
            number &= 0xFFFFFFFFu;
        }
    }
    *p = q;
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

inline ScriptPosition skipBlanks(const char* s, ScriptPosition p) {
    while (isBlank(s[p])) ++p;
    return p;
}


}  // namespace

// The number grammar runs as one loop over an explicit stack of open parts
// (the whole expression, '(' groups, array references with their '['
// indexes, '%' prefixes), so nesting costs no native stack. Each part starts
// at a non-blank and ends after the blanks that follow what it read (an array
// reference that is a target stops right after its last ']').
//
//   number   -> ['-'] term {op term}        '*' '/' "mod" bind closer than '+' '-'
//   term     -> '(' number ')' | operand    an operator whose term reads nothing is not taken
//   operand  -> '%' operand | '?' array | digits | number alias | nothing
//   array    -> '?' operand {'[' number ']'}
ScriptPosition ArgumentCompiler::numberGrammar(ScriptPosition p, NumberStart start, int target_kind, bool* nothing_out) {
    // The working state lives in locals (the innermost expression's too): the
    // operations written through out could alias members, which would then be
    // read again after every write.
    const char* const text = s;
    ArgInstr* out = buf;
    uint32_t count = n, room = cap;
    const uint32_t first_op = n;
    int level = depth;
    bool lit = literal, wrapped = overflow;

    // The innermost open expression: the whole argument, a '(' group or an index.
    // (No member initializers: the array of open parts stays unwritten until used.)
    struct Expression {
        bool first, negate, any;
        uint8_t pending;  // an additive operator waiting with its right side on the stack
        uint8_t op;       // the operator whose right side is read now
        bool literal_before;  // what taking that operator back restores
        uint32_t mark;
        ScriptPosition before_op;
    };
    Expression e{};
    // The parts open around it, innermost last, each with the expression it interrupted.
    struct Open {
        Part part;
        uint8_t indexes;      // array: indexes read so far
        uint8_t target_kind;  // target array: the kind bits besides ArrayElem
        uint32_t first;       // array: where its code begins
        Expression outer;
    };
    Open open[MAX_OPEN];
    uint32_t opened = 0;
    Part inner = Part::None;  // the part of open[opened - 1], None when nothing is open

    auto save = [&] {
        // Each operation pushes one number at most: the stack never holds more
        // than were there plus the operations written. What is left is the
        // value (none for a target).
        const int most = numbers + static_cast<int>(count - first_op);
        if (most > max_numbers) max_numbers = most;
        if (start != NumberStart::TargetArray) ++numbers;
        n = count;
        depth = level;
        literal = lit;
        overflow = wrapped;
    };
    auto emit = [&](ArgOp op, int32_t value, int arg, int aux) {
        if (count == room) {
            n = count;
            grow();
            out = buf;
            room = cap;
        }
        out[count++] = ArgInstr{op, static_cast<uint8_t>(arg), static_cast<uint16_t>(aux), value};
    };
    auto push = [&](ArgOp op, int32_t value) {  // every push writes the target kind
        emit(op, value, 0, 0);
        lit = false;
    };
    // The operator on the top two values (joinOperator, else Apply).
    auto apply = [&](int op) {
        ArgInstr* end = out + count;
        const bool joined = joinOperator(out, end, op);
        count = static_cast<uint32_t>(end - out);
        if (!joined) emit(applyOp(op), 0, op, 0);
    };
    auto stop = [&](ArgFailure failure) {
        save();
        fail(failure);
        return p;
    };
    auto openPart = [&](Part part) {
        Open& o = open[opened++];
        o.part = part;
        o.indexes = 0;
        o.first = count;
        o.outer = e;
        inner = part;
    };
    auto closePart = [&] {
        e = open[--opened].outer;
        inner = opened ? open[opened - 1].part : Part::None;
    };

    enum class State { ExprStart, Term, Operand, Done, ExprEnd } state = State::Operand;
    bool nothing = false;
    if (start == NumberStart::Expression) {
        openPart(Part::Expression);
        state = State::ExprStart;
    } else if (start == NumberStart::TargetArray) {
        openPart(Part::TargetArray);
        open[0].target_kind = static_cast<uint8_t>(target_kind);
        p = skipBlanks(text, p + 1);
    }
    for (;;) {
        switch (state) {
        case State::ExprStart:  // number -> ['-'] term {op term}
            e.first = true;
            e.any = false;
            e.pending = 0;
            e.negate = text[p] == '-';
            if (e.negate) p = skipBlanks(text, p + 1);
            [[fallthrough]];
        case State::Term:
            if (text[p] == '(') {  // term -> '(' number ')'
                if (++level > MAX_DEPTH) return stop(FAIL_NESTING);
                openPart(Part::Group);
                p = skipBlanks(text, p + 1);
                state = State::ExprStart;
                continue;
            }
            [[fallthrough]];
        case State::Operand: {  // operand -> '%' operand | '?' array | digits | number alias | nothing
            const char c = text[p];
            if (c == '%' && isDigit(text[p + 1])) {  // the usual %12
                ++p;
                push(ArgOp::Var, readDigits(text, &p, &wrapped));
                p = skipBlanks(text, p);
                nothing = false;
            } else if (c == '%' || c == '?') {  // a variable numbered by an operand, or an array
                if (++level > MAX_DEPTH) return stop(FAIL_NESTING);
                openPart(c == '%' ? Part::LoadVar : Part::Array);
                p = skipBlanks(text, p + 1);
                state = State::Operand;
                continue;
            } else if (isDigit(c)) {
                push(ArgOp::Const, readDigits(text, &p, &wrapped));
                p = skipBlanks(text, p);
                nothing = false;
            } else if (isLetter(c) || c == '_') {
                const ScriptPosition name_start = p;
                while (isNameChar(text[p])) ++p;
                if (const NumberAlias* alias = findNumberAlias(name_start, p)) {
                    push(ArgOp::Const, alias->value);
                    p = skipBlanks(text, p);
                    nothing = false;
                } else {  // not a number: nothing read, the name is left where it was
                    push(ArgOp::Nothing, 0);
                    p = name_start;
                    nothing = true;
                }
            } else {
                push(ArgOp::Nothing, 0);
                nothing = true;
            }
        }
            [[fallthrough]];
        case State::Done:  // an operand or a term ended at p: it completes the part open around it
            if (inner == Part::None) {
                if (nothing_out) *nothing_out = nothing;
                save();
                return p;
            }
            if (inner == Part::LoadVar) {
                emit(ArgOp::LoadVar, 0, 0, 0);
                lit = false;
                --level;
                closePart();
                nothing = false;
                state = State::Done;
                continue;
            }
            if (inner == Part::Array || inner == Part::TargetArray) {  // its number was read
                if (text[p] == '[') {
                    open[opened - 1].part = inner = inner == Part::Array ? Part::Index : Part::TargetIndex;
                    p = skipBlanks(text, p + 1);
                    state = State::ExprStart;
                    continue;
                }
                state = State::ExprEnd;  // no index: the reference is complete
                continue;
            }
            if (e.first) {  // a term of the innermost expression
                e.first = false;
                if (e.negate) {
                    ArgInstr& last = out[count - 1];
                    if (last.op == ArgOp::Const) last.value = static_cast<int32_t>(0u - static_cast<uint32_t>(last.value));
                    else emit(ArgOp::Negate, 0, 0, 0);
                }
            } else if (nothing) {  // the operator is taken back: the expression ends before it
                count = e.mark;
                lit = e.literal_before;
                p = e.before_op;
                state = State::ExprEnd;
                continue;
            } else {
                e.any = true;
                if (isMultiplicative(e.op)) apply(e.op);
                else e.pending = e.op;
            }
            {
                ScriptPosition after;
                const int op = operatorAt(text, p, &after);
                if (op == 0) {
                    state = State::ExprEnd;
                    continue;
                }
                // An additive operator ends the term before it: an additive one waiting is applied now.
                if (e.pending && !isMultiplicative(op)) {
                    apply(e.pending);
                    e.pending = 0;
                }
                e.op = static_cast<uint8_t>(op);
                e.mark = count;
                e.literal_before = lit;
                e.before_op = p;
                p = skipBlanks(text, after);
            }
            state = State::Term;
            continue;
        case State::ExprEnd: {  // an expression, or an array reference, ended at p
            if (inner != Part::Array && inner != Part::TargetArray) {
                if (e.pending) apply(e.pending);
                if (e.any) lit = true;  // a computed value is a literal
            }
            if (inner == Part::Expression) {
                save();
                return p;
            }
            if (inner == Part::Group) {
                closePart();
                --level;
                if (text[p] != ')') return stop(FAIL_PARENTHESIS);
                lit = true;
                p = skipBlanks(text, p + 1);
                nothing = false;
                state = State::Done;
                continue;
            }
            Open& o = open[opened - 1];
            if (inner == Part::Index || inner == Part::TargetIndex) {  // array -> '?' operand {'[' number ']'}
                if (text[p] != ']') return stop(FAIL_BRACKET);
                ++p;
                if (o.indexes == MAX_ARRAY_DIMENSIONS) return stop(FAIL_DIMENSIONS);
                ++o.indexes;
                if (text[p] == '[') {  // no blanks between the groups
                    p = skipBlanks(text, p + 1);
                    state = State::ExprStart;
                    continue;
                }
            }
            const int indexes = o.indexes;
            const int kind = o.target_kind;
            const uint32_t first = o.first;
            const bool target = inner == Part::TargetArray || inner == Part::TargetIndex;
            closePart();
            if (target) {
                emit(ArgOp::ArrayTarget, 0, indexes, kind);
                save();
                return p;
            }
            if (!fuseElement(out, first, count, indexes)) emit(ArgOp::Element, 0, indexes, 0);
            lit = false;
            --level;
            p = skipBlanks(text, p);
            nothing = false;
            state = State::Done;
            continue;
        }
        }
    }
}

const NumberAlias* ArgumentCompiler::findNumberAlias(ScriptPosition start, ScriptPosition end) const {
    const size_t length = static_cast<size_t>(end - start);
    for (const NumberAlias& alias : names.numberAliases()) {
        if (alias.name.size() != length) continue;
        size_t k = 0;
        while (k < length && lowerAscii(s[start + static_cast<ScriptPosition>(k)]) == alias.name[k]) ++k;
        if (k == length) return &alias;
    }
    return nullptr;
}

// text -> '"'...'"' | '#'six | '$' operand | '(' text ')' text text | '*' name | text alias
ScriptPosition ArgumentCompiler::text(ScriptPosition p) {
    if (!enter()) return p;
    p = skipBlanks(s, p);
    const char c = s[p];
    if (c == '"') {  // up to the next double quote or line end; no escapes
        const ScriptPosition start = ++p;
        while (p < script_length && s[p] != '"' && s[p] != '\n') ++p;
        const ScriptPosition length = p - start;
        pushText(ArgOp::Text, start, VAR_LITERAL, length < ARG_TEXT_TOO_LONG ? length : ARG_TEXT_TOO_LONG);
        if (s[p] == '"') ++p;
    } else if (c == '#') {  // a colour, kept as written; never past the line end
        const ScriptPosition start = p++;
        for (int i = 0; i < 6 && p < script_length && s[p] != '\n'; ++i) ++p;
        pushText(ArgOp::Text, start, VAR_NONE, p - start);
    } else if (c == '$') {
        p = numberGrammar(skipBlanks(s, p + 1), NumberStart::Operand);
        if (failed) return p;
        --numbers;
        emit(ArgOp::StrVar);
        literal = false;
        if (++texts > max_texts) max_texts = texts;
    } else if (c == '(') {  // (file) "when loaded" "otherwise"
        p = text(p + 1);
        if (failed) return p;
        p = skipBlanks(s, p);
        if (s[p] != ')') {
            fail(FAIL_STR_PARENTHESIS);
            return p;
        }
        p = text(p + 1);
        if (failed) return p;
        p = text(p);
        if (failed) return p;
        texts -= 2;
        emit(ArgOp::Choose);
        literal = false;
    } else if (c == '*') {  // a label, as "*name" in small letters
        const ScriptPosition star = p;
        p = skipBlanks(s, p + 1);
        const ScriptPosition start = p;
        bool lower = p == star + 1;  // no blanks: written as it reads, unless capitals follow
        while (isNameChar(s[p])) {
            if (p - start >= MAX_JOINED_STR - 1) {
                fail(FAIL_STR_TOO_LONG);
                return p;
            }
            if (s[p] >= 'A' && s[p] <= 'Z') lower = false;
            ++p;
        }
        if (lower) pushText(ArgOp::Text, star, VAR_LITERAL, p - star);
        else pushText(ArgOp::Label, start, 0, p - start);
    } else if (isDigit(c)) {
        fail(FAIL_STR_DIGIT_FIRST);
        return p;
    } else if (!isLetter(c) && c != '_') {
        pushText(ArgOp::Empty);
    } else {
        const ScriptPosition start = p;
        while (p - start < MAX_STR_ALIAS_NAME && isNameChar(s[p])) ++p;
        const size_t length = static_cast<size_t>(p - start);
        const std::vector<TextAlias>& aliases = names.textAliases();
        size_t found = 0;
        for (; found < aliases.size(); ++found) {
            const std::string& name = aliases[found].name;
            if (name.size() != length) continue;
            size_t k = 0;
            while (k < length && lowerAscii(s[start + static_cast<ScriptPosition>(k)]) == name[k]) ++k;
            if (k == length) break;
        }
        if (found < aliases.size()) {
            pushText(ArgOp::Alias, static_cast<int32_t>(found));
        } else {
            emit(ArgOp::UnknownAlias, start, 0, static_cast<int>(length));
            failed = true;
            return p;
        }
    }
    leave();
    return p;
}

// Blanks, then an optional ',' (recorded) and the blanks after it.
ScriptPosition ArgumentCompiler::finish(ScriptPosition p, CompiledArgument* shape) const {
    p = skipBlanks(s, p);
    if (s[p] == ',') {
        shape->flags |= COMMA_FOLLOWS;
        p = skipBlanks(s, p + 1);
    }
    return p;
}

namespace {

CompiledArgument begin(const char* s, ScriptPosition pos) {
    CompiledArgument shape;
    shape.start = skipBlanks(s, pos);
    return shape;
}

}  // namespace

#define ARG_SHAPE_END(shape)                    \
    if (spilled) spill->resize(n);              \
    (shape).literal_at_end = literal;           \
    (shape).number_overflow = overflow;         \
    (shape).numbers = static_cast<uint16_t>(max_numbers); \
    (shape).texts = static_cast<uint16_t>(max_texts)

CompiledArgument ArgumentCompiler::number(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    if (enter()) p = numberGrammar(p, NumberStart::Expression);
    shape.end = finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::expression(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    if (enter()) p = numberGrammar(p, NumberStart::Expression);
    shape.end = p;
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::operand(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    shape.end = numberGrammar(shape.start, NumberStart::Operand);
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::str(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    for (;;) {
        p = text(p);
        if (failed) break;
        p = finish(p, &shape);
        ArgInstr& last = buf[n - 1];
        if (last.op == ArgOp::Text) last.op = ArgOp::AppendText;
        else emit(ArgOp::Append);
        --texts;
        if (s[p] != '+') break;
        ++p;
    }
    shape.end = p;
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::strOperand(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    shape.end = text(shape.start);
    ARG_SHAPE_END(shape);
    return shape;
}

// target -> ['i'|'s'] ('%' operand | '$' operand | array); anything else: kind none.
CompiledArgument ArgumentCompiler::target(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    int reference = 0;
    char c = s[p];
    if ((c == 'i' || c == 's') && (s[p + 1] == '%' || s[p + 1] == '?' || s[p + 1] == '$')) {
        reference = VAR_REFERENCE;
        c = s[++p];
    }
    if (c == '%' || c == '$') {
        const int kind = (c == '%' ? VAR_NUMBER : VAR_STRING) | reference;
        ++p;
        if (isDigit(s[p])) {  // the usual %12 or $3
            const int32_t number = readDigits(s, &p, &overflow);
            p = skipBlanks(s, p);
            emit(ArgOp::TargetConst, number, 0, kind);
        } else {
            p = numberGrammar(skipBlanks(s, p), NumberStart::Operand);
            if (!failed) {
                --numbers;
                emit(ArgOp::Target, 0, 0, kind);
            }
        }
    } else if (c == '?') {
        p = numberGrammar(p, NumberStart::TargetArray, reference);
    }
    literal = false;
    shape.end = failed ? p : finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::array(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    if (s[p] == '?') p = numberGrammar(p, NumberStart::TargetArray, 0);
    literal = false;
    shape.end = failed ? p : finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}

namespace {

// The pieces of the straight pass, always inline so that the write position stays in a register.
#define STRAIGHT_INLINE [[gnu::always_inline]] inline

// What the straight pass makes of a byte: one table lookup decides each step.
enum StraightKind : uint8_t {
    SK_END,     // none of the bytes below: a chain ends there (or the pass gives up)
    SK_BLANK,   // space, tab
    SK_DIGIT,
    SK_VAR,     // '%'
    SK_ARRAY,   // '?'
    SK_DOLLAR,  // '$': ends the shapes, but makes "mod" before it an operator
    SK_ADD,     // '+' '-'
    SK_MUL,     // '*' '/'
    SK_M,       // 'm' 'M': "mod" when "od" and a blank or an operand's first byte follow
};

struct StraightKinds {
    uint32_t of[256];  // words: no widening after each lookup
    constexpr StraightKinds() : of() {
        for (int c = 0; c < 256; ++c) {
            uint8_t k = SK_END;
            if (c == ' ' || c == '\t') k = SK_BLANK;
            else if (c >= '0' && c <= '9') k = SK_DIGIT;
            else if (c == '%') k = SK_VAR;
            else if (c == '?') k = SK_ARRAY;
            else if (c == '$') k = SK_DOLLAR;
            else if (c == '+' || c == '-') k = SK_ADD;
            else if (c == '*' || c == '/') k = SK_MUL;
            else if (c == 'm' || c == 'M') k = SK_M;
            of[c] = k;
        }
    }
};

inline constexpr StraightKinds STRAIGHT_KINDS{};

// The pass reads the text as unsigned bytes (its char positions, as the caller's).
using StraightByte = unsigned char;
STRAIGHT_INLINE const StraightByte* bytesOf(const char* p) { return reinterpret_cast<const StraightByte*>(p); }
STRAIGHT_INLINE const char* charsOf(const StraightByte* p) { return reinterpret_cast<const char*>(p); }

STRAIGHT_INLINE unsigned kindAt(const StraightByte* q) { return STRAIGHT_KINDS.of[*q]; }

// Where the straight pass writes: the next operation, the end of the room.
struct StraightCode {
    ArgInstr* const begin;
    ArgInstr* w;
    ArgInstr* const end;
};

STRAIGHT_INLINE const StraightByte* straightBlanks(const StraightByte* q) {
    while (kindAt(q) == SK_BLANK) ++q;
    return q;
}

STRAIGHT_INLINE bool straightEmit(StraightCode& c, ArgOp op, int arg, int aux, int32_t value) {
    if (c.w == c.end) return false;
    storeInstr(c.w++, op, arg, aux, value);
    return true;
}

// numberGrammar's apply: joinOperator, else Apply.
STRAIGHT_INLINE bool straightApply(StraightCode& c, int op) {
    return joinOperator(c.begin, c.w, op) || straightEmit(c, applyOp(op), op, 0, 0);
}

static_assert(static_cast<int>(ArgOp::Var) == 1 && (static_cast<int>(ArgOp::AddConst) & 1) == 0 &&
                  static_cast<int>(ArgOp::AddVar) == static_cast<int>(ArgOp::AddConst) + 1,
              "an ApplyConst operation with Var's bit is its ApplyVar");

// An operand made with a multiplicative operator joined to it, as
// joinOperator joins one to what was just pushed: its op the ApplyConst of
// the operator (Var's bit added makes it the ApplyVar), its arg the
// operator. 0: none joined.
STRAIGHT_INLINE uint32_t joinedWith(int op) {
    return static_cast<uint32_t>(applyConstOp(op)) | static_cast<uint32_t>(op) << 8;
}

// The low half of an operation (op, arg, aux 0) and its value in one store.
STRAIGHT_INLINE void straightStore(ArgInstr* at, uint32_t op_arg, uint32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t bits = uint64_t{op_arg} | uint64_t{value} << 32;  // storeInstr's layout
    std::memcpy(at, &bits, sizeof bits);
#else
    storeInstr(at, static_cast<ArgOp>(op_arg & 0xFF), static_cast<int>(op_arg >> 8), 0, static_cast<int32_t>(value));
#endif
}

// A run of one to nine digits at q (a digit): its value, q after it; null
// for ten digits or more (they may wrap: the grammar reads them).
STRAIGHT_INLINE const StraightByte* straightDigits(const StraightByte* q, uint32_t* value_out) {
    uint32_t value = static_cast<uint32_t>(*q) - '0';
    const StraightByte* const digits = q;
    while (kindAt(++q) == SK_DIGIT) {
        if (q - digits == 9) return nullptr;
        value = value * 10 + (static_cast<uint32_t>(*q) - '0');
    }
    *value_out = value;
    return q;
}

// digits | '%' digits at q (a non-blank), then blanks: its operation, with
// joined (joinedWith, or 0) in its op and arg; null when it is not there.
STRAIGHT_INLINE const StraightByte* straightOperand(const StraightByte* q, StraightCode& c, uint32_t joined) {
    const unsigned k = kindAt(q);
    uint32_t value;
    if (k == SK_DIGIT) {
        q = straightDigits(q, &value);
        // Room for the operation pushed first, even where it folds away.
        if (!q || c.w == c.end) return nullptr;
        if (joined && c.w[-1].op == ArgOp::Const) {  // two constants fold
            c.w[-1].value = applyArgOperator(static_cast<int>(joined >> 8), c.w[-1].value, static_cast<int32_t>(value));
            return straightBlanks(q);
        }
        straightStore(c.w++, joined, value);  // Const or ApplyConst
        return straightBlanks(q);
    }
    if (k != SK_VAR || kindAt(q + 1) != SK_DIGIT) return nullptr;
    q = straightDigits(q + 1, &value);
    if (!q || c.w == c.end) return nullptr;
    straightStore(c.w++, joined | static_cast<uint32_t>(ArgOp::Var), value);  // Var or ApplyVar
    return straightBlanks(q);
}

// "mod" at q ('m' or 'M') before a blank, a digit, '$', '%' or '?'.
STRAIGHT_INLINE bool straightMod(const StraightByte* q) {
    return (q[1] | 0x20) == 'o' && (q[2] | 0x20) == 'd' && kindAt(q + 3) - SK_BLANK <= SK_DOLLAR - SK_BLANK;
}

STRAIGHT_INLINE const StraightByte* straightArray(const StraightByte* q, StraightCode& c, uint32_t joined);

// The operators and terms after a term (made; q after its blanks), to the
// blanks after the last term: numberGrammar's expression, its operations made
// the same way. In an index a term is an operand, in the whole argument an
// array too. q is left where it was when no operator follows.
template <bool IN_INDEX>
STRAIGHT_INLINE const StraightByte* straightRest(const StraightByte* q, StraightCode& c) {
    int pending = 0;  // an additive operator waiting with its right side on the stack
    for (;;) {
        const unsigned k = kindAt(q);
        if (k < SK_ADD) break;
        uint32_t joined = 0;  // a multiplicative operator joins the term after it at once
        if (k == SK_ADD) {  // the term before an additive operator is complete
            if (pending && !straightApply(c, pending)) return nullptr;
            pending = *q;
        } else if (k == SK_MUL) {
            joined = joinedWith(*q);
        } else {
            if (!straightMod(q)) break;
            joined = joinedWith('m');
            q += 2;
        }
        q = straightBlanks(q + 1);
        if (!IN_INDEX && *q == '?') q = straightArray(q, c, joined);
        else q = straightOperand(q, c, joined);
        if (!q) return nullptr;
    }
    if (pending && !straightApply(c, pending)) return nullptr;
    return q;
}

// The head of an operation (op, arg, aux), its value left as it is.
STRAIGHT_INLINE void straightStoreHead(ArgInstr* at, uint32_t op_arg_aux) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(at, &op_arg_aux, sizeof op_arg_aux);  // storeInstr's layout: op, arg, aux in the low half
#else
    at->op = static_cast<ArgOp>(op_arg_aux & 0xFF);
    at->arg = static_cast<uint8_t>(op_arg_aux >> 8);
    at->aux = static_cast<uint16_t>(op_arg_aux >> 16);
#endif
}

// An index of more than one operand: the rest of its chain after the first
// (made, q after its blanks) up to its ']' (q null when that is not there)
// and the write position after it. Out of line: the write position of the
// caller stays in a register.
struct StraightIndex {
    const StraightByte* q;
    ArgInstr* w;
};
[[gnu::noinline]] StraightIndex straightLongIndex(const StraightByte* q, StraightCode c) {
    q = straightRest<true>(q, c);
    if (q && *q != ']') q = nullptr;
    return {q, c.w};
}

// '?' operand {'[' chain ']'}, then blanks, and joined's operator joined to
// it: Element, or ElementAt when the array number is a constant and every
// index one constant or variable (fuseElement's rule).
STRAIGHT_INLINE const StraightByte* straightArray(const StraightByte* q, StraightCode& c, uint32_t joined) {
    ArgInstr* const first = c.w;
    q = straightOperand(straightBlanks(q + 1), c, 0);
    if (!q) return nullptr;
    int indexes = 0;
    bool plain = true;  // every index one Const or Var
    while (*q == '[') {  // blanks before the first group only
        if (indexes == MAX_ARRAY_DIMENSIONS) return nullptr;
        q = straightOperand(straightBlanks(q + 1), c, 0);  // one operation: nothing joins the first operand
        if (!q) return nullptr;
        if (*q != ']') {  // more than one operand
            ArgInstr* const at = c.w - 1;
            const StraightIndex index = straightLongIndex(q, c);
            if (!index.q) return nullptr;
            q = index.q;
            c.w = index.w;
            plain = plain && c.w == at + 1 && at->op == ArgOp::Const;  // folded into one Const
        }
        ++q;
        ++indexes;
    }
    const uint32_t mul = joined >> 8;
    if (plain && indexes <= ELEMENT_AT_INDEXES && first->op == ArgOp::Const) {
        // Each Index row: how far back its ElementAt is; the ElementAt: arg the
        // indexes, aux the variables (bit k: index k a Var) and the operator.
        uint32_t variables = 0;
        for (int k = 1; k <= indexes; ++k) {
            variables |= static_cast<uint32_t>(first[k].op) << (k - 1);  // Const 0, Var 1
            straightStoreHead(first + k, static_cast<uint32_t>(ArgOp::Index) | static_cast<uint32_t>(k) << 8);
        }
        straightStoreHead(first, static_cast<uint32_t>(ArgOp::ElementAt) | static_cast<uint32_t>(indexes) << 8 |
                                     (variables | mul << 8) << 16);
    } else if (!straightEmit(c, ArgOp::Element, indexes, 0, 0) ||
               (mul && !straightEmit(c, applyOp(static_cast<int>(mul)), static_cast<int>(mul), 0, 0))) {
        return nullptr;
    }
    return straightBlanks(q);
}

#undef STRAIGHT_INLINE

}  // namespace

// ---- The straight pass ------------------------------------------------------
//
// The same operations as numberGrammar for the shapes it takes, made with
// numberGrammar's own folding (joinOperator and fuseElement's rule), so a
// reading made either way runs the same code. It gives up (0) at anything the
// shapes do not cover: a '-' or '(' where a term starts, a name, a term
// missing after an operator, a number of ten digits or more, "% n", an array
// inside an index, more operations than the room. It reads no further than
// the first byte outside the shapes, but for "mod", whose 'm' it reads three
// bytes past: at the text's end those lie in the NUL padding after it.
int ArgumentCompiler::straightNumber(const char* s, ScriptPosition pos, ArgInstr* out, int capacity,
                                     CompiledArgument* shape) {
    const StraightByte* const start = straightBlanks(bytesOf(s + pos));
    StraightCode c{out, out, out + capacity};
    const StraightByte* const rest = *start == '?' ? straightArray(start, c, 0) : straightOperand(start, c, 0);
    if (!rest) return 0;
    const StraightByte* const q = straightRest<false>(rest, c);
    if (!q) return 0;
    const int count = static_cast<int>(c.w - out);
    argument_scan::plainShape(s, charsOf(start), charsOf(q), count, shape);
    shape->literal_at_end = q != rest;  // an operator was taken: a computed value is a literal
    return count;
}

int ArgumentCompiler::straightNumberAfter(const char* s, ScriptPosition pos, const char* at_operator, ArgInstr* out,
                                          int capacity, CompiledArgument* shape) {
    const StraightByte* const start = straightBlanks(bytesOf(s + pos));
    StraightCode c{out, out + 1, out + capacity};
    const StraightByte* const q = straightRest<false>(bytesOf(at_operator), c);
    if (!q) return 0;
    const int count = static_cast<int>(c.w - out);
    argument_scan::plainShape(s, charsOf(start), charsOf(q), count, shape);
    shape->literal_at_end = q != bytesOf(at_operator);  // an operator was taken: a computed value is a literal
    return count;
}
