// The variable store, the argument readers and the expression grammar.
#include <climits>
#include <cstdio>
#include <cstring>

#include "script/char_class.h"
#include "script/script_messages.h"
#include "script/script_source.h"

using namespace script_chars;
namespace m = script_messages;

namespace {

// Deeper nesting than any script writes; it keeps a hostile line from
// exhausting the stack.
constexpr int MAX_PARSE_DEPTH = 256;
// A declaration larger than this cannot be a real game's (64 MB of elements).
constexpr int64_t MAX_ARRAY_ELEMENTS = int64_t(1) << 24;
constexpr int MAX_STR_ALIAS_NAME = 510;
// The longest text readStr may join: one byte short of the token buffer's room.
constexpr int MAX_JOINED_STR = TOKEN_BUFFER_SIZE - 2;

enum Operator { NO_OPERATOR = 0, ADD = '+', SUBTRACT = '-', MULTIPLY = '*', DIVIDE = '/', MODULO = 'm' };

bool isMultiplicative(int op) { return op == MULTIPLY || op == DIVIDE || op == MODULO; }

// 32-bit two's complement with wrap-around; x / 0 and x mod 0 are 0.
int32_t applyOperator(int op, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case ADD: return static_cast<int32_t>(ua + ub);
    case SUBTRACT: return static_cast<int32_t>(ua - ub);
    case MULTIPLY: return static_cast<int32_t>(ua * ub);
    case DIVIDE:
        if (b == 0) return 0;
        if (a == INT32_MIN && b == -1) return INT32_MIN;
        return a / b;
    case MODULO:
        if (b == 0 || b == -1) return 0;
        return a % b;
    default: return a;
    }
}

}  // namespace

struct ScriptSource::DepthGuard {
    ScriptSource* source;
    explicit DepthGuard(ScriptSource* s) : source(s) {
        if (++source->parse_depth > MAX_PARSE_DEPTH) source->scriptError(m::NESTING_TOO_DEEP);
    }
    ~DepthGuard() { --source->parse_depth; }
};

// ---- Slots -------------------------------------------------------------------

VariableSlot& ScriptSource::extendedSlot(int32_t n) {
    for (auto& entry : extended_slots)
        if (entry.first == n) return entry.second;
    extended_slots.emplace_back(n, VariableSlot());
    return extended_slots.back().second;
}

void ScriptSource::storeNumber(int32_t n, int32_t value) {
    VariableSlot& slot = variableAt(n);
    if (slot.limited) {
        if (value < slot.lower) value = slot.lower;
        else if (value > slot.upper) value = slot.upper;
    }
    slot.number = value;
}

void ScriptSource::setInt(const VariableRef& target, int32_t value, int offset) {
    if (target.kind & VAR_NUMBER)
        storeNumber(static_cast<int32_t>(static_cast<uint32_t>(target.number) + static_cast<uint32_t>(offset)), value);
    else if (target.kind & VAR_ARRAY_ELEM)
        *arrayElement(target, offset) = value;
    else
        scriptError(m::SET_INT_NO_VARIABLES);
}

int32_t ScriptSource::targetValue(const VariableRef& target) {
    if (target.kind & VAR_NUMBER) return variableAt(target.number).number;
    if (target.kind & VAR_ARRAY_ELEM) return *arrayElement(target, 0);
    return 0;
}

void ScriptSource::setIntLimit(int32_t n, int32_t lower, int32_t upper) {
    VariableSlot& slot = variableAt(n);
    slot.limited = true;
    slot.lower = lower;
    slot.upper = upper;
}

void ScriptSource::addNumberAlias(const char* name, int32_t value) {
    number_aliases.push_back({name, value});
    known_numbers.clear();  // a name read as nothing may be a number now
}

void ScriptSource::forgetReadingsAt(ScriptPosition pos) {
    if (known_numbers.slot(pos).at == pos) known_numbers.slot(pos).at = NO_POSITION;
    if (known_numbers.slot(pos).seen_at == pos) known_numbers.slot(pos).seen_at = NO_POSITION;
    if (known_variable_refs.slot(pos).at == pos) known_variable_refs.slot(pos).at = NO_POSITION;
    if (known_texts.slot(pos).at == pos) known_texts.slot(pos).at = NO_POSITION;
}

void ScriptSource::clearReaderCaches() {
    known_numbers.clear();
    known_variable_refs.clear();
    known_names.clear();
    token_name = nullptr;
    known_texts.clear();
    known_lines.clear();
}
void ScriptSource::addTextAlias(const char* name, const char* text) {
    text_aliases.push_back({name, text});
    known_texts.clear();  // a name that was an error may be a text now
}

void ScriptSource::resetAll() {
    for (VariableSlot& slot : fixed_slots) slot = VariableSlot();
    extended_slots.clear();
    array_decls.clear();
    number_aliases.clear();
    text_aliases.clear();
    known_numbers.clear();
    known_texts.clear();
    clickstr_chars.clear();
    read_history_on = false;
}

void ScriptSource::resetGameVariables() {
    for (int32_t n = 0; n < FIXED_SLOTS && n < global_border; ++n) {
        fixed_slots[static_cast<size_t>(n)].number = 0;
        fixed_slots[static_cast<size_t>(n)].clearText();
    }
    for (auto& entry : extended_slots) {
        if (entry.first < global_border) {
            entry.second.number = 0;
            entry.second.clearText();
        }
    }
}

namespace {

// A run of decimal digits at p, 32-bit wrap-around; p is left after it.
inline int32_t readDigits(const char* s, ScriptPosition* p) {
    uint32_t number = 0;
    ScriptPosition q = *p;
    while (isDigit(s[q])) number = number * 10 + static_cast<uint32_t>(s[q++] - '0');
    *p = q;
    return static_cast<int32_t>(number);
}

// An index that is only "%n" or digits, then blanks and ']', at p: the position
// after the ']', or 0 for any other index.
inline ScriptPosition plainIndexEnd(const char* s, ScriptPosition p) {
    if (s[p] == '%') ++p;
    if (!isDigit(s[p])) return 0;
    while (isDigit(s[p])) ++p;
    while (isBlank(s[p])) ++p;
    return s[p] == ']' ? p + 1 : 0;
}

}  // namespace

// ---- Arrays --------------------------------------------------------------------

void ScriptSource::declareArray(int32_t number, const int32_t* declared_sizes, int dimension_count) {
    ArrayDecl decl;
    decl.number = number;
    decl.dimension_count = dimension_count;
    int64_t total = 1;
    for (int i = 0; i < dimension_count; ++i) {
        if (declared_sizes[i] < -1 || declared_sizes[i] >= MAX_ARRAY_ELEMENTS) scriptError(m::ARRAY_SIZE_INVALID);
        decl.sizes[i] = declared_sizes[i] + 1;
        total *= decl.sizes[i];
        if (total > MAX_ARRAY_ELEMENTS) scriptError(m::ARRAY_SIZE_INVALID);
    }
    decl.elements.assign(static_cast<size_t>(total), 0);
    array_decls.push_back(std::move(decl));
}

int32_t* ScriptSource::arrayElement(const VariableRef& ref, int offset) {
    ArrayDecl* decl = nullptr;
    for (ArrayDecl& d : array_decls)
        if (d.number == ref.number) { decl = &d; break; }
    if (!decl) scriptError(m::ARRAY_NOT_DECLARED);
    int64_t position = 0;
    for (int i = 0; i < decl->dimension_count; ++i) {
        const int32_t index = i < ref.index_count ? ref.indexes[i] : 0;  // not given: 0
        // A negative index is refused like one past the end.
        if (index < 0 || index >= decl->sizes[i]) scriptError(m::ARRAY_INDEX_OUT_OF_RANGE);
        position = position * decl->sizes[i] + index;
    }
    if (offset != 0) {
        const int last = decl->dimension_count - 1;
        const int64_t moved = (last >= 0 && last < ref.index_count ? int64_t(ref.indexes[last]) : 0) + offset;
        const int64_t last_size = last >= 0 ? decl->sizes[last] : 1;
        if (moved < 0 || moved >= last_size) scriptError(m::ARRAY_OFFSET_OUT_OF_RANGE);
        position += offset;
    }
    return &decl->elements[static_cast<size_t>(position)];
}

// "?n[e1][e2]...": the array number and its indexes (missing ones 0), into ref.
void ScriptSource::parseArrayReference(VariableRef* ref) {
    read_position = arrayReferenceAt(read_position, ref);
}

// "?n[e1][e2]..." at p into ref; returns the position after it.
ScriptPosition ScriptSource::arrayReferenceAt(ScriptPosition p, VariableRef* ref) {
    const char* s = script_text.data();
    ++p;  // '?'
    while (isBlank(s[p])) ++p;
    // Built apart from ref: the index expressions overwrite current_target, which ref may be.
    int32_t indexes[MAX_ARRAY_DIMENSIONS] = {};
    int count = 0;
    const Parsed number = operandAt(p);
    p = number.end;
    while (isBlank(s[p])) ++p;
    while (s[p] == '[') {
        int32_t value;
        const ScriptPosition plain_end = plainIndexEnd(s, p + 1);
        if (plain_end != 0) {  // "[12]" or "[%3]": read as the grammar would, without going round it
            ScriptPosition q = p + 1;
            const bool variable = s[q] == '%';
            if (variable) ++q;
            const int32_t n = readDigits(s, &q);
            if (variable) {
                current_target.kind = VAR_NUMBER;
                current_target.number = n;
                current_target.index_count = 0;
                value = variableAt(n).number;
                recordStep(NumberOp::Variable, n);
            } else {
                current_target.kind = VAR_NUMBER | VAR_LITERAL;
                value = n;
                recordStep(NumberOp::Literal, n);
            }
            p = plain_end;
        } else {
            const Parsed index = expressionAt(p + 1);
            p = index.end;
            while (isBlank(s[p])) ++p;
            if (s[p] != ']') scriptError(m::ARRAY_BRACKET_MISSING);
            ++p;
            value = index.value;
        }
        if (count == MAX_ARRAY_DIMENSIONS) scriptError(m::ARRAY_TOO_MANY_DIMENSIONS);
        indexes[count++] = value;
    }
    ref->kind = VAR_ARRAY_ELEM;
    ref->number = number.value;
    ref->index_count = count;
    std::memcpy(ref->indexes, indexes, sizeof indexes);
    return p;
}

int32_t ScriptSource::parseArray(VariableRef* ref) {
    parseArrayReference(ref);
    recordStep(NumberOp::Array, 0, ref->index_count);
    return *arrayElement(*ref, 0);
}

void ScriptSource::readArrayDeclaration() {
    beginArgument();
    if (script_text[read_position] == '?') {
        VariableRef ref;
        parseArrayReference(&ref);
        declareArray(ref.number, ref.indexes, ref.index_count);
    }
    finishArgument();
}

// ---- Numbers ---------------------------------------------------------------------

void ScriptSource::beginArgument() {
    token_flags = 0;
    current_target.kind = VAR_NONE;
    skipBlanks(&read_position);
    token_start = read_position;
}

int32_t ScriptSource::parseOperand() {
    const char* s = script_text.data();
    ScriptPosition p = read_position;
    while (isBlank(s[p])) ++p;
    const char c = s[p];
    if (c == '%') {  // the value of the variable whose number the operand after it gives
        int32_t n;
        if (isDigit(s[p + 1])) {  // the usual %12: no need to go round the grammar
            ++p;
            n = readDigits(s, &p);
            while (isBlank(s[p])) ++p;
            read_position = p;
            recordStep(NumberOp::Variable, n);
        } else {
            DepthGuard guard(this);
            read_position = p + 1;
            n = parseOperand();
            recordStep(NumberOp::LoadVariable);
        }
        current_target.kind = VAR_NUMBER;
        current_target.number = n;
        current_target.index_count = 0;
        return variableAt(n).number;
    }
    if (c == '?') {
        DepthGuard guard(this);
        read_position = p;
        return parseArray(&current_target);
    }

    const ScriptPosition start = p;
    int32_t value = 0;
    if (isDigit(c)) {
        value = readDigits(s, &p);
    } else if (isLetter(c) || c == '_') {
        while (isNameChar(s[p])) ++p;
        const size_t length = static_cast<size_t>(p - start);
        const NumberAlias* found = nullptr;
        for (const NumberAlias& alias : number_aliases) {
            if (alias.name.size() != length) continue;
            size_t k = 0;
            while (k < length && lowerAscii(s[start + static_cast<ScriptPosition>(k)]) == alias.name[k]) ++k;
            if (k == length) { found = &alias; break; }
        }
        if (!found) {  // not a number: the caller sees nothing read
            current_target.kind = VAR_NONE;
            read_position = start;
            recordStep(NumberOp::Nothing);
            return 0;
        }
        value = found->value;
    } else {
        current_target.kind = VAR_NONE;
        read_position = p;
        recordStep(NumberOp::Nothing);
        return 0;
    }
    recordStep(NumberOp::Literal, value);
    current_target.kind = VAR_NUMBER | VAR_LITERAL;
    while (isBlank(s[p])) ++p;
    read_position = p;
    return value;
}

// The expression grammar works on a position of its own (p) and hands it to
// read_position only around the general operand reader: most expressions are
// variables, numbers and operators, and they stay on the short paths here.

// A numeric operand at p, which is not a blank.
inline ScriptSource::Parsed ScriptSource::operandAt(ScriptPosition p) {
    const char* s = script_text.data();
    const char c = s[p];
    if (c == '%' && isDigit(s[p + 1])) {
        ++p;
        const int32_t n = readDigits(s, &p);
        while (isBlank(s[p])) ++p;
        current_target.kind = VAR_NUMBER;
        current_target.number = n;
        current_target.index_count = 0;
        recordStep(NumberOp::Variable, n);
        return {variableAt(n).number, p};
    }
    if (isDigit(c)) {
        const int32_t value = readDigits(s, &p);
        while (isBlank(s[p])) ++p;
        current_target.kind = VAR_NUMBER | VAR_LITERAL;
        recordStep(NumberOp::Literal, value);
        return {value, p};
    }
    if (c == '?') {
        DepthGuard guard(this);
        p = arrayReferenceAt(p, &current_target);
        recordStep(NumberOp::Array, 0, current_target.index_count);
        return {*arrayElement(current_target, 0), p};
    }
    read_position = p;
    const int32_t value = parseOperand();
    return {value, read_position};
}

// '(' expression ')' or a numeric operand, at p.
inline ScriptSource::Parsed ScriptSource::termAt(ScriptPosition p) {
    const char* s = script_text.data();
    while (isBlank(s[p])) ++p;
    if (s[p] != '(') return operandAt(p);
    Parsed inner;
    {
        DepthGuard guard(this);
        inner = expressionAt(p + 1);
    }
    p = inner.end;
    while (isBlank(s[p])) ++p;
    if (s[p] != ')') scriptError(m::CLOSING_PARENTHESIS_MISSING);
    current_target.kind = VAR_NUMBER | VAR_LITERAL;
    recordLiteralMark();
    return {inner.value, p + 1};
}

// The operator at p (after blanks): its code and the position after it, or
// NO_OPERATOR.
inline int ScriptSource::operatorAt(ScriptPosition* p) const {
    const char* s = script_text.data();
    ScriptPosition q = *p;
    while (isBlank(s[q])) ++q;
    const char c = s[q];
    if (c == '+' || c == '-' || c == '*' || c == '/') {
        *p = q + 1;
        return c;
    }
    if (lowerAscii(c) == 'm' && lowerAscii(s[q + 1]) == 'o' && lowerAscii(s[q + 2]) == 'd' &&
        (isBlank(s[q + 3]) || isDigit(s[q + 3]) || s[q + 3] == '$' || s[q + 3] == '%' || s[q + 3] == '?')) {
        *p = q + 3;
        return MODULO;
    }
    return NO_OPERATOR;
}

// An operator and the term after it. When the term reads nothing, the operator
// is taken back: the expression ends before it (op = NO_OPERATOR).
inline ScriptSource::Parsed ScriptSource::operatorAndTermAt(ScriptPosition p, int* op) {
    ScriptPosition q = p;
    *op = operatorAt(&q);
    if (*op == NO_OPERATOR) return {0, p};
    const int kind_before = current_target.kind;
    const int steps_before = recorded_steps;
    const bool literal_before = recorded_literal;
    const Parsed term = termAt(q);
    if (current_target.kind == VAR_NONE) {
        current_target.kind = kind_before;
        recorded_steps = steps_before;  // a term that read nothing only set the kind
        recorded_literal = literal_before;
        *op = NO_OPERATOR;
        return {0, p};
    }
    return term;
}

ScriptSource::Parsed ScriptSource::expressionAt(ScriptPosition p) {
    const char* s = script_text.data();
    while (isBlank(s[p])) ++p;
    bool negate = false;
    if (s[p] == '-') {
        negate = true;
        ++p;
    }
    Parsed first = termAt(p);
    if (negate) recordStep(NumberOp::Negate);
    return expressionAfter(negate ? static_cast<int32_t>(0u - static_cast<uint32_t>(first.value)) : first.value,
                           first.end);
}

ScriptSource::Parsed ScriptSource::expressionAfter(int32_t a, ScriptPosition first_end) {
    int op_p, op_q;
    Parsed b = operatorAndTermAt(first_end, &op_p);
    if (op_p == NO_OPERATOR) return {a, first_end};
    // Two levels: a (p) b is held back while p is additive and q multiplicative.
    for (;;) {
        const Parsed c = operatorAndTermAt(b.end, &op_q);
        if (op_q == NO_OPERATOR) break;
        if (isMultiplicative(op_p) || !isMultiplicative(op_q)) {
            a = applyOperator(op_p, a, b.value);
            recordStep(NumberOp::ApplyBelow, 0, op_p);  // c is already read
            op_p = op_q;
            b = c;
        } else {
            b = {applyOperator(op_q, b.value, c.value), c.end};
            recordApply(op_q);
        }
    }
    current_target.kind = VAR_NUMBER | VAR_LITERAL;
    recordApply(op_p);
    recordLiteralMark();
    return {applyOperator(op_p, a, b.value), b.end};
}

int32_t ScriptSource::parseExpression() {
    DepthGuard guard(this);
    const Parsed result = expressionAt(read_position);
    read_position = result.end;
    return result.value;
}

// True at a byte that could go on an expression after an operand: an operator,
// or an 'm' that may begin "mod".
inline bool mayContinueExpression(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || lowerAscii(c) == 'm';
}

// Most arguments are one "%n" or one number: such a first operand is read here
// as operandAt reads it (value, current_target, end after the blanks). False,
// with nothing changed, for any other first operand.
inline bool ScriptSource::plainOperandAt(ScriptPosition* p, int32_t* value) {
    const char* s = script_text.data();
    ScriptPosition q = *p;
    const bool variable = s[q] == '%';
    if (variable) ++q;
    if (!isDigit(s[q])) return false;
    const int32_t n = readDigits(s, &q);
    while (isBlank(s[q])) ++q;
    if (variable) {
        current_target.kind = VAR_NUMBER;
        current_target.number = n;
        current_target.index_count = 0;
        *value = variableAt(n).number;
        recordStep(NumberOp::Variable, n);
    } else {
        current_target.kind = VAR_NUMBER | VAR_LITERAL;
        *value = n;
        recordStep(NumberOp::Literal, n);
    }
    *p = q;
    return true;
}

int32_t ScriptSource::runNumberSteps(const NumberStep* steps, int count) {
    int32_t stack[MAX_NUMBER_STEPS];
    int top = -1;
    for (int i = 0; i < count; ++i) {
        const NumberStep& step = steps[i];
        switch (step.op) {
        case NumberOp::Literal:
            current_target.kind = VAR_NUMBER | VAR_LITERAL;
            stack[++top] = step.value;
            break;
        case NumberOp::Variable:
            current_target.kind = VAR_NUMBER;
            current_target.number = step.value;
            current_target.index_count = 0;
            stack[++top] = variableAt(step.value).number;
            break;
        case NumberOp::LoadVariable:
            current_target.kind = VAR_NUMBER;
            current_target.number = stack[top];
            current_target.index_count = 0;
            stack[top] = variableAt(stack[top]).number;
            break;
        case NumberOp::Nothing:
            current_target.kind = VAR_NONE;
            stack[++top] = 0;
            break;
        case NumberOp::Array: {
            const int count_of_indexes = step.arg;
            top -= count_of_indexes;
            current_target.kind = VAR_ARRAY_ELEM;
            current_target.number = stack[top];
            current_target.index_count = count_of_indexes;
            std::memset(current_target.indexes, 0, sizeof current_target.indexes);
            for (int k = 0; k < count_of_indexes; ++k) current_target.indexes[k] = stack[top + 1 + k];
            stack[top] = *arrayElement(current_target, 0);
            break;
        }
        case NumberOp::Apply:
            stack[top - 1] = applyOperator(step.arg, stack[top - 1], stack[top]);
            --top;
            break;
        case NumberOp::ApplyBelow:
            stack[top - 2] = applyOperator(step.arg, stack[top - 2], stack[top - 1]);
            stack[top - 1] = stack[top];
            --top;
            break;
        case NumberOp::Negate:
            stack[top] = static_cast<int32_t>(0u - static_cast<uint32_t>(stack[top]));
            break;
        case NumberOp::ApplyLiteral:
            current_target.kind = VAR_NUMBER | VAR_LITERAL;
            stack[top] = applyOperator(step.arg, stack[top], step.value);
            break;
        case NumberOp::ApplyVariable:
            current_target.kind = VAR_NUMBER;
            current_target.number = step.value;
            current_target.index_count = 0;
            stack[top] = applyOperator(step.arg, stack[top], variableAt(step.value).number);
            break;
        }
    }
    return stack[0];
}

int32_t ScriptSource::readNumber() {
    const ScriptPosition at = read_position;
    const KnownNumber& known = known_numbers.slot(at);
    if (known.at != at) return readNumberFirstTime();
    token_flags = known.flags;
    token_start = known.start;
    token_name = nullptr;
    token_length = 0;
    token_buffer[0] = '\0';
    read_position = known.end;
    const NumberStep& first = known.steps[0];
    if (known.step_count == 1) {  // the usual %n or number
        if (first.op == NumberOp::Variable) {
            current_target.kind = VAR_NUMBER;
            current_target.number = first.value;
            current_target.index_count = 0;
            return variableAt(first.value).number;
        }
        if (first.op == NumberOp::Literal) {
            current_target.kind = VAR_NUMBER | VAR_LITERAL;
            return first.value;
        }
    }
    current_target.kind = VAR_NONE;
    const int32_t value = runNumberSteps(known.steps, known.step_count);
    if (known.ends_literal) current_target.kind = VAR_NUMBER | VAR_LITERAL;
    return value;
}

int32_t ScriptSource::readNumberFirstTime() {
    const ScriptPosition at = read_position;
    KnownNumber& known = known_numbers.slot(at);
    beginArgument();
    clearToken();
    recording = known.seen_at == at;
    known.seen_at = at;
    recorded_steps = 0;
    recorded_literal = false;
    int32_t value;
    ScriptPosition p = read_position;
    if (plainOperandAt(&p, &value)) {
        // Only an operator, or what may be "mod", makes the rest of the grammar worth running.
        if (mayContinueExpression(script_text[static_cast<size_t>(p)])) {
            DepthGuard guard(this);
            const Parsed result = expressionAfter(value, p);
            value = result.value;
            p = result.end;
        }
        read_position = p;
    } else {
        value = parseExpression();
    }
    finishArgument();
    if (recording && recorded_steps >= 1 && recorded_steps <= MAX_NUMBER_STEPS) {
        known.at = at;
        known.start = token_start;
        known.end = read_position;
        known.flags = token_flags;
        known.step_count = recorded_steps;
        known.ends_literal = recorded_literal;
        std::memcpy(known.steps, recorded, sizeof(NumberStep) * static_cast<size_t>(recorded_steps));
    }
    recording = false;
    return value;
}

void ScriptSource::readVariableRef() {
    const ScriptPosition at = read_position;
    const KnownVariableRef& known = known_variable_refs.slot(at);
    if (known.at != at) return readVariableRefFirstTime();
    token_flags = known.flags;
    token_start = known.start;
    current_target.kind = known.kind;
    if (known.kind != VAR_NONE) {
        current_target.number = known.number;
        current_target.index_count = 0;
    }
    read_position = known.end;
}

void ScriptSource::readVariableRefFirstTime() {
    const ScriptPosition at = read_position;
    KnownVariableRef& known = known_variable_refs.slot(at);
    beginArgument();
    const char* s = script_text.data();
    bool plain = true;  // a variable written with digits, or nothing: kept for the next time
    int reference = 0;
    char c = s[read_position];
    if ((c == 'i' || c == 's') && (s[read_position + 1] == '%' || s[read_position + 1] == '?' || s[read_position + 1] == '$')) {
        reference = VAR_REFERENCE;
        c = s[++read_position];
    }
    if (c == '%' || c == '$') {
        ++read_position;
        // A plain number after the sign, the usual case, needs no operand reader.
        int32_t n;
        if (isDigit(s[read_position])) {
            ScriptPosition p = read_position;
            n = readDigits(s, &p);
            while (isBlank(s[p])) ++p;
            read_position = p;
        } else {
            n = parseOperand();
            plain = false;
        }
        current_target.kind = (c == '%' ? VAR_NUMBER : VAR_STRING) | reference;
        current_target.number = n;
        current_target.index_count = 0;
    } else if (c == '?') {
        parseArrayReference(&current_target);
        current_target.kind |= reference;
        plain = false;
    } else {
        current_target.kind = VAR_NONE;
    }
    finishArgument();
    if (plain) {
        known.at = at;
        known.start = token_start;
        known.end = read_position;
        known.flags = token_flags;
        known.kind = current_target.kind;
        known.number = current_target.number;
    }
}

// ---- Texts ---------------------------------------------------------------------

const VariableSlot& ScriptSource::readStringVariable() {
    ++read_position;  // '$'
    const int32_t n = parseOperand();
    current_target.kind = VAR_STRING;
    current_target.number = n;
    current_target.index_count = 0;
    return variableAt(n);
}

void ScriptSource::putOperand(const char* text, size_t length) {
    if (length > static_cast<size_t>(MAX_JOINED_STR)) scriptError(m::STR_TOO_LONG);
    std::memmove(operand_buffer, text, length);
    operand_buffer[length] = '\0';
    operand_length = static_cast<int>(length);
}

void ScriptSource::parseStrOperand(const char** text, size_t* length) {
    DepthGuard guard(this);
    const char* s = script_text.data();
    skipBlanks(&read_position);
    const char c = s[read_position];
    ScriptPosition p = read_position;
    if (c == '"') {  // up to the next double quote or line end; no escapes
        const ScriptPosition start = ++p;
        while (p < script_length && s[p] != '"' && s[p] != '\n') ++p;
        *text = s + start;
        *length = static_cast<size_t>(p - start);
        if (s[p] == '"') ++p;
        read_position = p;
        current_target.kind = VAR_LITERAL;
        return;
    }
    if (c == '#') {  // a colour, kept as written; never past the line end
        ++p;
        for (int i = 0; i < 6 && p < script_length && s[p] != '\n'; ++i) ++p;
        *text = s + read_position;
        *length = static_cast<size_t>(p - read_position);
        read_position = p;
        current_target.kind = VAR_NONE;
        return;
    }
    if (c == '$') {
        str_operands_fixed = false;
        const VariableSlot& slot = readStringVariable();
        *text = slot.text.data();
        *length = slot.text.size();
        return;
    }
    if (c == '(') {  // (file) "when loaded" "otherwise"
        str_operands_fixed = false;
        ++read_position;
        const char* part;
        size_t part_length;
        parseStrOperand(&part, &part_length);
        const std::string file_name(part, part_length);
        skipBlanks(&read_position);
        if (s[read_position] != ')') scriptError(m::STR_PARENTHESIS_MISSING);
        ++read_position;
        const bool loaded = file_log_query && file_log_query(file_name.c_str());
        parseStrOperand(&part, &part_length);
        const std::string when_loaded(part, part_length);
        parseStrOperand(&part, &part_length);
        if (loaded) putOperand(when_loaded.data(), when_loaded.size());
        else putOperand(part, part_length);
        *text = operand_buffer;
        *length = static_cast<size_t>(operand_length);
        current_target.kind = VAR_LITERAL;
        return;
    }
    if (c == '*') {  // a label, as "*name"
        ++p;
        skipBlanks(&p);
        operand_buffer[0] = '*';
        int label_length = 1;
        for (; isNameChar(s[p]); ++p) {
            if (label_length == MAX_JOINED_STR) scriptError(m::STR_TOO_LONG);
            operand_buffer[label_length++] = lowerAscii(s[p]);
        }
        operand_buffer[label_length] = '\0';
        operand_length = label_length;
        read_position = p;
        *text = operand_buffer;
        *length = static_cast<size_t>(operand_length);
        current_target.kind = VAR_LITERAL;
        return;
    }
    if (isDigit(c)) scriptError(m::STR_ALIAS_DIGIT_FIRST);
    if (!isLetter(c) && c != '_') {
        *text = "";
        *length = 0;
        current_target.kind = VAR_NONE;
        return;
    }
    char name[MAX_STR_ALIAS_NAME + 1];
    size_t name_length = 0;
    while (name_length < MAX_STR_ALIAS_NAME && isNameChar(s[p])) name[name_length++] = lowerAscii(s[p++]);
    name[name_length] = '\0';
    read_position = p;
    for (const TextAlias& alias : text_aliases) {
        if (alias.name.size() == name_length && std::memcmp(alias.name.data(), name, name_length) == 0) {
            *text = alias.text.data();
            *length = alias.text.size();
            current_target.kind = VAR_LITERAL;
            return;
        }
    }
    std::printf(m::STR_ALIAS_UNKNOWN_FORMAT, name);
    fatalExit();
}

const char* ScriptSource::parseStr() {
    const char* text;
    size_t length;
    parseStrOperand(&text, &length);
    if (text != operand_buffer) putOperand(text, length);
    return operand_buffer;
}

const char* ScriptSource::readStr() {
    const ScriptPosition at = read_position;
    const KnownText& known = known_texts.slot(at);
    if (known.at != at) return readStrFirstTime();
    token_flags = known.flags;
    token_start = known.start;
    current_target.kind = known.kind;
    token_name = nullptr;
    std::memcpy(token_buffer, known.text, KNOWN_TEXT_BYTES);
    token_length = known.length;
    read_position = known.end;
    return token_buffer;
}

const char* ScriptSource::readStrFirstTime() {
    const ScriptPosition at = read_position;
    KnownText& known = known_texts.slot(at);
    beginArgument();
    clearToken();
    str_operands_fixed = true;
    for (;;) {
        const char* text;
        size_t length;
        parseStrOperand(&text, &length);
        finishArgument();
        if (static_cast<size_t>(token_length) + length > static_cast<size_t>(MAX_JOINED_STR)) scriptError(m::STR_TOO_LONG);
        std::memcpy(token_buffer + token_length, text, length);
        token_length += static_cast<int>(length);
        token_buffer[token_length] = '\0';
        if (script_text[read_position] != '+') break;
        ++read_position;
    }
    if (str_operands_fixed && token_length < KNOWN_TEXT_BYTES) {
        known.at = at;
        known.start = token_start;
        known.end = read_position;
        known.flags = token_flags;
        known.kind = current_target.kind;
        known.length = token_length;
        std::memcpy(known.text, token_buffer, static_cast<size_t>(token_length) + 1);
    }
    return token_buffer;
}
