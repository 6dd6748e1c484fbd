// Tokenizer: cuts tokens out of a script text it does not own, from the read
// position on, into the token buffer; the position operations that jumps,
// calls and argument readers use; the read marks; the click-wait characters.
//
// The argument readers of the script source share the token buffer and the
// position with it (they read where the last token ended and join texts into
// the buffer), so the script source reaches its cursor fields directly.
//
// The text is followed by NUL padding (at least 32 bytes) and every scan also
// stops at its length: reading never goes outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/zeroed_memory.h"
#include "script/reading_store.h"
#include "script/script_failure.h"
#include "script/script_types.h"

constexpr int TOKEN_BUFFER_SIZE = 2048;  // token_buffer, token_copy, held_text
constexpr int WIDE_DIGITS_MAX_WIDTH = 128;  // wider requests are written this wide
constexpr int WIDE_DIGITS_BUFFER = 2 * WIDE_DIGITS_MAX_WIDTH + 1;

// How a text line shows the variables written in it: each reads at the
// tokenizer's read_position and moves it past what it read. Without one, the
// bytes of a '%', '?' or '$' are copied as they are.
struct TextExpansion {
    void* context = nullptr;
    // The value of the number operand ('%n' or '?n[..]') there.
    int32_t (*number)(void* context) = nullptr;
    // The text of the string variable ('$n') there.
    const std::string& (*text)(void* context) = nullptr;
};

class Tokenizer {
public:
    // Command names read once are kept in store (as Name readings).
    explicit Tokenizer(ReadingStore& store);
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Where a full token buffer is reported. The default prints the script
    // error with this token buffer and exits with -1.
    void setFailure(const ScriptFailure& to) { failure = to; }
    void setTextExpansion(const TextExpansion& expansion) { text_expansion = expansion; }
    // A new text to read (length bytes, then NUL padding): positions at its
    // start, no read marks; the reading store moves on (nothing read at a
    // position of an older text is kept).
    void attach(const char* text, int length);

    // Reads one token at read_position into token_buffer.
    const char* readToken() {
        if (readKnownName() != nullptr) return token_buffer;
        return readTokenFirstTime();
    }
    // readToken when a command name was read at read_position before: as it
    // was, without looking at the text; its dispatch note. Null (nothing
    // read) otherwise.
    NameDispatch* readKnownName() {
        if (Reading* known = names.findName(read_position)) return takeKnownName(known);
        return nullptr;
    }
    // readKnownName with the name's reading at read_position found.
    NameDispatch* takeKnownName(Reading* known) {
        token_start = read_position;
        token_name = known;
        text_token = false;
        token_was_read = false;
        if (read_history_on) markRead(known->shape.start);
        // Most names fit in one 16-byte copy.
        if (known->count < 16) std::memcpy(token_buffer, known->token.name, 16);
        else std::memcpy(token_buffer, known->token.name, Reading::NAME_BYTES);
        token_length = known->count;
        token_flags = known->shape.flags;
        read_position = known->shape.end;
        return &known->token.dispatch;
    }
    // readToken when readKnownName found nothing.
    const char* readNewToken() { return readTokenFirstTime(); }
    // When the next token is a line feed: moves past it as readToken would (its
    // read mark included) and gives true. Only the next readToken may follow:
    // the token buffer and fields still describe the token before.
    bool passLineFeed() {
        ScriptPosition pos = read_position;
        // The argument readers stop after the blanks: the line feed is
        // usually the very next byte.
        if (text[pos] != '\n') {
            if (text[pos] != ' ' && text[pos] != '\t') return false;
            skipBlanks(&pos);
            if (text[pos] != '\n') return false;
        }
        if (read_history_on) markRead(pos);
        read_position = pos + 1;
        const char next = text[pos + 1];
        if (next == ' ' || next == '\t' || next == ',') finishArgument();
        return true;
    }
    // Reads a name or label argument into token_buffer.
    const char* readName();
    bool tokenStartsWith(const char* word) const;
    // Skips blanks at read_position; true when the next characters, lower-cased, equal word.
    bool nextWordIs(const char* word) {
        skipBlanks(&read_position);
        const char* p = text + read_position;
        // A mismatch at the NUL padding ends the comparison inside the buffer.
        for (size_t i = 0; word[i] != '\0'; ++i) {
            const char c = p[i] >= 'A' && p[i] <= 'Z' ? static_cast<char>(p[i] + ('a' - 'A')) : p[i];
            if (c != word[i]) return false;
        }
        return true;
    }
    // The byte after the blanks at read_position (read_position stays).
    char nextByte() const {
        ScriptPosition p = read_position;
        while (text[p] == ' ' || text[p] == '\t') ++p;
        return text[p];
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
    // What holdText kept, without putting it back.
    const char* heldText() const { return held_text; }
    int heldOffset() const { return held_offset; }
    // Appends one byte, NUL-terminated; a full buffer (2047 bytes) is a script error.
    void addStringBuffer(char byte);
    // Appends the page-per-line wait character, before a final line feed if there is one.
    void appendPageWait(char wait_character);
    // Removes the first n bytes of token_buffer (the dispatch drops a leading '_').
    void eraseTokenPrefix(int n);
    // Replaces token_buffer (commands that hand a text to the text display).
    void setTokenBuffer(const char* bytes);

    // Two-byte characters after which text waits for a click; nullptr or "" clears.
    void setClickstr(const char* characters);
    // At p (NUL-terminated text): 1 at '@' or '\', 0 when no wait here, 2 when it waits after this character.
    int clickstrMatch(const char* p, bool nested) const;

    const char* tokenBuffer() const { return token_buffer; }
    // The dispatch note of the command name in the token buffer, while the
    // buffer holds it exactly as read at its position; null otherwise.
    NameDispatch* tokenNameDispatch() { return token_name ? &token_name->token.dispatch : nullptr; }
    // True when the token buffer holds a name kept in the store (it has a note).
    bool tokenNameKept() const { return token_name != nullptr; }
    int tokenLength() const { return token_length; }
    bool isTextToken() const { return text_token; }
    int tokenFlags() const { return token_flags; }
    bool commaFollows() const { return (token_flags & COMMA_FOLLOWS) != 0; }
    ScriptPosition tokenStart() const { return token_start; }
    ScriptPosition readPosition() const { return read_position; }
    // True when read_position is at the end of the text (tokens there are empty).
    bool atEnd() const { return read_position >= script_length; }

    // Read history: one bit per byte of the text.
    void setReadHistoryOn(bool on) {
        read_history_on = on;
        if (on) makeReadMarks();
    }
    bool readHistoryOn() const { return read_history_on; }
    bool tokenWasRead() const { return token_was_read; }
    std::vector<uint8_t>& readMarks() {
        makeReadMarks();
        return read_marks;
    }

private:
    friend class ScriptSource;  // the argument readers: the shared cursor below

    // The NUL padding after the text stops these at the end.
    void skipBlanks(ScriptPosition* pos) const {
        ScriptPosition p = *pos;
        while (text[p] == ' ' || text[p] == '\t') ++p;
        *pos = p;
    }
    // Blanks, then an optional ',' (recorded) and the blanks after it.
    void finishArgument() {
        skipBlanks(&read_position);
        if (text[read_position] == ',') {
            token_flags |= COMMA_FOLLOWS;
            ++read_position;
            skipBlanks(&read_position);
        }
    }
    // token_buffer = script bytes [from, from + length) (at most TOKEN_BUFFER_SIZE - 2).
    // A short text goes in one fixed-size copy: the NUL padding after the
    // text is longer than the copy can read past its end.
    void copyScriptBytes(ScriptPosition from, size_t length) {
        token_name = nullptr;
        const char* src = text + from;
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
    [[noreturn]] void fail(const char* message) const { failure.error(message); }
    [[gnu::noinline]] const char* readTokenFirstTime();
    void readTextToken(ScriptPosition pos);
    void readCommandName(ScriptPosition pos);
    const char* readOtherToken(ScriptPosition pos);
    [[gnu::noinline]] const char* readCommandNameFirstTime(ScriptPosition pos);
    // A name read where one was read before is kept in the store (start:
    // token_start; pos: after the blanks).
    [[gnu::always_inline]] inline const char* keepNameReadAgain(ScriptPosition start, ScriptPosition pos);
    [[gnu::noinline]] const char* keepName(ScriptPosition pos);
    void appendToken(const char* bytes, int length);
    void appendStringVariable();
    void markRead(ScriptPosition pos);
    // The read marks of a new text are made empty when first needed: a text
    // read without read history never has them written.
    void makeReadMarks() {
        if (read_marks_made) return;
        read_marks.assign(read_marks_length, 0);
        read_marks_made = true;
    }
    bool inClickstr(const char* p) const;

    ReadingStore& names;
    ScriptFailure failure;
    TextExpansion text_expansion;
    const char* text;  // script_length bytes, then NUL padding
    int script_length = 0;

    // The shared cursor.
    char token_buffer[TOKEN_BUFFER_SIZE];
    int token_length = 0;
    // The entry whose name the token buffer holds, until anything else is written there.
    Reading* token_name = nullptr;
    ScriptPosition token_start = 0;
    ScriptPosition read_position = 0;
    uint8_t token_flags = 0;
    // What else the last compiled argument an argument reader took carries
    // (its marks and counts): the readers copy its shape here whole, in one
    // copy with the positions and flags. Nothing reads it.
    uint8_t shape_rest[sizeof(CompiledArgument) - 2 * sizeof(ScriptPosition) - 1] = {};

    char token_copy[TOKEN_BUFFER_SIZE];
    char held_text[TOKEN_BUFFER_SIZE];
    int held_offset = 0;
    ScriptPosition saved_token_start = 0;
    ScriptPosition saved_read_position = 0;
    bool text_token = false;
    bool token_was_read = false;  // beside text_token: a token sets both at once
    bool read_history_on = false;
    std::vector<uint8_t> read_marks;
    size_t read_marks_length = 1;  // what read_marks holds once made: a bit per byte of the text
    bool read_marks_made = true;
    // A byte per eight positions of the text: a command name has been read
    // there once (a name sharing the byte with another is kept one reading early).
    // A name is kept in the store only when it is read at its place again:
    // most lines of a game run once, and keeping their names would be wasted.
    // Fresh zero memory for each text: only the bytes of names run are written.
    ZeroedBytes names_seen;
    std::string clickstr_chars;
};

// Writes value as full-width Shift_JIS digits (fill, minus sign, digits), NUL-terminated.
// width -1: as many characters as needed; a smaller width drops the lowest digits;
// a larger one puts fill characters (full-width space, or full-width 0 with zero_fill) first.
// Returns the bytes written (2 per character). out must hold WIDE_DIGITS_BUFFER bytes.
int formatWideDigits(int32_t value, int width, bool zero_fill, char* out);
