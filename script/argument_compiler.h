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
#include <vector>

#include "script/argument_code.h"
#include "script/variable_store.h"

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

    // The common arguments, "%12" or "12" alone (then blanks and an optional
    // ','), and the targets "%12" / "$12" with an optional 'i' or 's': one
    // operation into *op and the shape, without the general grammar. False,
    // with nothing written, for anything else.
    static bool plainNumber(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape);
    static bool plainTarget(const char* s, ScriptPosition pos, ArgInstr* op, CompiledArgument* shape);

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
    void apply(int op);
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
