#include "script/argument_compiler.h"

#include <cstring>

#include "script/char_class.h"

using namespace script_chars;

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

// The operator on the top two values. Two constants are folded into one; a
// constant or variable just pushed is joined with the operator (what it
// writes to the target is the same, and nothing between them writes it).
void ArgumentCompiler::apply(int op) {
    --numbers;
    ArgInstr& last = buf[n - 1];
    if (last.op == ArgOp::Const) {
        if (n >= 2 && buf[n - 2].op == ArgOp::Const) {
            ArgInstr& before = buf[n - 2];
            before.value = applyArgOperator(op, before.value, last.value);
            --n;
            return;
        }
        last.op = ArgOp::ApplyConst;
        last.arg = static_cast<uint8_t>(op);
        return;
    }
    if (last.op == ArgOp::Var) {
        last.op = ArgOp::ApplyVar;
        last.arg = static_cast<uint8_t>(op);
        return;
    }
    emit(ArgOp::Apply, 0, op);
}

namespace {

// A run of decimal digits at p, 32-bit wrap-around; p is left after it.
inline int32_t readDigits(const char* s, ScriptPosition* p, bool* overflow) {
    uint64_t number = 0;
    ScriptPosition q = *p;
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

// The operator at p (a non-blank): its code and, in *after, the position
// after it; 0 when there is none.
inline int operatorAt(const char* s, ScriptPosition p, ScriptPosition* after) {
    const char c = s[p];
    if (c == '+' || c == '-' || c == '*' || c == '/') {
        *after = p + 1;
        return c;
    }
    if (lowerAscii(c) == 'm' && lowerAscii(s[p + 1]) == 'o' && lowerAscii(s[p + 2]) == 'd' &&
        (isBlank(s[p + 3]) || isDigit(s[p + 3]) || s[p + 3] == '$' || s[p + 3] == '%' || s[p + 3] == '?')) {
        *after = p + 3;
        return 'm';
    }
    return 0;
}

}  // namespace

// The number grammar keeps one rule: each part starts at a non-blank and
// returns after the blanks that follow what it read (an array reference
// alone stops right after its last ']').

// operand -> '%' operand | '?' array | digits | number alias | nothing
ScriptPosition ArgumentCompiler::numberOperand(ScriptPosition p, bool* nothing) {
    const char c = s[p];
    if (c == '%') {
        if (isDigit(s[p + 1])) {  // the usual %12
            ++p;
            const int32_t number = readDigits(s, &p, &overflow);
            push(ArgOp::Var, number);
            return skipBlanks(s, p);
        }
        if (!enter()) return p;
        bool inner_nothing = false;
        p = numberOperand(skipBlanks(s, p + 1), &inner_nothing);
        emit(ArgOp::LoadVar);
        literal = false;
        leave();
        return p;
    }
    if (c == '?') {
        if (!enter()) return p;
        p = arrayReference(p);
        if (failed) return p;
        numbers -= array_count;
        emit(ArgOp::Element, 0, array_count);
        literal = false;
        leave();
        return skipBlanks(s, p);
    }
    if (isDigit(c)) {
        push(ArgOp::Const, readDigits(s, &p, &overflow));
        return skipBlanks(s, p);
    }
    if (isLetter(c) || c == '_') {
        const ScriptPosition start = p;
        while (isNameChar(s[p])) ++p;
        const size_t length = static_cast<size_t>(p - start);
        for (const NumberAlias& alias : names.numberAliases()) {
            if (alias.name.size() != length) continue;
            size_t k = 0;
            while (k < length && lowerAscii(s[start + static_cast<ScriptPosition>(k)]) == alias.name[k]) ++k;
            if (k == length) {
                push(ArgOp::Const, alias.value);
                return skipBlanks(s, p);
            }
        }
        // Not a number: nothing read, the name is left where it was.
        push(ArgOp::Nothing);
        *nothing = true;
        return start;
    }
    push(ArgOp::Nothing);
    *nothing = true;
    return p;
}

// array -> '?' operand {'[' number ']'}: pushes the array number and the
// indexes; ends right after the last ']' (no blanks between the groups).
ScriptPosition ArgumentCompiler::arrayReference(ScriptPosition p) {
    bool nothing = false;
    p = numberOperand(skipBlanks(s, p + 1), &nothing);
    if (failed) return p;
    int count = 0;
    while (s[p] == '[') {
        p = expr(skipBlanks(s, p + 1));
        if (failed) return p;
        if (s[p] != ']') {
            fail(FAIL_BRACKET);
            return p;
        }
        ++p;
        if (count == MAX_ARRAY_DIMENSIONS) {
            fail(FAIL_DIMENSIONS);
            return p;
        }
        ++count;
    }
    array_count = count;
    return p;
}

// term -> '(' number ')' | operand
ScriptPosition ArgumentCompiler::term(ScriptPosition p, bool* nothing) {
    if (s[p] != '(') return numberOperand(p, nothing);
    if (!enter()) return p;
    p = expr(skipBlanks(s, p + 1));
    leave();
    if (failed) return p;
    if (s[p] != ')') {
        fail(FAIL_PARENTHESIS);
        return p;
    }
    literal = true;
    return skipBlanks(s, p + 1);
}

// number -> ['-'] term {op term}: '*', '/' and "mod" bind closer than '+' and
// '-', each level left to right. An additive operator waits (pending) with its
// right side on the stack until the next additive one or the end.
ScriptPosition ArgumentCompiler::expr(ScriptPosition p) {
    const bool negate = s[p] == '-';
    if (negate) p = skipBlanks(s, p + 1);
    bool nothing = false;
    p = term(p, &nothing);
    if (failed) return p;
    if (negate) {
        ArgInstr& last = buf[n - 1];
        if (last.op == ArgOp::Const) last.value = static_cast<int32_t>(0u - static_cast<uint32_t>(last.value));
        else emit(ArgOp::Negate);
    }
    int pending = 0;
    bool any = false;
    for (;;) {
        ScriptPosition after;
        const int op = operatorAt(s, p, &after);
        if (op == 0) break;
        const uint32_t mark = n;
        const bool literal_before = literal;
        const int numbers_before = numbers;
        bool term_nothing = false;
        const ScriptPosition end = term(skipBlanks(s, after), &term_nothing);
        if (failed) return end;
        if (term_nothing) {  // the operator is taken back: the expression ends before it
            n = mark;
            literal = literal_before;
            numbers = numbers_before;
            break;
        }
        any = true;
        p = end;
        if (isMultiplicative(op)) {
            apply(op);
        } else {
            if (pending) {
                emit(ArgOp::ApplyBelow, 0, pending);
                --numbers;
            }
            pending = op;
        }
    }
    if (pending) apply(pending);
    if (any) literal = true;  // a computed value is a literal
    return p;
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
        bool nothing = false;
        p = numberOperand(skipBlanks(s, p + 1), &nothing);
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

// Digits at p that fit in 31 bits without any doubt (at most 9): their value.
inline bool plainDigits(const char* s, ScriptPosition* p, int32_t* value) {
    ScriptPosition q = *p;
    if (!isDigit(s[q])) return false;
    int32_t v = 0;
    for (int k = 0; isDigit(s[q]); ++k) {
        if (k == 9) return false;
        v = v * 10 + (s[q++] - '0');
    }
    *p = q;
    *value = v;
    return true;
}

inline ScriptPosition plainEnd(const char* s, ScriptPosition p, CompiledArgument* shape) {
    p = skipBlanks(s, p);
    if (s[p] == ',') {
        shape->flags = COMMA_FOLLOWS;
        p = skipBlanks(s, p + 1);
    }
    return p;
}

}  // namespace

bool ArgumentCompiler::plainNumber(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape) {
    ScriptPosition p = skipBlanks(s, pos);
    const ScriptPosition start = p;
    const bool variable = s[p] == '%';
    int32_t value;
    if (variable) ++p;
    if (!plainDigits(s, &p, &value)) return false;
    const ScriptPosition after = skipBlanks(s, p);
    ScriptPosition mod_end;
    // An operator goes on as an expression, through the grammar.
    if (operatorAt(s, after, &mod_end) != 0) return false;
    *op = ArgInstr{variable ? ArgOp::Var : ArgOp::Const, 0, 0, value};
    *shape = CompiledArgument();
    shape->start = start;
    shape->end = plainEnd(s, after, shape);
    shape->numbers = 1;
    return true;
}

bool ArgumentCompiler::plainTarget(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape) {
    ScriptPosition p = skipBlanks(s, pos);
    const ScriptPosition start = p;
    int reference = 0;
    if ((s[p] == 'i' || s[p] == 's') && (s[p + 1] == '%' || s[p + 1] == '$')) {
        reference = VAR_REFERENCE;
        ++p;
    }
    if (s[p] != '%' && s[p] != '$') return false;
    const int kind = (s[p] == '%' ? VAR_NUMBER : VAR_STRING) | reference;
    ++p;
    int32_t value;
    if (!plainDigits(s, &p, &value)) return false;
    *op = ArgInstr{ArgOp::TargetConst, 0, static_cast<uint16_t>(kind), value};
    *shape = CompiledArgument();
    shape->start = start;
    shape->end = plainEnd(s, p, shape);
    return true;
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
    if (enter()) p = expr(p);
    shape.end = finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::expression(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    if (enter()) p = expr(p);
    shape.end = p;
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::operand(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    bool nothing = false;
    shape.end = numberOperand(shape.start, &nothing);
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
            bool nothing = false;
            p = numberOperand(skipBlanks(s, p), &nothing);
            if (!failed) {
                --numbers;
                emit(ArgOp::Target, 0, 0, kind);
            }
        }
    } else if (c == '?') {
        p = arrayReference(p);
        if (!failed) {
            numbers -= array_count + 1;
            emit(ArgOp::ArrayTarget, 0, array_count, reference);
        }
    }
    literal = false;
    shape.end = failed ? p : finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}

CompiledArgument ArgumentCompiler::array(ScriptPosition pos) {
    CompiledArgument shape = begin(s, pos);
    ScriptPosition p = shape.start;
    if (s[p] == '?') {
        p = arrayReference(p);
        if (!failed) {
            numbers -= array_count + 1;
            emit(ArgOp::ArrayTarget, 0, array_count, 0);
        }
    }
    literal = false;
    shape.end = failed ? p : finish(p, &shape);
    ARG_SHAPE_END(shape);
    return shape;
}
