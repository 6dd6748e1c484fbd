// ScriptSource: the script buffer, its label index, the tokenizer and the
// variable store with the argument readers. Every position kept elsewhere
// (call frames, the '~' mark, saved games) is an offset into its one buffer.
//
// Reading never goes outside the buffer: the script is followed by NUL padding
// and every scan also stops at script_length.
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
#include "script/variable_store.h"
#include "script/script_types.h"

constexpr int TOKEN_BUFFER_SIZE = 2048;  // token_buffer, token_copy, held_text
constexpr int WIDE_DIGITS_MAX_WIDTH = 128;  // wider requests are written this wide
constexpr int WIDE_DIGITS_BUFFER = 2 * WIDE_DIGITS_MAX_WIDTH + 1;

// The script bytes: grown without zero-filling (the whole script passes through
// it once), content kept on growth.
class ScriptBuffer {
public:
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    char& operator[](size_t i) { return bytes[i]; }
    char operator[](size_t i) const { return bytes[i]; }
    size_t capacity() const { return room; }
    void reserve(size_t n, size_t keep);  // at least n bytes; the first keep survive

private:
    std::unique_ptr<char[]> bytes;
    size_t room = 0;
};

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
    int loadScript(const std::string& directory);
    // Decodes one open file onto the end of script_text.
    void readScriptSub(FILE* file, ScriptForm form);
    // Loads a script from bytes already in memory, one entry per file, as
    // loadScript would after reading them (tools, fuzzing, benchmarks).
    void loadScriptFromParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts, ScriptForm form);
    // Builds the label index from script_text.
    void indexLabels();

    const char* scriptText() const { return script_text.data(); }
    // Counts the scripts loaded: what was found in an earlier one means nothing now.
    uint32_t loadGeneration() const { return load_generation; }
    int scriptLength() const { return script_length; }
    const std::string& scriptDirectory() const { return script_directory; }
    int labelCount() const { return label_count; }  // label lines counted while reading
    int scriptResolution() const { return script_resolution; }  // 0..3
    int32_t globalBorder() const { return global_border; }

    // ---- Key table ------------------------------------------------------------
    // Copies a 256-byte table and marks it present; nullptr installs the identity.
    void installKeyTable(const uint8_t* table);
    const uint8_t* keyTable() const { return key_table; }
    bool keyTablePresent() const { return key_table_present; }

    // ---- Label index ----------------------------------------------------------
    // Entries 0 .. indexedLabelCount()-1 are labels, entry indexedLabelCount() the sentinel.
    int indexedLabelCount() const { return static_cast<int>(labels.size()) - 1; }
    const LabelEntry& labelAt(int index) const { return labels[index]; }
    // Index of the label named so (ASCII capitals ignored); missing: script error.
    int findLabel(const char* name);
    // Jump by name: findLabel, record in the label log, the entry.
    const LabelEntry& lookupLabel(const char* name);
    // Jump to a label already found: record in the label log, the entry.
    const LabelEntry& reachLabel(int index) {
        const size_t i = static_cast<size_t>(index);
        if (i >= reported_labels.size() || !reported_labels[i]) reportLabel(index);
        return labels[i];
    }
    // The label log hook hears of each label once; after this, of each again.
    void forgetReportedLabels();
    // The entry after the named one (recorded in the label log); the sentinel after the last.
    const LabelEntry& nextLabel(const char* name);
    // The last entry whose body is not after pos (entry 0 before entry 1, or with fewer than two labels).
    int labelIndexContaining(ScriptPosition pos) const;
    const LabelEntry& labelContaining(ScriptPosition pos) const { return labels[labelIndexContaining(pos)]; }
    // Line feeds from the containing entry's header to pos: the label line is 0.
    int lineInLabel(ScriptPosition pos) const;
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
    ScriptPosition addressOfLine(int line) const;

    // ---- Tokenizer ------------------------------------------------------------
    // Reads one token at read_position into token_buffer.
    const char* readToken() {
        // A command name read here before: as it was, without looking at the text.
        if (Reading* known = readings.find(read_position, ReadingKind::Name)) {
            token_start = read_position;
            token_name = known;
            text_token = false;
            current_target.kind = VAR_NONE;
            token_was_read = false;
            if (read_history_on) markRead(known->shape.start);
            std::memcpy(token_buffer, known->token.name, Reading::NAME_BYTES);
            token_length = known->count;
            token_flags = known->shape.flags;
            read_position = known->shape.end;
            return token_buffer;
        }
        return readTokenFirstTime();
    }
    // When the next token is a line feed: moves past it as readToken would (its
    // read mark included) and gives true. Only the next readToken may follow:
    // the token buffer and fields still describe the token before.
    bool passLineFeed() {
        const char* s = script_text.data();
        ScriptPosition pos = read_position;
        while (s[pos] == ' ' || s[pos] == '\t') ++pos;
        if (s[pos] != '\n') return false;
        if (read_history_on) markRead(pos);
        read_position = pos + 1;
        const char next = s[pos + 1];
        if (next == ' ' || next == '\t' || next == ',') finishArgument();
        return true;
    }
    // Reads a name or label argument into token_buffer.
    const char* readName();
    bool tokenStartsWith(const char* word) const;
    // Skips blanks at read_position; true when the next characters, lower-cased, equal word.
    bool nextWordIs(const char* word) {
        skipBlanks(&read_position);
        const char* p = script_text.data() + read_position;
        // A mismatch at the NUL padding ends the comparison inside the buffer.
        for (size_t i = 0; word[i] != '\0'; ++i) {
            const char c = p[i] >= 'A' && p[i] <= 'Z' ? static_cast<char>(p[i] + ('a' - 'A')) : p[i];
            if (c != word[i]) return false;
        }
        return true;
    }
    // The byte after the blanks at read_position (read_position stays).
    char nextByte() const {
        const char* s = script_text.data();
        ScriptPosition p = read_position;
        while (s[p] == ' ' || s[p] == '\t') ++p;
        return s[p];
    }
    // read_position past the current command and its arguments.
    // True when it stepped over the line feed too (after unquoted two-byte
    // text): the caller then counts that line, which no line-feed token will.
    bool skipCommandRest();
    // token_start and read_position past n line feeds.
    void skipLines(int n);
    void setPosition(ScriptPosition pos) {
        if (pos < 0 || pos > script_length) pos = script_length;  // a bad saved position reads as the end
        token_start = read_position = pos;
    }
    // One level: save token_start/read_position and move to pos; restore.
    void pushPosition(ScriptPosition pos);
    void popPosition();
    const char* copyToken();
    const char* tokenCopy() const { return token_copy; }
    void holdText(int offset);
    int restoreText();
    // Appends one byte, NUL-terminated; a full buffer (2047 bytes) is a script error.
    void addStringBuffer(char byte);
    // Appends the page-per-line wait character, before a final line feed if there is one.
    void appendPageWait(char wait_character);
    // Removes the first n bytes of token_buffer (the dispatch drops a leading '_').
    void eraseTokenPrefix(int n);
    // Replaces token_buffer (commands that hand a text to the text display).
    void setTokenBuffer(const char* text);

    // Two-byte characters after which text waits for a click; nullptr or "" clears.
    void setClickstr(const char* characters);
    // At p (NUL-terminated text): 1 at '@' or '\', 0 when no wait here, 2 when it waits after this character.
    int clickstrMatch(const char* p, bool nested) const;

    const char* tokenBuffer() const { return token_buffer; }
    // The dispatch note of the command name in the token buffer, while the
    // buffer holds it exactly as read at its position; null otherwise.
    NameDispatch* tokenNameDispatch() { return token_name ? &token_name->token.dispatch : nullptr; }
    int tokenLength() const { return token_length; }
    bool isTextToken() const { return text_token; }
    int tokenFlags() const { return token_flags; }
    bool commaFollows() const { return (token_flags & COMMA_FOLLOWS) != 0; }
    ScriptPosition tokenStart() const { return token_start; }
    ScriptPosition readPosition() const { return read_position; }
    // True when read_position is at the end of the script (tokens there are empty).
    bool atEnd() const { return read_position >= script_length; }

    // Read history: one bit per byte of the script.
    void setReadHistoryOn(bool on) { read_history_on = on; }
    bool readHistoryOn() const { return read_history_on; }
    bool tokenWasRead() const { return token_was_read; }
    std::vector<uint8_t>& readMarks() { return read_marks; }

    // ---- Variables ------------------------------------------------------------
    VariableStore& variables() { return vars; }
    // The slot of any variable number (4096 and above, and negatives, are created on first use).
    VariableSlot& variableAt(int32_t n) { return vars.at(n); }
    // Argument readers: each clears token_flags, skips blanks (token_start there),
    // reads, skips blanks and a following ',' (COMMA_FOLLOWS). The text at a
    // position is compiled once (argument_compiler.h) and kept in the reading
    // store; every reading runs the compiled argument.
    int32_t readNumber() {
        if (const Reading* r = readings.find(read_position, ReadingKind::Number)) {
            token_flags = r->shape.flags;
            token_start = r->shape.start;
            read_position = r->shape.end;
            clearToken();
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
        if (const Reading* r = readings.find(read_position, ReadingKind::Str)) {
            // The usual label text, the script's own "*name" alone (never longer
            // than the token buffer: the compiler refuses longer label operands).
            if (r->label >= 0 && r->count == 1 && r->code[0].op == ArgOp::AppendText) {
                const ArgInstr& in = r->code[0];
                token_flags = r->shape.flags;
                token_start = r->shape.start;
                read_position = r->shape.end;
                token_name = nullptr;
                current_target.kind = in.arg;
                copyScriptBytes(in.value, in.aux);
                return r->label;
            }
        }
        return readLabelJumpFirstTime();
    }
    void readVariableRef() {
        if (const Reading* r = readings.find(read_position, ReadingKind::VariableRef)) {
            token_flags = r->shape.flags;
            token_start = r->shape.start;
            read_position = r->shape.end;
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
    void invalidateReadings() { readings.bump(); }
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
    void addNumberAlias(const char* name, int32_t value) { vars.addNumberAlias(name, value); invalidateReadings(); }
    void addTextAlias(const char* name, const char* text) { vars.addTextAlias(name, text); invalidateReadings(); }
    void setIntLimit(int32_t n, int32_t lower, int32_t upper) { vars.setIntLimit(n, lower, upper); }

    // definereset: every slot, array and alias cleared; clickstr off; read history off.
    void resetAll();
    // game / reset: numbers and texts of the slots below global_border cleared.
    void resetGameVariables();

private:
    // helpers defined in the .cpp files
    void loadPart(ScriptForm form, const std::function<size_t(char* to, size_t room)>& read);
    bool loadMappedPart(FILE* file, ScriptForm form);
    void decodeBlock(const uint8_t* in, uint8_t* out, size_t length, ScriptForm form, uint32_t* key_index);
    // How the bytes of a block are still scrambled: a key pattern for the XOR
    // forms (none: as they are), for the rotating key from the block's phase.
    struct BlockKey {
        const uint8_t* pattern = nullptr;
        bool rotating = false;
        uint32_t phase = 0;
    };
    size_t convertBlock(const char* in, size_t length, bool last_block, const BlockKey& key);
    size_t convertAndNumber(const char* in, size_t length, char* out, size_t* done, const BlockKey& key, char first_byte);
    void finishPart();
    void resetText();
    void addLabelAt(ScriptPosition star, int line);
    void readLabelLine(LabelEntry* entry) const;
    void scanLines(int upto);
    void noteLineStart(int p, int line, int upto);
    void resolveLabels();
    void buildLabelSlots();
    void readHeader();
    void finishLoading();
    // The line feed offsets, counted once: the script does not change after loading.
    const std::vector<ScriptPosition>& lineFeeds() const;
    // Line feeds before pos (pos clamped to the script).
    int lineFeedsBefore(ScriptPosition pos) const;
    // The NUL padding after the script stops these at the end.
    void skipBlanks(ScriptPosition* pos) const {
        const char* s = script_text.data();
        ScriptPosition p = *pos;
        while (s[p] == ' ' || s[p] == '\t') ++p;
        *pos = p;
    }
    // Blanks, then an optional ',' (recorded) and the blanks after it.
    void finishArgument() {
        skipBlanks(&read_position);
        if (script_text[static_cast<size_t>(read_position)] == ',') {
            token_flags |= COMMA_FOLLOWS;
            ++read_position;
            skipBlanks(&read_position);
        }
    }
    [[gnu::noinline]] const char* readTokenFirstTime();
    void readTextToken(ScriptPosition pos);
    void readCommandName(ScriptPosition pos);
    const char* readOtherToken(ScriptPosition pos);
    [[gnu::always_inline]] inline const char* readCommandNameFirstTime(ScriptPosition pos);
    void appendToken(const char* bytes, int length);
    // token_buffer = script bytes [from, from + length) (at most TOKEN_BUFFER_SIZE - 2).
    // A short text goes in one fixed-size copy: the NUL padding after the
    // script is longer than the copy can read past its end.
    void copyScriptBytes(ScriptPosition from, size_t length) {
        token_name = nullptr;
        const char* src = script_text.data() + from;
        if (length <= 16) std::memcpy(token_buffer, src, 16);
        else std::memcpy(token_buffer, src, length);
        token_length = static_cast<int>(length);
        token_buffer[length] = '\0';
    }
    void clearToken() {
        token_name = nullptr;
        token_length = 0;
        token_buffer[0] = '\0';
    }
    void markRead(ScriptPosition pos);
    bool inClickstr(const char* p) const;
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
            return vars.at(in.value).number;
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
    [[gnu::noinline]] int32_t readNumberCompiled(Reading& slot);
    [[gnu::noinline]] int readLabelJumpFirstTime();
    [[gnu::noinline]] void locateFirstTime(ScriptPosition pos, int* label_index, int* line);
    [[gnu::noinline]] void readVariableRefFirstTime();
    // Runs a single operand or expression compiled at read_position, not kept.
    enum class Fragment { Operand, Expression, StrOperand };
    int32_t runFragment(Fragment fragment, TextRange* text = nullptr);

    // The entry whose name the token buffer holds, until anything else is written there.
    Reading* token_name = nullptr;
    ScriptFailure failure;
    VariableStore vars;
    ReadingStore readings;
    ArgumentEvaluator evaluator{vars, current_target};
    std::vector<ArgInstr> scratch_code;  // code too long for a slot
    static constexpr size_t FRAGMENT_OPS = 32;
    ArgInstr fragment_code[FRAGMENT_OPS];  // operands read once, not kept
    CompiledArgument scratch_shape;

    // Hooks.
    FatalExit fatal_exit;
    ErrorPosition error_position;
    LabelLogHook label_log_hook;
    std::vector<uint8_t> reported_labels;  // by label index: the hook was told
    void reportLabel(int index);

    // Script buffer.
    ScriptBuffer script_text;  // script_length bytes, then NUL padding
    int script_length = 0;
    uint32_t load_generation = 0;
    std::string script_directory;
    int label_count = 0;
    std::vector<LabelEntry> labels;
    // Offsets of the script's line feeds, in order; built on first use by the
    // line lookups (loading stays a single pass), dropped when the script is replaced.
    mutable std::vector<ScriptPosition> line_feeds;
    mutable bool line_feeds_built = false;
    // Open-addressing hash of the label names: each slot holds a label index
    // or -1; a name's slot holds its first label in script order. Empty until
    // the first lookup after loading.
    std::vector<int> label_slots;
    int script_resolution = 0;
    int32_t global_border = 200;
    uint8_t key_table[256];
    bool key_table_present = false;
    // What only loading needs, made when a load starts and dropped when it
    // ends: the label indexing as it goes (scanned up to index_scan, line
    // feeds so far, line starts that begin with a blank or '*' {position,
    // line}), the copies of blocks, the key table for byte pairs and the
    // line-end state carried across the blocks of one file.
    struct LoadingState {
        int index_scan = 0;
        int index_lines = 0;
        bool first_line_noted = false;
        std::vector<std::pair<int, int>> line_candidates;
        std::vector<size_t> unfinished_labels;  // entries whose line was not all written yet
        std::vector<std::pair<int, int>> line_starts;  // found by the vectorised pass, noted once written
        std::vector<uint8_t> rest_copy;  // the bytes of a block converted the general way
        std::vector<uint8_t> block_copy;  // a mapped block that is decoded, or the last one
        std::vector<uint16_t> key_pairs;  // while a KeyTable file is read
        bool cr_pending = false;
    };
    std::unique_ptr<LoadingState> loading;

    // Tokenizer.
    char token_buffer[TOKEN_BUFFER_SIZE];
    int token_length = 0;
    char token_copy[TOKEN_BUFFER_SIZE];
    char held_text[TOKEN_BUFFER_SIZE];
    int held_offset = 0;
    ScriptPosition token_start = 0;
    ScriptPosition read_position = 0;
    ScriptPosition saved_token_start = 0;
    ScriptPosition saved_read_position = 0;
    bool text_token = false;
    int token_flags = 0;
    bool read_history_on = false;
    std::vector<uint8_t> read_marks;
    bool token_was_read = false;
    std::string clickstr_chars;

    // Variables.
    VariableRef current_target;
    VariableRef held_target;
    char operand_buffer[TOKEN_BUFFER_SIZE];
    int operand_length = 0;
};

// Writes value as full-width Shift_JIS digits (fill, minus sign, digits), NUL-terminated.
// width -1: as many characters as needed; a smaller width drops the lowest digits;
// a larger one puts fill characters (full-width space, or full-width 0 with zero_fill) first.
// Returns the bytes written (2 per character). out must hold WIDE_DIGITS_BUFFER bytes.
int formatWideDigits(int32_t value, int width, bool zero_fill, char* out);
