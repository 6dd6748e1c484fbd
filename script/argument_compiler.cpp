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
//
// It is one state machine that reads each byte once: for each byte one load
// of the byte, one of its kind, and a jump to what that kind does in the
// present state (a computed goto where the compiler has them, else a switch
// over the same table). The operand's value, the operators waiting and the
// write position stay in locals; whether an array reference fuses is kept
// as its indexes close, and its ElementAt head and Index rows are made when
// it ends, without reading its operations again.
namespace {

#if defined(__GNUC__) && !defined(KORVANE_STRAIGHT_SWITCH)
#define STRAIGHT_COMPUTED_GOTO 1
#else
#define STRAIGHT_COMPUTED_GOTO 0
#endif

// Byte kinds of the pass: a digit is its own value, the rest follow.
enum StraightKind : uint8_t {
    K_BLANK = 10,  // space, tab
    K_PERCENT,     // '%'
    K_QUESTION,    // '?'
    K_DOLLAR,      // '$': ends the shapes, but makes "mod" before it an operator
    K_PLUS,
    K_MINUS,
    K_STAR,
    K_SLASH,
    K_M,           // 'm' 'M': "mod" when "od" and a blank or an operand's first byte follow
    K_OPEN,        // '['
    K_CLOSE,       // ']'
    K_OTHER,       // anything else: a chain ends there (or the pass gives up)
    K_COUNT
};

constexpr uint8_t straightKind(int c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    switch (c) {
    case ' ': case '\t': return K_BLANK;
    case '%': return K_PERCENT;
    case '?': return K_QUESTION;
    case '$': return K_DOLLAR;
    case '+': return K_PLUS;
    case '-': return K_MINUS;
    case '*': return K_STAR;
    case '/': return K_SLASH;
    case 'm': case 'M': return K_M;
    case '[': return K_OPEN;
    case ']': return K_CLOSE;
    default: return K_OTHER;
    }
}

// The kinds of all 256 bytes, as an initializer.
#define STRAIGHT_K4(c) straightKind(c), straightKind((c) + 1), straightKind((c) + 2), straightKind((c) + 3)
#define STRAIGHT_K16(c) STRAIGHT_K4(c), STRAIGHT_K4((c) + 4), STRAIGHT_K4((c) + 8), STRAIGHT_K4((c) + 12)
#define STRAIGHT_K64(c) STRAIGHT_K16(c), STRAIGHT_K16((c) + 16), STRAIGHT_K16((c) + 32), STRAIGHT_K16((c) + 48)
#define STRAIGHT_KINDS STRAIGHT_K64(0), STRAIGHT_K64(64), STRAIGHT_K64(128), STRAIGHT_K64(192)

constexpr uint8_t STRAIGHT_KIND_OF[256] = {STRAIGHT_KINDS};

// The states: T the whole argument's terms, A an array number, I1 the
// first term of an index, I its later terms; TERM before an operand (JTERM:
// one a multiplicative operator joins, where two constants may fold),
// PERCENT after its '%', DIGIT after its first digit, DIGITS after more,
// AFTER after an operand and its blanks; CLOSED right after an index's ']';
// FIRST at the operator after the first operand plainNumber made (nothing
// is pending there).
enum StraightState : int {
    T_TERM, T_JTERM, T_PERCENT, T_DIGIT, T_DIGITS, T_JDIGIT, T_JDIGITS, T_AFTER,
    A_TERM, A_PERCENT, A_DIGIT, A_DIGITS, A_AFTER,
    I1_TERM, I1_PERCENT, I1_DIGIT, I1_DIGITS, I1_AFTER,
    I_TERM, I_JTERM, I_PERCENT, I_DIGIT, I_DIGITS, I_JDIGIT, I_JDIGITS, I_AFTER,
    CLOSED, FIRST,
    STATE_COUNT
};

static_assert(static_cast<int>(ArgOp::Var) == 1 && (static_cast<int>(ArgOp::AddConst) & 1) == 0 &&
                  static_cast<int>(ArgOp::AddVar) == static_cast<int>(ArgOp::AddConst) + 1,
              "an ApplyConst operation with Var's bit is its ApplyVar");

// The low half of an operation made with a multiplicative operator joined to
// it, as joinOperator joins one to what was just pushed: its op the
// operator's ApplyConst (Var's bit added makes it the ApplyVar), its arg the
// operator.
constexpr uint32_t joinedWith(int op) {
    return static_cast<uint32_t>(applyConstOp(op)) | static_cast<uint32_t>(op) << 8;
}

// The head of an operation (op, arg, aux) and its value, each in one store.
[[gnu::always_inline]] inline void straightStore(ArgInstr* at, uint64_t head, uint32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The head as a word and the value over its high half: two plain stores
    // (the compiler pairs two halves in a vector register, which costs more).
    std::memcpy(at, &head, sizeof head);  // storeInstr's layout: op, arg, aux in the low half (head < 2^32)
    std::memcpy(reinterpret_cast<char*>(at) + 4, &value, sizeof value);
#else
    storeInstr(at, static_cast<ArgOp>(head & 0xFF), static_cast<int>(head >> 8 & 0xFF),
               static_cast<int>(head >> 16 & 0xFFFF), static_cast<int32_t>(value));
#endif
}

[[gnu::always_inline]] inline void straightStoreHead(ArgInstr* at, uint32_t head) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(at, &head, sizeof head);
#else
    at->op = static_cast<ArgOp>(head & 0xFF);
    at->arg = static_cast<uint8_t>(head >> 8);
    at->aux = static_cast<uint16_t>(head >> 16);
#endif
}

// The op and arg of an operation, its aux and value left as they are.
[[gnu::always_inline]] inline void straightStoreOp(ArgInstr* at, ArgOp op, int arg) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint16_t bits = static_cast<uint16_t>(static_cast<unsigned>(op) | static_cast<unsigned>(arg) << 8);
    std::memcpy(at, &bits, sizeof bits);
#else
    at->op = op;
    at->arg = static_cast<uint8_t>(arg);
#endif
}

// An ElementAt that no operator took yet takes op (aux >> 8).
[[gnu::always_inline]] inline void straightJoinElement(ArgInstr* element, int op) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    reinterpret_cast<unsigned char*>(element)[offsetof(ArgInstr, aux) + 1] = static_cast<unsigned char>(op);
#else
    element->aux = static_cast<uint16_t>(element->aux | op << 8);
#endif
}

// Every label of the machine, once: the tables and the switch are made from it.
// A digit run's labels, for the runs of each kind of term.
#define STRAIGHT_RUN_LABELS(X, run)                                                                  \
    X(run##_first) X(run##_digit_second) X(run##_digit_more) X(run##_end_long) X(run##_end)            \
        X(run##_end_long_blank) X(run##_end_blank)
#define STRAIGHT_LABELS(X)                                                                                           \
    X(give_up) X(t_term_blank) X(tj_term_blank) X(t_percent) X(t_question) X(tj_question)                      \
    STRAIGHT_RUN_LABELS(X, t) STRAIGHT_RUN_LABELS(X, tj) X(t_after_blank) X(t_plus) X(t_minus) X(t_star) X(t_slash) X(t_mod) X(t_stop)       \
    X(a_term_blank) X(a_percent) STRAIGHT_RUN_LABELS(X, a) X(a_after_blank) X(a_open) X(a_close)                    \
    X(i1_term_blank) X(i1_percent) STRAIGHT_RUN_LABELS(X, i1) X(i1_after_blank) X(i1_close)                        \
    X(i_term_blank) X(ij_term_blank) X(i_percent) STRAIGHT_RUN_LABELS(X, i) STRAIGHT_RUN_LABELS(X, ij)             \
    X(i_after_blank) X(i_plus) X(i_minus) X(i_star) X(i_slash) X(i_mod) X(i_close) X(x_open) X(x_open_many)      \
    X(x_close) X(t_plus_first) X(t_minus_first) X(a_end_open) X(i1_end_close)

#define STRAIGHT_LABEL_ID(name) L_##name,
enum StraightLabel : uint8_t { STRAIGHT_LABELS(STRAIGHT_LABEL_ID) LABEL_COUNT };
#undef STRAIGHT_LABEL_ID

// One row of the table: what each kind does in a state.
#define STRAIGHT_ROW(digit, blank, percent, question, dollar, plus, minus, star, slash, m, open, close, other)       \
    digit, digit, digit, digit, digit, digit, digit, digit, digit, digit, blank, percent, question, dollar, plus,  \
        minus, star, slash, m, open, close, other
// Before an operand: a digit, a blank, '%' or '?' go on; anything else gives up.
#define STRAIGHT_TERM_ROW(L, digit, blank, percent, question)                                                    \
    STRAIGHT_ROW(L(digit), L(blank), L(percent), L(question), L(give_up), L(give_up), L(give_up), L(give_up),   \
                 L(give_up), L(give_up), L(give_up), L(give_up), L(give_up))
// In a digit run: a digit goes on, anything else ends the run (a blank at
// an end of its own, which takes the blank too).
#define STRAIGHT_RUN_ROW(L, digit, end)                                                                       \
    STRAIGHT_ROW(L(digit), L(end##_blank), L(end), L(end), L(end), L(end), L(end), L(end), L(end), L(end),       \
                 L(end), L(end), L(end))
// A digit run of an array number or an index's first term: the byte that
// mostly ends it goes straight to what it begins.
#define STRAIGHT_RUN_ROW_AT(L, digit, end, open, close)                                                         \
    STRAIGHT_ROW(L(digit), L(end##_blank), L(end), L(end), L(end), L(end), L(end), L(end), L(end), L(end),       \
                 L(open), L(close), L(end))
// After an operand: a blank, an operator, '[' or ']'; what is none of them is other.
#define STRAIGHT_AFTER_ROW(L, other, blank, plus, minus, star, slash, m, open, close)                             \
    STRAIGHT_ROW(L(other), L(blank), L(other), L(other), L(other), L(plus), L(minus), L(star), L(slash), L(m),  \
                 L(open), L(close), L(other))

// The rows of all the states, in the order of StraightState (L is the label's entry in the table).
#define STRAIGHT_TABLE(L)                                                                                        \
    /* T_TERM */ STRAIGHT_TERM_ROW(L, t_first, t_term_blank, t_percent, t_question),                            \
    /* T_JTERM */ STRAIGHT_TERM_ROW(L, tj_first, tj_term_blank, t_percent, tj_question),                       \
    /* T_PERCENT */ STRAIGHT_TERM_ROW(L, t_first, give_up, give_up, give_up),                                   \
    /* T_DIGIT */ STRAIGHT_RUN_ROW(L, t_digit_second, t_end),                                                   \
    /* T_DIGITS */ STRAIGHT_RUN_ROW(L, t_digit_more, t_end_long),                                               \
    /* T_JDIGIT */ STRAIGHT_RUN_ROW(L, tj_digit_second, tj_end),                                                \
    /* T_JDIGITS */ STRAIGHT_RUN_ROW(L, tj_digit_more, tj_end_long),                                            \
    /* T_AFTER */ STRAIGHT_AFTER_ROW(L, t_stop, t_after_blank, t_plus, t_minus, t_star, t_slash, t_mod, t_stop,   \
                                     t_stop),                                                                   \
    /* A_TERM */ STRAIGHT_TERM_ROW(L, a_first, a_term_blank, a_percent, give_up),                               \
    /* A_PERCENT */ STRAIGHT_TERM_ROW(L, a_first, give_up, give_up, give_up),                                   \
    /* A_DIGIT */ STRAIGHT_RUN_ROW_AT(L, a_digit_second, a_end, a_end_open, a_end),                                                   \
    /* A_DIGITS */ STRAIGHT_RUN_ROW(L, a_digit_more, a_end_long),                                               \
    /* A_AFTER */ STRAIGHT_AFTER_ROW(L, a_close, a_after_blank, a_close, a_close, a_close, a_close, a_close,      \
                                     a_open, a_close),                                                          \
    /* I1_TERM */ STRAIGHT_TERM_ROW(L, i1_first, i1_term_blank, i1_percent, give_up),                           \
    /* I1_PERCENT */ STRAIGHT_TERM_ROW(L, i1_first, give_up, give_up, give_up),                                 \
    /* I1_DIGIT */ STRAIGHT_RUN_ROW_AT(L, i1_digit_second, i1_end, i1_end, i1_end_close),                                                \
    /* I1_DIGITS */ STRAIGHT_RUN_ROW(L, i1_digit_more, i1_end_long),                                            \
    /* I1_AFTER */ STRAIGHT_AFTER_ROW(L, give_up, i1_after_blank, i_plus, i_minus, i_star, i_slash, i_mod,       \
                                      give_up, i1_close),                                                       \
    /* I_TERM */ STRAIGHT_TERM_ROW(L, i_first, i_term_blank, i_percent, give_up),                               \
    /* I_JTERM */ STRAIGHT_TERM_ROW(L, ij_first, ij_term_blank, i_percent, give_up),                            \
    /* I_PERCENT */ STRAIGHT_TERM_ROW(L, i_first, give_up, give_up, give_up),                                   \
    /* I_DIGIT */ STRAIGHT_RUN_ROW(L, i_digit_second, i_end),                                                   \
    /* I_DIGITS */ STRAIGHT_RUN_ROW(L, i_digit_more, i_end_long),                                               \
    /* I_JDIGIT */ STRAIGHT_RUN_ROW(L, ij_digit_second, ij_end),                                                \
    /* I_JDIGITS */ STRAIGHT_RUN_ROW(L, ij_digit_more, ij_end_long),                                            \
    /* I_AFTER */ STRAIGHT_AFTER_ROW(L, give_up, i_after_blank, i_plus, i_minus, i_star, i_slash, i_mod, give_up, \
                                     i_close),                                                                  \
    /* CLOSED */ STRAIGHT_AFTER_ROW(L, x_close, x_close, x_close, x_close, x_close, x_close, x_close, x_open,     \
                                    x_close),                                                                   \
    /* FIRST */ STRAIGHT_AFTER_ROW(L, t_stop, t_after_blank, t_plus_first, t_minus_first, t_star, t_slash, t_mod,  \
                                   t_stop, t_stop)

#if !STRAIGHT_COMPUTED_GOTO
#define STRAIGHT_LABEL_ENTRY(name) L_##name
constexpr uint8_t STRAIGHT_TARGETS[STATE_COUNT * K_COUNT] = {STRAIGHT_TABLE(STRAIGHT_LABEL_ENTRY)};
#undef STRAIGHT_LABEL_ENTRY
#endif

[[gnu::always_inline]] inline const unsigned char* bytesAfterBlanks(const char* p) {
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
    while (STRAIGHT_KIND_OF[*q] == K_BLANK) ++q;
    return q;
}

// The shape of an argument made straight, from its start (null: written
// already) to q (after its blanks): a ',' there is taken with the blanks after it.
[[gnu::always_inline]] inline void straightShape(const char* s, const unsigned char* start, const unsigned char* q,
                                                 int count, bool literal, CompiledArgument* shape) {
    uint8_t flags = 0;
    if (*q == ',') {
        flags = COMMA_FOLLOWS;
        q = bytesAfterBlanks(reinterpret_cast<const char*>(q + 1));
    }
    if (start) shape->start = static_cast<ScriptPosition>(reinterpret_cast<const char*>(start) - s);
    shape->end = static_cast<ScriptPosition>(reinterpret_cast<const char*>(q) - s);
    argument_scan::storeShapeRest(shape, flags, literal, count);
}

// "mod" at q ('m' or 'M') before a blank, a digit, '$', '%' or '?'.
[[gnu::always_inline]] inline bool straightMod(const unsigned char* q) {
    return (q[1] | 0x20) == 'o' && (q[2] | 0x20) == 'd' && STRAIGHT_KIND_OF[q[3]] <= K_DOLLAR;
}

// Marks an array reference's ElementAt head while it is read: it will not fuse.
constexpr uint32_t ELEMENT_UNFUSED = 0x80;
static_assert(static_cast<int>(ArgOp::ElementAt) < 0x80, "the mark is outside the op");

// A pending additive operator, as the row of the apply tables it takes
// (none: 0), and the operations those rows are indexed by.
constexpr size_t APPLY_OPS = static_cast<size_t>(ArgOp::Negate) + 1;
constexpr size_t PENDING_ADD = APPLY_OPS, PENDING_SUB = 2 * APPLY_OPS;
static_assert(APPLY_OPS == 36 && static_cast<int>(ArgOp::ElementAt) == 5 && static_cast<int>(ArgOp::Index) == 6,
              "the apply rows list the operations in order");

// The places that apply a pending operator, each with its apply table.
#define STRAIGHT_APPLY_SITES(X) \
    X(ta_plus, 0) X(ta_minus, 1) X(ta_stop, 2) X(ia_plus, 3) X(ia_minus, 4) X(ia_close, 5)
constexpr int APPLY_SITE_COUNT = 6;

// An apply row, by the last operation: c a Const, v a Var, e an ElementAt or
// its last Index, o any other (every operation to Negate, in order).
#define STRAIGHT_O4(o) o, o, o, o
#define STRAIGHT_APPLY_ROW(c, v, e, o)                                                                     \
    c, v, o, o, o, e, e, STRAIGHT_O4(o), STRAIGHT_O4(o), STRAIGHT_O4(o), STRAIGHT_O4(o), STRAIGHT_O4(o),     \
        STRAIGHT_O4(o), STRAIGHT_O4(o), o
#define STRAIGHT_APPLY_ROWS(site)                                                                          \
    STRAIGHT_APPLY_ROW(&&site##_done, &&site##_done, &&site##_done, &&site##_done),                         \
        STRAIGHT_APPLY_ROW(&&site##_const_add, &&site##_var_add, &&site##_elem_add, &&site##_other_add),    \
        STRAIGHT_APPLY_ROW(&&site##_const_sub, &&site##_var_sub, &&site##_elem_sub, &&site##_other_sub)

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The pass itself, from p. AFTER: the argument's first operand is made in
// out[0] and p is at the operator after it; else p is where the argument is
// (its blanks first).
template <bool AFTER>
[[gnu::noinline]] int straightPass(const char* s, const char* p, ArgInstr* const out, int capacity,
                                   CompiledArgument* shape) {
    // After plainNumber the shape's start is written; else the argument starts after its blanks.
    const unsigned char* const start = AFTER ? nullptr : bytesAfterBlanks(p);
    const unsigned char* q = AFTER ? reinterpret_cast<const unsigned char*>(p) : start;
    ArgInstr* w = AFTER ? out + 1 : out;
    ArgInstr* const end = out + capacity;
    uint32_t value;           // the operand being read (set by its first digit)
    // The operand's head: Const or Var, with a multiplicative operator joined
    // (a word: stored as it is). After plainNumber the operator sets it first.
    uint64_t head;
    if (!AFTER) head = 0;
    // An additive operator waiting with its right side on the stack: 0, or
    // the row of its apply table (PENDING_ADD, PENDING_SUB).
    size_t pending = 0;
    size_t outer_pending;     // pending, while an array reference is read (its indexes have their own)
    bool literal = AFTER;     // an operator was taken: a computed value is a literal
    // Set where they begin to count (an array's at its '?' and number): no
    // path reads them before (the compiler cannot tell through the jumps).
    const unsigned char* digits;  // where a run of two digits or more began
    ArgInstr* array;        // the array number's operation
    // The array reference's ElementAt head: the op, the indexes closed (arg),
    // bit 16 + k set where index k < 8 began with '%' (a Var, if it is one
    // row), and the multiplicative operator joined to the reference << 24
    // (0: none); and ELEMENT_UNFUSED in the op's byte once the reference
    // cannot fuse (so a head that fuses is stored as it is).
    uint32_t element_head;
    uint64_t index_bit;     // 1 << 16 + the number of the index read now
    size_t rows;            // 8 * (the indexes + 1): bytes from a fused array's number to its end
    size_t k;  // the kind of the byte at q (a word: it indexes the table as it is)

#if STRAIGHT_COMPUTED_GOTO
#define STRAIGHT_LABEL_ENTRY(name) &&name
    // The jumps and the kinds in one place: one register reaches both.
    // The apply tables of the places that apply a pending operator (one
    // each, in the table that is in a register already): by the pending
    // row and the last operation made, where its apply goes.
#define STRAIGHT_APPLY_TABLE(site, index) {STRAIGHT_APPLY_ROWS(site)},
    static const struct {
        const void* target[STATE_COUNT * K_COUNT];
        uint8_t kind[256];
        const void* apply[APPLY_SITE_COUNT][3 * APPLY_OPS];
    } table = {{STRAIGHT_TABLE(STRAIGHT_LABEL_ENTRY)}, {STRAIGHT_KINDS}, {STRAIGHT_APPLY_SITES(STRAIGHT_APPLY_TABLE)}};
#undef STRAIGHT_APPLY_TABLE
#undef STRAIGHT_LABEL_ENTRY
#define STRAIGHT_GO(state) goto* table.target[(state) * K_COUNT + k]
#else
    static constexpr struct {
        uint8_t kind[256];
    } table = {{STRAIGHT_KINDS}};
    unsigned target;
#define STRAIGHT_GO(state)                               \
    do {                                                 \
        target = STRAIGHT_TARGETS[(state) * K_COUNT + k]; \
        goto dispatch;                                   \
    } while (0)
#endif
// The byte at q again in another state; the next byte in a state.
#define STRAIGHT_AGAIN(state) STRAIGHT_GO(state)
#define STRAIGHT_NEXT(state)      \
    do {                          \
        k = table.kind[*++q];  \
        STRAIGHT_GO(state);       \
    } while (0)
// After an operator of the whole argument: the one space that mostly
// follows it is taken at once (any other blank goes by its state's row).
#define STRAIGHT_NEXT_PAST_SPACE(state) \
    do {                                \
        if (q[1] == ' ') {              \
            q += 2;                     \
            k = table.kind[*q];         \
            STRAIGHT_GO(state);         \
        }                               \
        STRAIGHT_NEXT(state);           \
    } while (0)
#define STRAIGHT_ROOM \
    if (w == end) goto give_up
// The pending operator's apply at one place (site): numberGrammar's
// (joinOperator, else Apply). With computed jumps its cases are spelled out
// here, reached through the place's table by the pending row and the last
// operation (nothing pending goes on at once): two constants fold; a
// constant or a variable just pushed takes the operator; so does the
// ElementAt of the array just made (at array) unless a multiplicative
// operator took it already; else Apply. The tests compare the code made with
// the grammar's. Without computed jumps joinOperator itself decides.
#if STRAIGHT_COMPUTED_GOTO
#define STRAIGHT_APPLY_CASES(site, name, operator_)                                                        \
    site##_const_##name:                                                                                   \
    if (w[-2].op == ArgOp::Const) {                                                                        \
        w[-2].value = applyArgOperator(operator_, w[-2].value, w[-1].value);                               \
        --w;                                                                                               \
    } else {                                                                                               \
        straightStoreOp(w - 1, applyConstOp(operator_), operator_);                                        \
    }                                                                                                      \
    goto site##_done;                                                                                      \
    site##_var_##name:                                                                                     \
    straightStoreOp(w - 1, applyVarOp(operator_), operator_);                                              \
    goto site##_done;                                                                                      \
    site##_elem_##name:                                                                                    \
    if (element_head >> 24) goto site##_other_##name;                                                        \
    straightJoinElement(array, operator_);                                                                 \
    goto site##_done;                                                                                      \
    site##_other_##name:                                                                                   \
    STRAIGHT_ROOM;                                                                                         \
    straightStore(w, static_cast<uint32_t>(applyOp(operator_)) | (operator_) << 8, 0);                     \
    ++w;                                                                                                   \
    goto site##_done;
#define STRAIGHT_APPLY_AT(site, index)                                                                     \
    goto* table.apply[index][pending + static_cast<size_t>(w[-1].op)];                                     \
    STRAIGHT_APPLY_CASES(site, add, '+')                                                                   \
    STRAIGHT_APPLY_CASES(site, sub, '-')                                                                   \
    site##_done:
#else
#define STRAIGHT_APPLY_AT(site, index)                                                 \
    if (pending) {                                                                     \
        const int operator_ = pending == PENDING_ADD ? '+' : '-';                      \
        if (!joinOperator(out, w, operator_)) {                                        \
            STRAIGHT_ROOM;                                                             \
            straightStore(w, static_cast<uint32_t>(applyOp(operator_)) | operator_ << 8, 0); \
            ++w;                                                                       \
        }                                                                              \
    }
#endif
// A digit run's labels (run the kind of term): the value accumulates from
// the first digit; ten digits or more may wrap, so the grammar reads them.
// The run ends at run##_end, which the code after the macro goes on with.
#define STRAIGHT_RUN(run, DIGIT, DIGITS)          \
    run##_first:                                  \
    value = static_cast<uint32_t>(k);             \
    STRAIGHT_NEXT(DIGIT);                         \
    run##_digit_second:                           \
    digits = q - 1;                               \
    value = value * 10 + static_cast<uint32_t>(k); \
    STRAIGHT_NEXT(DIGITS);                        \
    run##_digit_more:                             \
    value = value * 10 + static_cast<uint32_t>(k); \
    STRAIGHT_NEXT(DIGITS);                        \
    run##_end_long:                               \
    if (q - digits > 9) goto give_up;             \
    run##_end:
// The end of a run at a blank, the operand made by END: the blank is taken
// in the state after the operand.
#define STRAIGHT_RUN_END_AT_BLANK(run, END, state) \
    run##_end_long_blank:                          \
    if (q - digits > 9) goto give_up;              \
    run##_end_blank:                               \
    END;                                           \
    STRAIGHT_NEXT(state);
// An operand ends: its operation.
#define STRAIGHT_OPERAND_END \
    STRAIGHT_ROOM;           \
    straightStore(w, head, value); \
    ++w
// The array number ends: its operation, and the reference's indexes begin.
#define STRAIGHT_ARRAY_NUMBER_END                                       \
    STRAIGHT_OPERAND_END;                                               \
    element_head |= static_cast<uint32_t>(head) * ELEMENT_UNFUSED; /* a variable's array number does not fuse */ \
    index_bit = uint64_t{1} << 16
// A number a multiplicative operator joins ends: ApplyConst, or one Const
// with the constant before it (room for the one pushed first all the same).
#define STRAIGHT_JOINED_END                                                                                 \
    STRAIGHT_ROOM;                                                                                          \
    if (w[-1].op == ArgOp::Const)                                                                           \
        w[-1].value = applyArgOperator(static_cast<int>(head >> 8), w[-1].value, static_cast<int32_t>(value)); \
    else {                                                                                                  \
        straightStore(w, head, value);                                                                      \
        ++w;                                                                                                \
    }

// An array reference begins after its '?' (element_head set): its number next.
#define STRAIGHT_ARRAY_BEGINS \
    array = w;                \
    outer_pending = pending;  \
    pending = 0;              \
    head = 0;                 \
    STRAIGHT_NEXT(A_TERM)

    k = table.kind[*q];
    if (AFTER) STRAIGHT_AGAIN(FIRST);
    STRAIGHT_AGAIN(T_TERM);

#if !STRAIGHT_COMPUTED_GOTO
dispatch:
    switch (target) {
#define STRAIGHT_CASE(name) \
    case L_##name: goto name;
        STRAIGHT_LABELS(STRAIGHT_CASE)
#undef STRAIGHT_CASE
    default: goto give_up;
    }
#endif

give_up:
    return 0;

    // ---- terms of the whole argument
t_term_blank:
    STRAIGHT_NEXT(T_TERM);
tj_term_blank:
    STRAIGHT_NEXT(T_JTERM);
t_percent:
    head |= static_cast<uint32_t>(ArgOp::Var);
    STRAIGHT_NEXT(T_PERCENT);
    STRAIGHT_RUN(t, T_DIGIT, T_DIGITS)
    STRAIGHT_OPERAND_END;
    STRAIGHT_AGAIN(T_AFTER);
    STRAIGHT_RUN_END_AT_BLANK(t, STRAIGHT_OPERAND_END, T_AFTER)
    STRAIGHT_RUN(tj, T_JDIGIT, T_JDIGITS)
    STRAIGHT_JOINED_END;
    STRAIGHT_AGAIN(T_AFTER);
    STRAIGHT_RUN_END_AT_BLANK(tj, STRAIGHT_JOINED_END, T_AFTER)
t_after_blank:
    STRAIGHT_NEXT(T_AFTER);
t_plus:
    literal = true;
    STRAIGHT_APPLY_AT(ta_plus, 0)
t_plus_first:
    literal = true;
    pending = PENDING_ADD;
    head = 0;
    STRAIGHT_NEXT_PAST_SPACE(T_TERM);
t_minus:
    literal = true;
    STRAIGHT_APPLY_AT(ta_minus, 1)
t_minus_first:
    literal = true;
    pending = PENDING_SUB;
    head = 0;
    STRAIGHT_NEXT_PAST_SPACE(T_TERM);
t_star:
    literal = true;
    head = joinedWith('*');
    STRAIGHT_NEXT_PAST_SPACE(T_JTERM);
t_slash:
    literal = true;
    head = joinedWith('/');
    STRAIGHT_NEXT_PAST_SPACE(T_JTERM);
t_mod:
    if (!straightMod(q)) goto t_stop;
    literal = true;
    head = joinedWith('m');
    q += 2;
    STRAIGHT_NEXT_PAST_SPACE(T_JTERM);
tj_question:  // the multiplicative operator before it joins the reference
    element_head = static_cast<uint32_t>(ArgOp::ElementAt) | static_cast<uint32_t>(head >> 8) << 24;
    STRAIGHT_ARRAY_BEGINS;
t_question:
    element_head = static_cast<uint32_t>(ArgOp::ElementAt);
    STRAIGHT_ARRAY_BEGINS;
t_stop: {
    STRAIGHT_APPLY_AT(ta_stop, 2)
    // The operations made, from the room left (out is not kept through the pass).
    const int count = capacity + static_cast<int>(w - end);
    straightShape(s, start, q, count, literal, shape);
    return count;
}

    // ---- the array number
a_term_blank:
    STRAIGHT_NEXT(A_TERM);
a_percent:
    head = static_cast<uint32_t>(ArgOp::Var);
    STRAIGHT_NEXT(A_PERCENT);
    STRAIGHT_RUN(a, A_DIGIT, A_DIGITS)
    STRAIGHT_ARRAY_NUMBER_END;
    STRAIGHT_AGAIN(A_AFTER);
a_end_open:
    STRAIGHT_ARRAY_NUMBER_END;
    goto a_open;
    STRAIGHT_RUN_END_AT_BLANK(a, STRAIGHT_ARRAY_NUMBER_END, A_AFTER)
a_after_blank:
    STRAIGHT_NEXT(A_AFTER);
a_open:
    head = 0;
    STRAIGHT_NEXT(I1_TERM);

    // ---- the first term of an index
i1_term_blank:
    STRAIGHT_NEXT(I1_TERM);
i1_percent:
    head = static_cast<uint32_t>(ArgOp::Var);
    element_head |= static_cast<uint32_t>(index_bit) & 0xFF0000u;
    STRAIGHT_NEXT(I1_PERCENT);
    STRAIGHT_RUN(i1, I1_DIGIT, I1_DIGITS)
    STRAIGHT_OPERAND_END;
    STRAIGHT_AGAIN(I1_AFTER);
i1_end_close:
    STRAIGHT_OPERAND_END;
    goto i1_close;
    STRAIGHT_RUN_END_AT_BLANK(i1, STRAIGHT_OPERAND_END, I1_AFTER)
i1_after_blank:
    STRAIGHT_NEXT(I1_AFTER);
i1_close:
    // An index of one operand is one Const or Var row, right after the rows before it.
    index_bit <<= 1;
    element_head += 1u << 8;
    STRAIGHT_NEXT(CLOSED);

    // ---- the later terms of an index
i_term_blank:
    STRAIGHT_NEXT(I_TERM);
ij_term_blank:
    STRAIGHT_NEXT(I_JTERM);
i_percent:
    // A variable in an index of more than one term stays a row of its own: the reference does not fuse.
    element_head |= ELEMENT_UNFUSED;
    head |= static_cast<uint32_t>(ArgOp::Var);
    STRAIGHT_NEXT(I_PERCENT);
    STRAIGHT_RUN(i, I_DIGIT, I_DIGITS)
    STRAIGHT_OPERAND_END;
    STRAIGHT_AGAIN(I_AFTER);
    STRAIGHT_RUN_END_AT_BLANK(i, STRAIGHT_OPERAND_END, I_AFTER)
    STRAIGHT_RUN(ij, I_JDIGIT, I_JDIGITS)
    STRAIGHT_JOINED_END;
    STRAIGHT_AGAIN(I_AFTER);
    STRAIGHT_RUN_END_AT_BLANK(ij, STRAIGHT_JOINED_END, I_AFTER)
i_after_blank:
    STRAIGHT_NEXT(I_AFTER);
i_plus:
    STRAIGHT_APPLY_AT(ia_plus, 3)
    pending = PENDING_ADD;
    head = 0;
    STRAIGHT_NEXT(I_TERM);
i_minus:
    STRAIGHT_APPLY_AT(ia_minus, 4)
    pending = PENDING_SUB;
    head = 0;
    STRAIGHT_NEXT(I_TERM);
i_star:
    head = joinedWith('*');
    STRAIGHT_NEXT(I_JTERM);
i_slash:
    head = joinedWith('/');
    STRAIGHT_NEXT(I_JTERM);
i_mod:
    if (!straightMod(q)) goto give_up;
    head = joinedWith('m');
    q += 2;
    STRAIGHT_NEXT(I_JTERM);
i_close:
    STRAIGHT_APPLY_AT(ia_close, 5)
    pending = 0;
    // A chain of constants folds into one Const, a plain index too; one
    // that begins with a variable does not (a later one unfused it already).
    if (element_head & static_cast<uint32_t>(index_bit) & 0xFF0000u) element_head |= ELEMENT_UNFUSED;
    index_bit <<= 1;
    element_head += 1u << 8;
    STRAIGHT_NEXT(CLOSED);
x_open:
    if (index_bit >= uint64_t{1} << (16 + ELEMENT_AT_INDEXES)) goto x_open_many;
    head = 0;
    STRAIGHT_NEXT(I1_TERM);
x_open_many:
    // A ninth index: the reference does not fuse. More than an array has: the grammar's error.
    if (index_bit == uint64_t{1} << (16 + MAX_ARRAY_DIMENSIONS)) goto give_up;
    element_head |= ELEMENT_UNFUSED;
    head = 0;
    STRAIGHT_NEXT(I1_TERM);
a_close:
x_close:
    // The reference is complete: ElementAt with its Index rows (fuseElement's
    // rule), else Element; a multiplicative operator before it joins it.
    pending = outer_pending;
    if (!(element_head & ELEMENT_UNFUSED)) {  // at most ELEMENT_AT_INDEXES indexes: a ninth one unfused it
        // The Index rows (arg: how far back the ElementAt is; aux 0 already),
        // then the ElementAt: arg the indexes, aux the variables (n <= 8
        // bits) and the operator.
        // Every index fused is one row: the rows end at w.
        rows = static_cast<size_t>(reinterpret_cast<char*>(w) - reinterpret_cast<char*>(array));
        static_assert(ELEMENT_AT_INDEXES == 8, "a label per index");
#if STRAIGHT_COMPUTED_GOTO
        static const void* const row_targets[ELEMENT_AT_INDEXES + 2] = {
            nullptr, &&rows_0, &&rows_1, &&rows_2, &&rows_3, &&rows_4, &&rows_5, &&rows_6, &&rows_7, &&rows_8};
        static_assert(sizeof row_targets[0] == sizeof(ArgInstr), "a jump per row");
        goto* *reinterpret_cast<const void* const*>(reinterpret_cast<const char*>(row_targets) + rows);
#else
        switch (rows / sizeof(ArgInstr) - 1) {
        case 8: goto rows_8;
        case 7: goto rows_7;
        case 6: goto rows_6;
        case 5: goto rows_5;
        case 4: goto rows_4;
        case 3: goto rows_3;
        case 2: goto rows_2;
        case 1: goto rows_1;
        default: goto rows_0;
        }
#endif
#define STRAIGHT_INDEX_ROW(k) \
    rows_##k:                 \
    straightStoreHead(array + (k), static_cast<uint32_t>(ArgOp::Index) | (k) << 8);
        STRAIGHT_INDEX_ROW(8) STRAIGHT_INDEX_ROW(7) STRAIGHT_INDEX_ROW(6) STRAIGHT_INDEX_ROW(5)
        STRAIGHT_INDEX_ROW(4) STRAIGHT_INDEX_ROW(3) STRAIGHT_INDEX_ROW(2) STRAIGHT_INDEX_ROW(1)
#undef STRAIGHT_INDEX_ROW
    rows_0:
        straightStoreHead(array, element_head);
        STRAIGHT_AGAIN(T_AFTER);
    }
    STRAIGHT_ROOM;
    straightStore(w, static_cast<uint32_t>(ArgOp::Element) | (element_head & 0xFF00u), 0);
    ++w;
    if (element_head >> 24) {
        STRAIGHT_ROOM;
        straightStore(w, static_cast<uint32_t>(applyOp(static_cast<int>(element_head >> 24))) | (element_head >> 16 & 0xFF00u), 0);
        ++w;
    }
    STRAIGHT_AGAIN(T_AFTER);

#undef STRAIGHT_GO
#undef STRAIGHT_AGAIN
#undef STRAIGHT_NEXT
#undef STRAIGHT_NEXT_PAST_SPACE
#undef STRAIGHT_ROOM
#undef STRAIGHT_APPLY_CASES
#undef STRAIGHT_APPLY_AT
#undef STRAIGHT_OPERAND_END
#undef STRAIGHT_JOINED_END
#undef STRAIGHT_RUN
#undef STRAIGHT_RUN_END_AT_BLANK
#undef STRAIGHT_ARRAY_NUMBER_END
#undef STRAIGHT_ARRAY_BEGINS
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

int ArgumentCompiler::straightNumber(const char* s, ScriptPosition pos, ArgInstr* out, int capacity,
                                     CompiledArgument* shape) {
    return straightPass<false>(s, s + pos, out, capacity, shape);
}

int ArgumentCompiler::straightNumberAfter(const char* s, const char* at_operator, ArgInstr* out, int capacity,
                                          CompiledArgument* shape) {
    return straightPass<true>(s, at_operator, out, capacity, shape);
}
