// The argument evaluator: runs compiled arguments (argument_code.h) against
// the variable store. It is the only code that gives an argument its value
// and sets current_target, whether the argument is read for the first time or
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "script/argument_code.h"
#include "script/script_failure.h"
#include "script/variable_store.h"

// A text operand: bytes (a label's in small letters after a '*', when label is set).
struct TextRange {
    const char* bytes;
    size_t length;
    bool label;
    size_t size() const { return length + (label ? 1 : 0); }
};

class ArgumentEvaluator {
public:
    using FileLogQuery = std::function<bool(const char* name)>;

    ArgumentEvaluator(VariableStore& store, VariableRef& target)
        : vars(store), current_target(target), fixed_block(store.fixedBlock()) {}

    void setScript(const char* text) { script = text; }
    void setFailure(const ScriptFailure& f) { failure = f; }
    void setFileLogQuery(FileLogQuery query) { file_log_query = std::move(query); }
    // Where Append joins texts: a NUL-terminated buffer and its length.
    void setJoined(char* buffer, int* length) { joined = buffer; joined_length = length; }

    // Runs count operations; returns the number left at the bottom of the stack
    // (0 when none). The last text left on the text stack goes to *text when asked.
    int32_t run(const ArgInstr* code, size_t count, const CompiledArgument& shape, TextRange* text = nullptr) {
        run_shape = &shape;
        run_text = text;
        return static_cast<int32_t>(runCode<true, false>(code, count));
    }
    // The same for number and target readings: code without texts runs
    // without setting up the text stack, and without a call where it can.
    int32_t runNumbers(const ArgInstr* code, size_t count, const CompiledArgument& shape) {
        if (shape.texts != 0) return run(code, count, shape);
        if (count != 0 && shape.numbers <= PLAIN_NUMBERS) {
            const int64_t value = runPlain(code, count);
            if (value >= 0) {
                if (shape.literal_at_end) current_target.kind = VAR_NUMBER | VAR_LITERAL;
                return static_cast<int32_t>(value);
            }
        }
        return runFull(code, count, shape);
    }
    // runNumbers in two steps, for code known to use no text, to have one
    // operation at least and to hold at most PLAIN_NUMBERS numbers at once: the run that calls nothing gives
    // the number (as 0 .. UINT32_MAX) or, when it has to leave the code to
    // the full run, a negative value; runFull is that run. The caller puts
    // the shape's last word on the kind after a plain run (literal_at_end),
    // so that the run holds no shape (after a run given up the full run
    // writes the kind again).
    static constexpr int PLAIN_NUMBERS = 24;
    int64_t runPlain(const ArgInstr* code, size_t count) { return runCode<false, true>(code, count); }
    int32_t runFull(const ArgInstr* code, size_t count, const CompiledArgument& shape) {
        run_shape = &shape;
        run_text = nullptr;
        return static_cast<int32_t>(runCode<false, false>(code, count));
    }

private:
    // What runPlain returns when it leaves the code to runFull.
    static constexpr int64_t GAVE_UP = -1;
    template <bool TEXTS, bool PLAIN>
    // The full runs find their shape and the text asked for in run_shape and
    // run_text, so that the plain run is called with its code alone.
    int64_t runCode(const ArgInstr* code, size_t count);
    [[noreturn, gnu::noinline]] void unknownAlias(const ArgInstr& in) const;
    // Choose: the loaded text when the file is in the file log, else the other
    // (kept in chosen until the next run).
    TextRange choose(const TextRange* file_loaded_otherwise);
    void append(const TextRange& t);
    void appendBytes(const char* bytes, size_t length);
    int32_t* deepNumbers(size_t size);
    TextRange* deepTexts(size_t size);
    std::string copyOf(const TextRange& t) const;

    VariableStore& vars;
    VariableRef& current_target;
    VariableStore::FixedBlock* const fixed_block;  // vars.fixedBlock(), which never moves
    const char* script = "";
    ScriptFailure failure;
    const CompiledArgument* run_shape = nullptr;
    TextRange* run_text = nullptr;
    FileLogQuery file_log_query;
    char* joined = nullptr;
    int* joined_length = nullptr;
    // Room for deeply nested arguments, and the texts the file-log choice makes.
    std::vector<int32_t> deep_numbers;
    std::vector<TextRange> deep_texts;
    std::deque<std::string> chosen;
};
