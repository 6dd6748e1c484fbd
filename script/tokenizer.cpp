// Cutting tokens out of the script buffer, positions, the token buffer and the
// click-wait characters.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/char_class.h"
#include "script/script_messages.h"
#include "script/tokenizer.h"

using namespace script_chars;

namespace {

// Bytes that start a text line.
bool startsText(char c) {
    if (isDigit(c) || static_cast<unsigned char>(c) >= 0x80) return true;
    switch (c) {
    case '`': case '"': case '\\': case '@': case '%': case '/': case '$':
    case '?': case '(': case '[': case '!': case ',': case '#':
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace {
const char NO_TEXT[64] = {};  // what is read before a text is attached: the end at once
}  // namespace

Tokenizer::Tokenizer(ReadingStore& store) : names(store), text(NO_TEXT) {
    failure.context = this;
    failure.script_error = [](void* self, const char* message) {
        std::fprintf(stderr, script_messages::SCRIPT_ERROR_FORMAT, message, static_cast<Tokenizer*>(self)->token_buffer);
        std::fflush(stderr);
        std::exit(-1);
    };
    // Zeroed whole: the command lookup reads a few bytes past a short name's end.
    std::memset(token_buffer, 0, sizeof token_buffer);
    token_copy[0] = held_text[0] = '\0';
    read_marks.assign(1, 0);
    names_seen.renew(1);
}

void Tokenizer::attach(const char* script, int length) {
    text = script;
    script_length = length;
    names.bump();  // what was read at a position of the old text means nothing here
    token_name = nullptr;
    read_marks.clear();
    read_marks_length = static_cast<size_t>(length) / 8 + 1;
    read_marks_made = false;
    if (read_history_on) makeReadMarks();
    names_seen.renew(static_cast<size_t>(length) / 8 + 1);
    token_start = read_position = 0;
}

void Tokenizer::appendStringVariable() {
    const std::string& value = text_expansion.text(text_expansion.context);
    appendToken(value.data(), static_cast<int>(value.size()));
}

void Tokenizer::addStringBuffer(char byte) {
    token_name = nullptr;
    if (token_length >= TOKEN_BUFFER_SIZE - 1) fail(script_messages::STRING_BUFFER_FULL);
    token_buffer[token_length++] = byte;
    token_buffer[token_length] = '\0';
}

void Tokenizer::appendToken(const char* bytes, int length) {
    token_name = nullptr;
    if (length > TOKEN_BUFFER_SIZE - 1 - token_length) fail(script_messages::STRING_BUFFER_FULL);
    std::memcpy(token_buffer + token_length, bytes, static_cast<size_t>(length));
    token_length += length;
    token_buffer[token_length] = '\0';
}


void Tokenizer::markRead(ScriptPosition pos) {
    size_t byte = static_cast<size_t>(pos) / 8;
    if (byte >= read_marks.size()) return;
    uint8_t bit = static_cast<uint8_t>(1u << (pos % 8));
    token_was_read = (read_marks[byte] & bit) != 0;
    read_marks[byte] |= bit;
}

const char* Tokenizer::readTokenFirstTime() {
    const char* const s = text;
    const ScriptPosition start = read_position;
    token_start = start;
    token_name = nullptr;
    text_token = false;
    token_flags = 0;
    token_was_read = false;
    ScriptPosition pos = start;
    skipBlanks(&pos);
    if (read_history_on) markRead(pos);

    // Line feeds are half of all tokens and command names most of the rest: both
    // are read here directly, everything else by the general loop.
    const char c = s[pos];
    if (hasClass(c, CLASS_SMALL)) {
        // Most names are a small letter, then a few more and digits, followed
        // by a blank or a line feed: they are copied as they stand.
        const char* const name = s + pos;
        const char* p = name + 1;
        while (hasClass(*p, CLASS_SMALL | CLASS_DIGIT)) ++p;  // the NUL padding ends it
        const size_t length = static_cast<size_t>(p - name);
        if (length >= 16 || isNameChar(*p)) return readCommandNameFirstTime(pos);  // capitals, '_', long
        std::memcpy(token_buffer, name, 16);  // inside the text and its NUL padding
        token_buffer[length] = '\0';
        token_length = static_cast<int>(length);
        // As finishArgument: mostly one blank or none.
        if (*p == ' ') ++p;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == ',') {
            token_flags = COMMA_FOLLOWS;
            ++p;
            while (*p == ' ' || *p == '\t') ++p;
        }
        read_position = static_cast<ScriptPosition>(p - s);
        return keepNameReadAgain(start, pos);
    }
    if (c == '\n') {
        token_buffer[0] = '\n';
        token_buffer[1] = '\0';
        token_length = 1;
        if (read_history_on) token_was_read = true;  // separators always count as read
        read_position = pos + 1;
    } else if (isLetter(c) || c == '_') {
        return readCommandNameFirstTime(pos);
    } else {
        return readOtherToken(pos);
    }
    finishArgument();
    return token_buffer;
}

const char* Tokenizer::readCommandNameFirstTime(ScriptPosition pos) {
    readCommandName(pos);
    finishArgument();
    return keepNameReadAgain(token_start, pos);
}

// One mark per eight positions: names that start close together share it,
// which only keeps the later name one reading early. (A mark a byte costs
// an eighth of the script's length, as the read marks do.)
const char* Tokenizer::keepNameReadAgain(ScriptPosition start, ScriptPosition pos) {
    uint8_t& seen = names_seen[static_cast<size_t>(start) / 8];
    if (!seen) {
        seen = 1;
        return token_buffer;
    }
    return keepName(pos);
}

const char* Tokenizer::keepName(ScriptPosition pos) {
    if (token_length < Reading::NAME_BYTES) {
        Reading& known = names.claim(token_start, ReadingKind::Name);
        known.shape = CompiledArgument();
        known.shape.start = pos;  // after the blanks: where its read mark goes
        known.shape.end = read_position;
        known.shape.flags = static_cast<uint8_t>(token_flags);
        known.count = static_cast<uint8_t>(token_length);
        std::memcpy(known.token.name, token_buffer, Reading::NAME_BYTES);
        known.token.dispatch = NameDispatch();
        token_name = &known;
    }
    return token_buffer;
}

// A command name, lower-cased as it is copied.
void Tokenizer::readCommandName(ScriptPosition pos) {
    const char* s = text;
    ScriptPosition stop = pos;
    char* out = token_buffer;
    while (isNameChar(s[stop])) {
        if (stop - pos == TOKEN_BUFFER_SIZE - 1) {  // the message shows the token as still empty
            clearToken();
            fail(script_messages::STRING_BUFFER_FULL);
        }
        *out++ = lowerAscii(s[stop++]);
    }
    *out = '\0';
    token_length = static_cast<int>(out - token_buffer);
    read_position = stop;
}

// Every token but a line feed or a command name, from pos (after the blanks).
const char* Tokenizer::readOtherToken(ScriptPosition pos) {
    const char* s = text;
    clearToken();
    for (;;) {
        const char c = s[pos];
        if (c == ';') {  // comment: through its line feed, which is read again as a token
            ScriptPosition stop = pos;
            while (stop < script_length && s[stop] != '\n') ++stop;
            appendToken(s + pos, stop - pos + (stop < script_length ? 1 : 0));
            read_position = stop;
            break;
        }
        if (startsText(c)) {
            readTextToken(pos);
            break;
        }
        if (isLetter(c) || c == '_') {  // after bytes that start no token
            readCommandName(pos);
            break;
        }
        if (c == '*') {
            read_position = pos;
            return readName();
        }
        if (c == '\n' || c == '~' || c == ':') {
            addStringBuffer(c);
            if (read_history_on) token_was_read = true;  // separators always count as read
            read_position = pos + 1;
            break;
        }
        if (c == '\0') {  // the end, or a NUL inside the script (skipped by the dispatch): an empty token
            read_position = pos;
            break;
        }
        std::fprintf(stderr, script_messages::UNKNOWN_HEADING_FORMAT, c, static_cast<unsigned>(static_cast<unsigned char>(c)));
        ++pos;
    }
    finishArgument();
    return token_buffer;
}

// The rest of the line, with %n / ?n[..] shown as full-width digits and $n as its text.
void Tokenizer::readTextToken(ScriptPosition pos) {
    const char* s = text;
    text_token = true;
    while (pos < script_length) {
        const char c = s[pos];
        if (c == '\n') break;
        if (isLeadByte(c)) {
            if (pos + 1 >= script_length || s[pos + 1] == '\n') {  // a lone lead byte ends the text
                addStringBuffer(c);
                ++pos;
                break;
            }
            appendToken(s + pos, 2);
            pos += 2;
            continue;
        }
        if ((c == '%' || c == '?') && text_expansion.number) {
            read_position = pos;
            int32_t value = text_expansion.number(text_expansion.context);
            char digits[WIDE_DIGITS_BUFFER];
            int length = formatWideDigits(value, -1, false, digits);
            appendToken(digits, length);
            pos = read_position;
            skipBlanks(&pos);
            continue;
        }
        if (c == '$' && text_expansion.text) {
            read_position = pos;
            appendStringVariable();
            pos = read_position;
            skipBlanks(&pos);
            continue;
        }
        addStringBuffer(c);
        ++pos;
    }
    read_position = pos;
}

const char* Tokenizer::readName() {
    const char* s = text;
    token_flags = 0;
    skipBlanks(&read_position);
    token_start = read_position;
    clearToken();
    const char c = s[read_position];
    if (c == '$') {
        if (text_expansion.text) appendStringVariable();
    } else if (isLetter(c) || c == '_' || c == '*') {
        addStringBuffer(lowerAscii(c));
        ++read_position;
        if (c == '*') skipBlanks(&read_position);
        while (isNameChar(s[read_position])) addStringBuffer(lowerAscii(s[read_position++]));
    }
    finishArgument();
    return token_buffer;
}

bool Tokenizer::tokenStartsWith(const char* word) const {
    return std::strncmp(token_buffer, word, std::strlen(word)) == 0;
}

bool Tokenizer::skipCommandRest() {
    const char* s = text;
    ScriptPosition pos = token_start;
    skipBlanks(&pos);
    bool in_quotes = false;
    bool two_byte_seen = false;  // outside quotes: from here on ':' and ';' are text
    while (pos < script_length) {
        const char c = s[pos];
        if (c == '\n') {
            if (two_byte_seen) {
                read_position = pos + 1;
                return true;
            }
            break;
        }
        if ((c == ':' || c == ';') && !in_quotes && !two_byte_seen) break;
        if (c == '"') {
            in_quotes = !in_quotes;
            ++pos;
        } else if (isLeadByte(c)) {
            if (!in_quotes) two_byte_seen = true;
            pos += (pos + 1 < script_length && s[pos + 1] != '\n') ? 2 : 1;
        } else {
            ++pos;
        }
    }
    read_position = pos;
    return false;
}

void Tokenizer::skipLines(int n) {
    const char* s = text;
    ScriptPosition pos = token_start;
    for (; n > 0 && pos < script_length; --n) {
        const void* lf = std::memchr(s + pos, '\n', static_cast<size_t>(script_length - pos));
        pos = lf ? static_cast<ScriptPosition>(static_cast<const char*>(lf) - s) + 1 : script_length;
    }
    token_start = read_position = pos;
}


void Tokenizer::pushPosition(ScriptPosition pos) {
    saved_token_start = token_start;
    saved_read_position = read_position;
    setPosition(pos);
}

void Tokenizer::popPosition() {
    token_start = saved_token_start;
    read_position = saved_read_position;
}

const char* Tokenizer::copyToken() {
    std::memcpy(token_copy, token_buffer, static_cast<size_t>(token_length) + 1);
    return token_copy;
}

void Tokenizer::holdText(int offset) {
    std::memcpy(held_text, token_buffer, static_cast<size_t>(token_length) + 1);
    held_offset = offset;
}

int Tokenizer::restoreText() {
    token_name = nullptr;
    token_length = static_cast<int>(std::strlen(held_text));
    std::memcpy(token_buffer, held_text, static_cast<size_t>(token_length) + 1);
    text_token = true;
    return held_offset;
}

void Tokenizer::appendPageWait(char wait_character) {
    token_name = nullptr;
    if (token_length > 0 && token_buffer[token_length - 1] == '\n') {
        token_buffer[token_length - 1] = wait_character;
        addStringBuffer('\n');
    } else {
        addStringBuffer(wait_character);
    }
}

void Tokenizer::eraseTokenPrefix(int n) {
    if (n <= 0) return;
    token_name = nullptr;
    if (n > token_length) n = token_length;
    std::memmove(token_buffer, token_buffer + n, static_cast<size_t>(token_length - n) + 1);
    token_length -= n;
}

void Tokenizer::setTokenBuffer(const char* bytes) {
    clearToken();
    appendToken(bytes, static_cast<int>(std::strlen(bytes)));
}

void Tokenizer::setClickstr(const char* characters) { clickstr_chars = characters ? characters : ""; }

bool Tokenizer::inClickstr(const char* p) const {
    const std::string& list = clickstr_chars;
    for (size_t i = 0; i < list.size();) {
        if (isLeadByte(list[i]) && i + 1 < list.size()) {
            if (p[0] == list[i] && p[1] == list[i + 1]) return true;
            i += 2;
        } else {
            if (p[0] == list[i] && !isLeadByte(p[0])) return true;
            ++i;
        }
    }
    return false;
}

int Tokenizer::clickstrMatch(const char* p, bool nested) const {
    if (p[0] == '@' || p[0] == '\\') return 1;
    if (clickstr_chars.empty() || p[0] == '\0' || !inClickstr(p)) return 0;
    if (nested) return 2;
    // p[1] matched a list byte, so p[2] is inside the text (at worst its NUL).
    const char* next = p + (isLeadByte(p[0]) ? 2 : 1);
    if (next[0] == '@' || next[0] == '\\') return 0;
    if (next[0] != '\0' && inClickstr(next)) return 0;
    return 2;
}

int formatWideDigits(int32_t value, int width, bool zero_fill, char* out) {
    static const char ZERO[2] = {'\x82', '\x4F'};
    static const char MINUS[2] = {'\x81', '\x7C'};
    static const char SPACE[2] = {'\x81', '\x40'};
    const bool negative = value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[10];
    int digit_count = 0;
    do {
        digits[digit_count++] = static_cast<char>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int needed = digit_count + (negative ? 1 : 0);
    if (width < 0) width = needed;
    if (width > WIDE_DIGITS_MAX_WIDTH) width = WIDE_DIGITS_MAX_WIDTH;

    int written = 0;
    auto put = [&](const char* two) { out[written++] = two[0]; out[written++] = two[1]; };
    for (int i = needed; i < width; ++i) put(zero_fill ? ZERO : SPACE);
    int room = width;
    if (negative && room > 0) { put(MINUS); --room; }
    // Too narrow: the leading digits stay, the lowest are dropped.
    for (int i = digit_count - 1; i >= 0 && room > 0; --i, --room) {
        const char wide[2] = {'\x82', static_cast<char>(0x4F + digits[i])};
        put(wide);
    }
    out[written] = '\0';
    return written;
}
