// The argument readers: each compiles the argument at its position once (or
// finds it compiled in the reading store) and runs it with the evaluator.
#include <cstdio>
#include <cstring>

#include "script/argument_compiler.h"
#include "script/char_class.h"
#include "script/script_messages.h"
#include "script/script_source.h"

namespace m = script_messages;

namespace {
// The longest text readStr may join: one byte short of the token buffer's room.
constexpr size_t MAX_JOINED_STR = TOKEN_BUFFER_SIZE - 2;
}  // namespace

void ScriptSource::resetAll() {
    vars.resetAll();
    tokens.setClickstr(nullptr);
    tokens.setReadHistoryOn(false);
    invalidateReadings();
}

void ScriptSource::resetGameVariables() { vars.resetGameVariables(script_text.globalBorder()); }

ScriptSource::CodeView ScriptSource::compile(ScriptPosition pos, ReadingKind kind) {
    Reading& r = readings.claimNamed(pos, kind);
    if (tokens.token_name == &r) tokens.token_name = nullptr;  // the name kept in that slot is gone
    ArgumentCompiler compiler(script_text.data(), script_text.length(), vars, r.code, Reading::INLINE_OPS, &scratch_code);
    CompiledArgument shape;
    switch (kind) {
    case ReadingKind::Number: shape = compiler.number(pos); break;
    case ReadingKind::Str: shape = compiler.str(pos); break;
    case ReadingKind::VariableRef: shape = compiler.target(pos); break;
    case ReadingKind::Name: case ReadingKind::Place: break;
    }
    const size_t count = compiler.count();
    if (compiler.spilledOver()) {  // too long to keep: run from the spill, made again next time
        r.key = 0;
        scratch_shape = shape;
        return {scratch_code.data(), count, &scratch_shape};
    }
    r.count = static_cast<uint8_t>(count);
    r.shape = shape;
    if (kind == ReadingKind::Str) {
        // A text made of the script's own bytes and aliases only names the same label at every reading.
        bool fixed = true;
        for (size_t i = 0; i < count; ++i) {
            const ArgOp op = r.code[i].op;
            if (op != ArgOp::Text && op != ArgOp::Label && op != ArgOp::Alias && op != ArgOp::Empty && op != ArgOp::Append &&
                op != ArgOp::AppendText)
                fixed = false;
        }
        r.fixed_label = fixed;
    }
    return {r.code, count, &r.shape};
}

Reading& ScriptSource::claimReading(ScriptPosition pos, ReadingKind kind) {
    Reading& r = readings.claim(pos, kind);
    if (tokens.token_name == &r) tokens.token_name = nullptr;  // the name kept in that slot is gone
    return r;
}

void ScriptSource::beginArgument() {
    tokens.token_flags = 0;
    current_target.kind = VAR_NONE;
    tokens.skipBlanks(&tokens.read_position);
    tokens.token_start = tokens.read_position;
}

// The same, going on from the operator after the first operand plainNumber made.
inline int32_t ScriptSource::readNumberAfterOperator(Reading& r, const char* at_operator) {
    straight_slot = &r;
    const int count = ArgumentCompiler::straightNumberAfter(script_text.data(), at_operator, r.code,
                                                            Reading::INLINE_OPS, &r.shape);
    if (count <= 0) return readNumberGrammar(*straight_slot);
    // An operator at the top level: the value is computed, the kind a literal
    // (the shape made says so: its literal_at_end is set).
    return runStraight(count, true);
}

inline int32_t ScriptSource::runStraight(int count, bool literal) {
    // The slot is kept in straight_slot through the calls: one saved
    // register (this object) and no stack adjustment besides.
    Reading& r = *straight_slot;
    r.count = static_cast<uint8_t>(count);
    takeShape(r.shape);
    // Number operations only: no text stack to set up, and no more numbers
    // than operations. runNumbers in two steps, the full run out of line,
    // keeps this path's registers free (8 instructions a first reading less
    // than calling runNumber). The first operation pushes, and so writes the
    // kind: it needs no clearing first.
    static_assert(Reading::INLINE_OPS <= ArgumentEvaluator::PLAIN_NUMBERS, "a straight reading runs plain");
    const int64_t value = evaluator.runPlain(r.code, static_cast<size_t>(count));
    if (value < 0) return runNumberInFull(*straight_slot);
    if (literal || straight_slot->shape.literal_at_end) current_target.kind = VAR_NUMBER | VAR_LITERAL;
    return static_cast<int32_t>(value);
}

int32_t ScriptSource::readNumberFirstTime() {
    const ScriptPosition pos = tokens.read_position;
    Reading& r = readings.claim(pos, ReadingKind::Number);
    // Nothing reads the token from here on: cleared first, it no longer
    // names the note of a command name that slot may have held either.
    tokens.clearToken();
    // The common "%12" or "12" alone: one operation, made straight into its slot.
    const char* at_operator;
    if (!ArgumentCompiler::plainNumber(script_text.data(), pos, r.code, &r.shape, &at_operator)) {
        if (!at_operator) return readNumberStraight(r);
        // The reading after the operator makes calls: it holds this object
        // in a saved register. Taken through an empty asm, that is a value
        // of its own, saved on this branch only (the plain reading below
        // then saves no register at all).
        ScriptSource* self = this;
#if defined(__GNUC__)
        asm("" : "+r"(self));
#endif
        return self->readNumberAfterOperator(r, at_operator);
    }
    r.count = 1;
    takeShape(r.shape);
    return runSingleNumber(r.code[0]);
}

int32_t ScriptSource::extendedNumber(int32_t n) { return vars.at(n).number; }

// Chains of plain operands and arrays: made in one straight pass into the slot too.
int32_t ScriptSource::readNumberStraight(Reading& r) {
    straight_slot = &r;
    const int count = ArgumentCompiler::straightNumber(script_text.data(), tokens.read_position, r.code,
                                                       Reading::INLINE_OPS, &r.shape);
    if (count <= 0) return readNumberGrammar(*straight_slot);
    return runStraight(count, false);
}

int32_t ScriptSource::runNumberInFull(const Reading& r) { return evaluator.runFull(r.code, r.count, r.shape); }

// Any other number argument: the general grammar, into the slot claimed for it.
int32_t ScriptSource::readNumberGrammar(Reading& r) {
    r.key = 0;  // not made yet
    const CodeView c = compile(tokens.read_position, ReadingKind::Number);
    takeShape(*c.shape);
    if (c.count == 1 && c.ops[0].op <= ArgOp::Var) return runSingleNumber(c.ops[0]);
    current_target.kind = VAR_NONE;
    return evaluator.runNumbers(c.ops, c.count, *c.shape);
}

int32_t ScriptSource::runNumber(const Reading& r) {
    current_target.kind = VAR_NONE;
    return evaluator.runNumbers(r.code, r.count, r.shape);
}

void ScriptSource::readVariableRefFirstTime() {
    // The common "%12" or "$12" alone, with or without 'i' or 's'.
    Reading& plain = claimReading(tokens.read_position, ReadingKind::VariableRef);
    if (ArgumentCompiler::plainTarget(script_text.data(), tokens.read_position, plain.code, &plain.shape)) {
        plain.count = 1;
        takeShape(plain.shape);
        return runSingleTarget(plain.code[0]);
    }
    readVariableRefGrammar(plain);
}

// Any other target: the general grammar, into the slot claimed for it.
void ScriptSource::readVariableRefGrammar(Reading& plain) {
    plain.key = 0;  // not made yet
    const CodeView c = compile(tokens.read_position, ReadingKind::VariableRef);
    takeShape(*c.shape);
    if (c.count == 1 && c.ops[0].op == ArgOp::TargetConst) return runSingleTarget(c.ops[0]);
    current_target.kind = VAR_NONE;
    evaluator.runNumbers(c.ops, c.count, *c.shape);
}

void ScriptSource::runTarget(const Reading& r) {
    current_target.kind = VAR_NONE;
    evaluator.runNumbers(r.code, r.count, r.shape);
}

const char* ScriptSource::readStr() {
    const CodeView c = compiledAt(tokens.read_position, ReadingKind::Str);
    takeShape(*c.shape);
    tokens.clearToken();
    if (c.count == 1 && c.ops[0].op == ArgOp::AppendText) {
        // One text of the script alone: the evaluator's AppendText without
        // the round of its loop, for every reading of it, the first included.
        const ArgInstr& in = c.ops[0];
        if (in.aux > MAX_JOINED_STR) scriptError(m::STR_TOO_LONG);
        current_target.kind = in.arg;
        tokens.copyScriptBytes(in.value, in.aux);
        return tokens.token_buffer;
    }
    current_target.kind = VAR_NONE;
    evaluator.run(c.ops, c.count, *c.shape);
    return tokens.token_buffer;
}

int ScriptSource::readLabelJumpFirstTime() {
    const ScriptPosition at = tokens.read_position;
    const char* text = readStr();
    Reading* r = readings.find(at, ReadingKind::Str);
    if (r && r->label >= 0) return r->label;
    // The '*' is dropped unchecked; an empty operand must not step past its NUL.
    const int index = findLabel(text[0] ? text + 1 : text);
    if (r && r->fixed_label) r->label = index;
    return index;
}

int32_t ScriptSource::runFragment(Fragment fragment, TextRange* text) {
    ArgumentCompiler compiler(script_text.data(), script_text.length(), vars, fragment_code, FRAGMENT_OPS, &scratch_code);
    CompiledArgument shape;
    switch (fragment) {
    case Fragment::Operand: shape = compiler.operand(tokens.read_position); break;
    case Fragment::Expression: shape = compiler.expression(tokens.read_position); break;
    case Fragment::StrOperand: shape = compiler.strOperand(tokens.read_position); break;
    }
    tokens.read_position = shape.end;
    return evaluator.run(compiler.ops(), compiler.count(), shape, text);
}

int32_t ScriptSource::parseOperand() { return runFragment(Fragment::Operand); }
int32_t ScriptSource::parseExpression() { return runFragment(Fragment::Expression); }

int32_t ScriptSource::parseArray(VariableRef* ref) {
    const int32_t value = runFragment(Fragment::Operand);  // at a '?': the element
    *ref = current_target;
    return value;
}

const char* ScriptSource::parseStr() {
    TextRange text{"", 0, false};
    runFragment(Fragment::StrOperand, &text);
    if (text.size() > MAX_JOINED_STR) scriptError(m::STR_TOO_LONG);
    if (text.label) {
        operand_buffer[0] = '*';
        for (size_t k = 0; k < text.length; ++k) operand_buffer[k + 1] = script_chars::lowerAscii(text.bytes[k]);
    } else {
        std::memmove(operand_buffer, text.bytes, text.length);
    }
    operand_length = static_cast<int>(text.size());
    operand_buffer[operand_length] = '\0';
    return operand_buffer;
}

const VariableSlot& ScriptSource::readStringVariable() {
    runFragment(Fragment::StrOperand);  // at a '$': sets current_target to String, n
    return vars.at(current_target.number);
}

void ScriptSource::readArrayDeclaration() {
    beginArgument();
    ArgumentCompiler compiler(script_text.data(), script_text.length(), vars, fragment_code, FRAGMENT_OPS, &scratch_code);
    const CompiledArgument shape = compiler.array(tokens.read_position);
    tokens.read_position = shape.end;
    tokens.token_flags = shape.flags;
    if (compiler.count() == 0) return;  // no '?': nothing declared
    evaluator.run(compiler.ops(), compiler.count(), shape);
    // A size written with more digits than 32 bits hold would wrap into a small one.
    if (shape.number_overflow) scriptError(m::ARRAY_SIZE_INVALID);
    if (current_target.kind & VAR_ARRAY_ELEM)
        vars.declareArray(current_target.number, current_target.indexes, current_target.index_count);
}
