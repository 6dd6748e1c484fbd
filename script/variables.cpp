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
    clickstr_chars.clear();
    read_history_on = false;
    invalidateReadings();
}

void ScriptSource::resetGameVariables() { vars.resetGameVariables(global_border); }

ScriptSource::CodeView ScriptSource::compile(ScriptPosition pos, ReadingKind kind) {
    const char* s = script_text.data();
    ArgInstr op;
    ArgShape shape;
    if ((kind == ReadingKind::Number && ArgumentCompiler::plainNumber(s, pos, &op, &shape)) ||
        (kind == ReadingKind::VariableRef && ArgumentCompiler::plainTarget(s, pos, &op, &shape))) {
        Reading& r = readings.claim(pos, kind);
        r.count = 1;
        r.shape = shape;
        r.code[0] = op;
        return {r.code, 1, &r.shape};
    }
    ArgumentCompiler compiler(script_text.data(), script_length, vars, &scratch_code);
    switch (kind) {
    case ReadingKind::Number: scratch_shape = compiler.number(pos); break;
    case ReadingKind::Str: scratch_shape = compiler.str(pos); break;
    case ReadingKind::VariableRef: scratch_shape = compiler.target(pos); break;
    case ReadingKind::Name: break;
    }
    const size_t count = scratch_code.size();
    if (count > static_cast<size_t>(Reading::INLINE_OPS)) return {scratch_code.data(), count, &scratch_shape};
    Reading& r = readings.claim(pos, kind);
    if (token_name == &r) token_name = nullptr;  // the name kept in that slot is gone
    r.count = static_cast<uint8_t>(count);
    r.shape = scratch_shape;
    if (count > 0) std::memcpy(r.code, scratch_code.data(), count * sizeof(ArgInstr));
    return {r.code, count, &r.shape};
}

void ScriptSource::beginArgument() {
    token_flags = 0;
    current_target.kind = VAR_NONE;
    skipBlanks(&read_position);
    token_start = read_position;
}

int32_t ScriptSource::readNumber() {
    const CodeView c = compiledAt(read_position, ReadingKind::Number);
    token_flags = c.shape->flags;
    token_start = c.shape->start;
    read_position = c.shape->end;
    clearToken();
    if (c.count == 1) {  // the usual %n or number
        const ArgInstr& in = c.ops[0];
        if (in.op == ArgOp::Var) {
            current_target.kind = VAR_NUMBER;
            current_target.number = in.value;
            current_target.index_count = 0;
            return vars.at(in.value).number;
        }
        if (in.op == ArgOp::Const) {
            current_target.kind = VAR_NUMBER | VAR_LITERAL;
            return in.value;
        }
    }
    current_target.kind = VAR_NONE;
    return evaluator.run(c.ops, c.count, *c.shape);
}

void ScriptSource::readVariableRef() {
    const CodeView c = compiledAt(read_position, ReadingKind::VariableRef);
    token_flags = c.shape->flags;
    token_start = c.shape->start;
    read_position = c.shape->end;
    if (c.count == 1 && c.ops[0].op == ArgOp::TargetConst) {  // the usual %n or $n
        current_target.kind = c.ops[0].aux;
        current_target.number = c.ops[0].value;
        current_target.index_count = 0;
        return;
    }
    current_target.kind = VAR_NONE;
    evaluator.run(c.ops, c.count, *c.shape);
}

const char* ScriptSource::readStr() {
    const CodeView c = compiledAt(read_position, ReadingKind::Str);
    token_flags = c.shape->flags;
    token_start = c.shape->start;
    read_position = c.shape->end;
    clearToken();
    current_target.kind = VAR_NONE;
    evaluator.run(c.ops, c.count, *c.shape);
    return token_buffer;
}

int32_t ScriptSource::runFragment(Fragment fragment, TextRange* text) {
    ArgumentCompiler compiler(script_text.data(), script_length, vars, &scratch_code);
    ArgShape shape;
    switch (fragment) {
    case Fragment::Operand: shape = compiler.operand(read_position); break;
    case Fragment::Expression: shape = compiler.expression(read_position); break;
    case Fragment::StrOperand: shape = compiler.strOperand(read_position); break;
    }
    read_position = shape.end;
    return evaluator.run(scratch_code.data(), scratch_code.size(), shape, text);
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
    ArgumentCompiler compiler(script_text.data(), script_length, vars, &scratch_code);
    const ArgShape shape = compiler.array(read_position);
    read_position = shape.end;
    token_flags = shape.flags;
    if (scratch_code.empty()) return;  // no '?': nothing declared
    evaluator.run(scratch_code.data(), scratch_code.size(), shape);
    // A size written with more digits than 32 bits hold would wrap into a small one.
    if (shape.number_overflow) scriptError(m::ARRAY_SIZE_INVALID);
    if (current_target.kind & VAR_ARRAY_ELEM)
        vars.declareArray(current_target.number, current_target.indexes, current_target.index_count);
}
