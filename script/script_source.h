// ScriptSource: the front of the script source. It owns the parts and ties
// them together: the script text with its label index (ScriptText), the
// tokenizer, the variable store, the reading store and the argument compiler
// and evaluator; it keeps the hooks to the rest of the engine and reports the
// fatal errors with the token buffer. Every position kept elsewhere (call
// frames, the '~' mark, saved games) is an offset into the script text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/argument_evaluator.h"
#include "script/reading_store.h"
#include "script/script_text.h"
#include "script/script_types.h"
#include "script/tokenizer.h"
#include "script/variable_store.h"

class ScriptSource {
public:
    ScriptSource();
    ScriptSource(const ScriptSource&) = delete;
    ScriptSource& operator=(const ScriptSource&) = delete;

    // ---- Connections to the rest of the engine -------------------------------
    // Called after a fatal message has been printed; must not return (the default
    // is exit(-1)). The fuzzer and the tests divert it.
    using FatalExit = std::function<void()>;
    void setFatalExit(FatalExit exit_function);
    // Gives the label name and line that parse errors report (the execution loop
    // knows them). Without one, parse errors report "" and 0.
    using ErrorPosition = std::function<void(std::string* label, int* line)>;
    void setErrorPosition(ErrorPosition position);
    // Told the index of each label reached by a jump by name or by nextLabel,
    // the first time it is reached (again after forgetReportedLabels).
    using LabelLogHook = std::function<void(int label_index)>;
    void setLabelLogHook(LabelLogHook hook);
    // Asked whether a file name (as written in the script) is in the file log.
    using FileLogQuery = std::function<bool(const char* name)>;
    void setFileLogQuery(FileLogQuery query);

    // ---- Fatal errors -------------------------------------------------------
    // " **** Script error, %s [%s] ***\n" with the message and token_buffer; ends the process.
    [[noreturn]] void scriptError(const char* message);
    // " *** Parse error at %s:%d [%s] ***\n" (or the form with "; %s" when detail is given).
    [[noreturn]] void parseError(const char* message, const char* detail = nullptr);
    // Ends the process after a fatal message printed elsewhere.
    [[noreturn]] void fatalExit();

    // ---- Loading --------------------------------------------------------------
    // Finds, reads and decodes the script of a directory (an engine path ending in
    // '\'), reads the header, builds the label index. 0, or -1 with the
    // missing-script message when no script file exists.
    int loadScript(const std::string& directory) {
        textReplaced();
        const int status = script_text.load(directory);
        textLoaded();
        return status;
    }
    // Decodes one open file onto the end of script_text.
    void readScriptSub(FILE* file, ScriptForm form) { script_text.readPart(file, form); }
    // Loads a script from bytes already in memory, one entry per file, as
    // loadScript would after reading them (tools, fuzzing, benchmarks).
    void loadScriptFromParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts, ScriptForm form) {
        textReplaced();
        script_text.loadFromParts(parts, form);
        textLoaded();
    }
    // Builds the label index from script_text.
    void indexLabels() {
        script_text.indexLabels();
        reported_labels.clear();
    }

    const char* scriptText() const { return script_text.data(); }
    // Counts the scripts loaded: what was found in an earlier one means nothing now.
    uint32_t loadGeneration() const { return script_text.generation(); }
    int scriptLength() const { return script_text.length(); }
    const std::string& scriptDirectory() const { return script_text.directory(); }
    int labelCount() const { return script_text.labelCount(); }  // label lines counted while reading
    int scriptResolution() const { return script_text.scriptResolution(); }  // 0..3
    int32_t globalBorder() const { return script_text.globalBorder(); }

    // ---- Key table ------------------------------------------------------------
    // Copies a 256-byte table and marks it present; nullptr installs the identity.
    void installKeyTable(const uint8_t* table) { script_text.installKeyTable(table); }
    const uint8_t* keyTable() const { return script_text.keyTable(); }
    bool keyTablePresent() const { return script_text.keyTablePresent(); }

    // ---- Label index ----------------------------------------------------------
    // Entries 0 .. indexedLabelCount()-1 are labels, entry indexedLabelCount() the sentinel.
    int indexedLabelCount() const { return labels().count(); }
    const LabelEntry& labelAt(int index) const { return labels().at(index); }
    // Index of the label named so (ASCII capitals ignored); missing: script error.
    int findLabel(const char* name);
    // Jump by name: findLabel, record in the label log, the entry.
    const LabelEntry& lookupLabel(const char* name) { return reachLabel(findLabel(name)); }
    // Jump to a label already found: record in the label log, the entry.
    const LabelEntry& reachLabel(int index) {
        const size_t i = static_cast<size_t>(index);
        if (i >= reported_labels.size() || !reported_labels[i]) reportLabel(index);
        return labels().at(index);
    }
    // The label log hook hears of each label once; after this, of each again.
    void forgetReportedLabels() { reported_labels.clear(); }
    // The entry after the named one (recorded in the label log); the sentinel after the last.
    const LabelEntry& nextLabel(const char* name);
    // The last entry whose body is not after pos (entry 0 before entry 1, or with fewer than two labels).
    int labelIndexContaining(ScriptPosition pos) const { return labels().containing(pos); }
    const LabelEntry& labelContaining(ScriptPosition pos) const { return labels().at(labels().containing(pos)); }
    // Line feeds from the containing entry's header to pos: the label line is 0.
    int lineInLabel(ScriptPosition pos) const { return labels().lineInLabel(pos); }
    // labelIndexContaining and lineInLabel together (kept by position).
    void locate(ScriptPosition pos, int* label_index, int* line) {
        if (const Reading* r = readings.find(pos, ReadingKind::Place)) {
            *label_index = r->place.label_index;
            *line = r->place.line;
            return;
        }
        locateFirstTime(pos, label_index, line);
    }
    // Start of a script line given its number from the top of the script.
    ScriptPosition addressOfLine(int line) const { return labels().addressOfLine(line); }

    // ---- Tokenizer ------------------------------------------------------------
    // Reads one token at read_position into token_buffer.
    const char* readToken() {
        current_target.kind = VAR_NONE;
        return tokens.readToken();
    }
    // readToken in two steps: the dispatch note of a command name read here
    // before, read again (never a text token); else null, and readNewToken
    // reads the token.
    NameDispatch* readKnownName() {
        current_target.kind = VAR_NONE;
        // The store is found from here with one load less than from the tokenizer.
        if (Reading* known = readings.findName(tokens.read_position)) return tokens.takeKnownName(known);
        return nullptr;
    }
    const char* readNewToken() { return tokens.readNewToken(); }
    // When the next token is a line feed: moves past it as readToken would (its
    // read mark included) and gives true. Only the next readToken may follow:
    // the token buffer and fields still describe the token before.
    bool passLineFeed() { return tokens.passLineFeed(); }
    // Reads a name or label argument into token_buffer.
    const char* readName() {
        current_target.kind = VAR_NONE;
        return tokens.readName();
    }
    bool tokenStartsWith(const char* word) const { return tokens.tokenStartsWith(word); }
    // Skips blanks at read_position; true when the next characters, lower-cased, equal word.
    bool nextWordIs(const char* word) { return tokens.nextWordIs(word); }
    // The byte after the blanks at read_position (read_position stays).
    char nextByte() const { return tokens.nextByte(); }
    // read_position past the current command and its arguments.
    // True when it stepped over the line feed too (after unquoted two-byte
    // text): the caller then counts that line, which no line-feed token will.
    bool skipCommandRest() { return tokens.skipCommandRest(); }
    // token_start and read_position past n line feeds.
    void skipLines(int n) { tokens.skipLines(n); }
    void setPosition(ScriptPosition pos) { tokens.setPosition(pos); }
    // setPosition(readPosition() + n) over n bytes of the text just looked at.
    void stepOver(int n) { tokens.token_start = tokens.read_position += n; }
    // One level: save token_start/read_position and move to pos; restore.
    void pushPosition(ScriptPosition pos) { tokens.pushPosition(pos); }
    void popPosition() { tokens.popPosition(); }
    const char* copyToken() { return tokens.copyToken(); }
    const char* tokenCopy() const { return tokens.tokenCopy(); }
    void holdText(int offset) { tokens.holdText(offset); }
    int restoreText() { return tokens.restoreText(); }
    const char* heldText() const { return tokens.heldText(); }
    int heldOffset() const { return tokens.heldOffset(); }
    // Appends one byte, NUL-terminated; a full buffer (2047 bytes) is a script error.
    void addStringBuffer(char byte) { tokens.addStringBuffer(byte); }
    // Appends the page-per-line wait character, before a final line feed if there is one.
    void appendPageWait(char wait_character) { tokens.appendPageWait(wait_character); }
    // Removes the first n bytes of token_buffer (the dispatch drops a leading '_').
    void eraseTokenPrefix(int n) { tokens.eraseTokenPrefix(n); }
    // Replaces token_buffer (commands that hand a text to the text display).
    void setTokenBuffer(const char* bytes) { tokens.setTokenBuffer(bytes); }

    // Two-byte characters after which text waits for a click; nullptr or "" clears.
    void setClickstr(const char* characters) { tokens.setClickstr(characters); }
    // At p (NUL-terminated text): 1 at '@' or '\', 0 when no wait here, 2 when it waits after this character.
    int clickstrMatch(const char* p, bool nested) const { return tokens.clickstrMatch(p, nested); }

    const char* tokenBuffer() const { return tokens.tokenBuffer(); }
    // The dispatch note of the command name in the token buffer, while the
    // buffer holds it exactly as read at its position; null otherwise.
    NameDispatch* tokenNameDispatch() { return tokens.tokenNameDispatch(); }
    bool tokenNameKept() const { return tokens.tokenNameKept(); }
    int tokenLength() const { return tokens.tokenLength(); }
    bool isTextToken() const { return tokens.isTextToken(); }
    int tokenFlags() const { return tokens.tokenFlags(); }
    bool commaFollows() const { return tokens.commaFollows(); }
    ScriptPosition tokenStart() const { return tokens.tokenStart(); }
    ScriptPosition readPosition() const { return tokens.readPosition(); }
    // True when read_position is at the end of the script (tokens there are empty).
    bool atEnd() const { return tokens.atEnd(); }

    // Read history: one bit per byte of the script.
    void setReadHistoryOn(bool on) { tokens.setReadHistoryOn(on); }
    bool readHistoryOn() const { return tokens.readHistoryOn(); }
    bool tokenWasRead() const { return tokens.tokenWasRead(); }
    std::vector<uint8_t>& readMarks() { return tokens.readMarks(); }

    // ---- Variables ------------------------------------------------------------
    VariableStore& variables() { return vars; }
    // The slot of any variable number (4096 and above, and negatives, are created on first use).
    VariableSlot& variableAt(int32_t n) { return vars.at(n); }
    // Argument readers: each clears token_flags, skips blanks (token_start there),
    // reads, skips blanks and a following ',' (COMMA_FOLLOWS). The text at a
    // position is compiled once (argument_compiler.h) and kept in the reading
    // store; every reading runs the compiled argument.
    int32_t readNumber() {
        if (const Reading* r = readings.find(tokens.read_position, ReadingKind::Number)) {
            takeShape(r->shape);
            tokens.clearToken();
            if (r->count == 1 && r->code[0].op <= ArgOp::Var) return runSingleNumber(r->code[0]);
            return runNumber(*r);
        }
        return readNumberFirstTime();
    }
    const char* readStr();
    // readStr, then the label its text names after the '*' (a missing one is
    // the script error of findLabel). The label found for a text that reads
    // the same every time is kept with the reading: the text is then the
    // script's own bytes, put into token_buffer as readStr would.
    int readLabelJump() {
        if (const Reading* r = readings.find(tokens.read_position, ReadingKind::Str)) {
            // The usual label text, the script's own "*name" alone (never longer
            // than the token buffer: the compiler refuses longer label operands).
            if (r->label >= 0 && r->count == 1 && r->code[0].op == ArgOp::AppendText) {
                const ArgInstr& in = r->code[0];
                takeShape(r->shape);
                tokens.token_name = nullptr;
                current_target.kind = in.arg;
                tokens.copyScriptBytes(in.value, in.aux);
                return r->label;
            }
        }
        return readLabelJumpFirstTime();
    }
    void readVariableRef() {
        if (const Reading* r = readings.find(tokens.read_position, ReadingKind::VariableRef)) {
            takeShape(r->shape);
            if (r->count == 1 && r->code[0].op == ArgOp::TargetConst) return runSingleTarget(r->code[0]);
            return runTarget(*r);
        }
        readVariableRefFirstTime();
    }
    void holdTarget() {
        held_target.kind = current_target.kind;
        held_target.number = current_target.number;
        held_target.index_count = current_target.index_count;
        // Only an array element's indexes mean anything.
        if (current_target.kind & VAR_ARRAY_ELEM)
            std::memcpy(held_target.indexes, current_target.indexes, sizeof held_target.indexes);
    }
    const VariableRef& currentTarget() const { return current_target; }
    const VariableRef& heldTarget() const { return held_target; }
    // Stores into a number variable (with its limit) or an array element (offset added
    // to the variable number or to the last index); anything else is a script error.
    void setInt(const VariableRef& target, int32_t value, int offset = 0) { vars.setInt(target, value, offset); }
    // Stores into slot n with its limit applied.
    void storeNumber(int32_t n, int32_t value) { vars.storeNumber(n, value); }
    // Number value of a Number or ArrayElem target, 0 otherwise.
    int32_t targetValue(const VariableRef& target) { return vars.targetValue(target); }

    // Whatever changes how text reads (aliases, user commands, a new script, a
    // reset) calls this: every compiled reading is made again.
    void invalidateReadings() {
        readings.bump();
        tokens.token_name = nullptr;  // its note went with the store
    }
    uint32_t readingGeneration() const { return readings.generation(); }

    // Grammar, at read_position (used by the readers and by text expansion);
    // each compiles the text and runs it at once.
    int32_t parseOperand();
    int32_t parseExpression();
    int32_t parseArray(VariableRef* ref);
    // One string operand into the operand buffer; returns it.
    const char* parseStr();

    // ---- Arrays, aliases, limits (the definition commands call these) --------
    // Reads "?n[s1][s2]..." at read_position and declares the array.
    void readArrayDeclaration();
    void declareArray(int32_t number, const int32_t* declared_sizes, int dimension_count) {
        vars.declareArray(number, declared_sizes, dimension_count);
    }
    std::vector<ArrayDecl>& arrays() { return vars.arrays(); }
    // An alias changes only what the general grammar made of names.
    void addNumberAlias(const char* name, int32_t value) { vars.addNumberAlias(name, value); readings.forgetNamed(); }
    void addTextAlias(const char* name, const char* text) { vars.addTextAlias(name, text); readings.forgetNamed(); }
    void setIntLimit(int32_t n, int32_t lower, int32_t upper) { vars.setIntLimit(n, lower, upper); }

    // definereset: every slot, array and alias cleared; clickstr off; read history off.
    void resetAll();
    // game / reset: numbers and texts of the slots below global_border cleared.
    void resetGameVariables();

private:
    // A new script is being loaded: nothing found in the old one holds.
    void textReplaced();
    // Connects the parts to the text loaded (or left empty).
    void textLoaded();
    void reportLabel(int index);
    const LabelIndex& labels() const { return script_text.labels(); }
    // '$' and a numeric operand at read_position: that slot (current_target = String, n).
    const VariableSlot& readStringVariable();
    void beginArgument();

    // A compiled argument: from the store, or made now (and kept when it fits).
    struct CodeView {
        const ArgInstr* ops;
        size_t count;
        const CompiledArgument* shape;
    };
    CodeView compiledAt(ScriptPosition pos, ReadingKind kind) {
        if (const Reading* r = readings.find(pos, kind)) return {r->code, r->count, &r->shape};
        return compile(pos, kind);
    }
    CodeView compile(ScriptPosition pos, ReadingKind kind);
    Reading& claimReading(ScriptPosition pos, ReadingKind kind);
    // A %n or a number alone (Const and Var): what the evaluator's operation
    // does, without the round of its loop; every reading of such an argument,
    // the first included, comes here.
    int32_t runSingleNumber(const ArgInstr& in) {
        if (in.op == ArgOp::Var) {
            current_target.kind = VAR_NUMBER;
            current_target.number = in.value;
            current_target.index_count = 0;
            // A slot past the fixed ones is looked up out of line: the one
            // call of this path is then a tail call, with no frame.
            if (static_cast<uint32_t>(in.value) < static_cast<uint32_t>(VariableStore::FIXED_SLOTS))
                return vars.at(in.value).number;
            return extendedNumber(in.value);
        }
        current_target.kind = VAR_NUMBER | VAR_LITERAL;
        return in.value;
    }
    // The same for a plain target (TargetConst).
    void runSingleTarget(const ArgInstr& in) {
        current_target.kind = in.aux;
        current_target.number = in.value;
        current_target.index_count = 0;
    }
    int32_t runNumber(const Reading& r);
    void runTarget(const Reading& r);
    [[gnu::noinline]] int32_t readNumberFirstTime();
    // A number not plain: the straight pass, from the argument's start or
    // (in readNumberFirstTime itself) from the operator after its first
    // operand; the grammar when the pass does not take it.
    [[gnu::noinline]] int32_t readNumberStraight(Reading& slot);
    [[gnu::always_inline]] inline int32_t readNumberAfterOperator(Reading& slot, const char* at_operator);
    // The reading made straight into straight_slot (count operations): run
    // plain, or in full when it must. literal: its literal_at_end is known set.
    [[gnu::always_inline]] inline int32_t runStraight(int count, bool literal);
    // The number of a slot past the fixed ones (made on first use).
    [[gnu::noinline]] int32_t extendedNumber(int32_t n);
    [[gnu::noinline]] int32_t readNumberGrammar(Reading& slot);
    // The full run of a reading the plain run left to it.
    [[gnu::noinline]] int32_t runNumberInFull(const Reading& r);
    // Where a compiled argument starts and ends, and its comma, into the
    // tokenizer. Its token_start, read_position, token_flags and shape_rest
    // lie as the shape's fields do: one copy takes them all (the test is
    // decided when compiling); else its start and end side by side in one.
    void takeShape(const CompiledArgument& shape) {
        static_assert(offsetof(CompiledArgument, start) == 0 && offsetof(CompiledArgument, end) == sizeof(ScriptPosition) &&
                          offsetof(CompiledArgument, flags) == 2 * sizeof(ScriptPosition) &&
                          sizeof(tokens.token_flags) == sizeof(shape.flags),
                      "start, end, flags, the rest");
        char* const positions = reinterpret_cast<char*>(&tokens.token_start);
        if (reinterpret_cast<char*>(&tokens.read_position) == positions + sizeof(ScriptPosition) &&
            reinterpret_cast<char*>(&tokens.token_flags) == positions + offsetof(CompiledArgument, flags) &&
            reinterpret_cast<char*>(tokens.shape_rest) == positions + offsetof(CompiledArgument, flags) + 1 &&
            sizeof tokens.shape_rest == sizeof(CompiledArgument) - offsetof(CompiledArgument, flags) - 1) {
            std::memcpy(positions, &shape, sizeof(CompiledArgument));
            return;
        }
        if (reinterpret_cast<char*>(&tokens.read_position) == positions + sizeof(ScriptPosition)) {
            std::memcpy(positions, &shape.start, 2 * sizeof(ScriptPosition));
        } else {
            tokens.token_start = shape.start;
            tokens.read_position = shape.end;
        }
        tokens.token_flags = shape.flags;
    }
    [[gnu::noinline]] int readLabelJumpFirstTime();
    [[gnu::noinline]] void locateFirstTime(ScriptPosition pos, int* label_index, int* line);
    [[gnu::noinline]] void readVariableRefFirstTime();
    [[gnu::noinline]] void readVariableRefGrammar(Reading& slot);
    // Runs a single operand or expression compiled at read_position, not kept.
    enum class Fragment { Operand, Expression, StrOperand };
    int32_t runFragment(Fragment fragment, TextRange* text = nullptr);

    ScriptFailure failure;
    VariableStore vars;
    ReadingStore readings;
    ScriptText script_text;
    Tokenizer tokens{readings};
    ArgumentEvaluator evaluator{vars, current_target};
    std::vector<ArgInstr> scratch_code;  // code too long for a slot
    static constexpr size_t FRAGMENT_OPS = 32;
    ArgInstr fragment_code[FRAGMENT_OPS];  // operands read once, not kept
    CompiledArgument scratch_shape;
    Reading* straight_slot = nullptr;  // the slot a straight reading is made in, while it is

    // Hooks.
    FatalExit fatal_exit;
    ErrorPosition error_position;
    LabelLogHook label_log_hook;
    std::vector<uint8_t> reported_labels;  // by label index: the hook was told

    // Variables.
    VariableRef current_target;
    VariableRef held_target;
    char operand_buffer[TOKEN_BUFFER_SIZE];
    int operand_length = 0;
};
