// Finding, reading and descrambling the script; the header line; the label index.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "script/char_class.h"
#include "script/script_messages.h"
#include "script/script_source.h"

namespace {

// Zero bytes kept after the script so that a scan that looks a few bytes ahead
// (the header items, two-byte characters) always reads inside the buffer.
constexpr size_t SCRIPT_PADDING = 16;
constexpr size_t READ_BLOCK = 64 * 1024;
constexpr uint8_t ROTATING_KEY[5] = {0x3A, 0x61, 0xC2, 0x1F, 0x9E};

using script_chars::isBlank;
using script_chars::isNameChar;
using script_chars::lowerAscii;

long fileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size < 0 ? 0 : size;
}

// Opens part i of a Plain script: "%d.txt", or else "%02d.txt".
FILE* openPlainPart(const std::string& directory, int i) {
    char name[16];
    std::snprintf(name, sizeof name, script_messages::PLAIN_PART_FORMAT, i);
    FILE* file = platformOpen((directory + name).c_str(), "rb");
    if (file) return file;
    std::snprintf(name, sizeof name, script_messages::PLAIN_PART_FORMAT_TWO_DIGITS, i);
    return platformOpen((directory + name).c_str(), "rb");
}

}  // namespace

ScriptSource::ScriptSource() : fixed_slots(FIXED_SLOTS) {
    installKeyTable(nullptr);
    script_text.assign(SCRIPT_PADDING, '\0');
    labels.resize(1);  // the sentinel alone
    token_buffer[0] = token_copy[0] = held_text[0] = operand_buffer[0] = '\0';
    read_marks.assign(1, 0);
}

void ScriptSource::setFatalExit(FatalExit exit_function) { fatal_exit = std::move(exit_function); }
void ScriptSource::setErrorPosition(ErrorPosition position) { error_position = std::move(position); }
void ScriptSource::setLabelLogHook(LabelLogHook hook) { label_log_hook = std::move(hook); }
void ScriptSource::setFileLogQuery(FileLogQuery query) { file_log_query = std::move(query); }

void ScriptSource::fatalExit() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (fatal_exit) fatal_exit();
    std::exit(-1);
}

void ScriptSource::scriptError(const char* message) {
    std::fprintf(stderr, script_messages::SCRIPT_ERROR_FORMAT, message, token_buffer);
    fatalExit();
}

void ScriptSource::parseError(const char* message, const char* detail) {
    std::string label;
    int line = 0;
    if (error_position) error_position(&label, &line);
    if (detail)
        std::fprintf(stderr, script_messages::PARSE_ERROR_DETAIL_FORMAT, label.c_str(), line, message, detail);
    else
        std::fprintf(stderr, script_messages::PARSE_ERROR_FORMAT, label.c_str(), line, message);
    fatalExit();
}

void ScriptSource::installKeyTable(const uint8_t* table) {
    for (int i = 0; i < 256; ++i) key_table[i] = table ? table[i] : static_cast<uint8_t>(i);
    key_table_present = table != nullptr;
}

// ---- Reading ---------------------------------------------------------------

int ScriptSource::loadScript(const std::string& directory) {
    namespace m = script_messages;
    script_directory = directory;
    script_text.assign(SCRIPT_PADDING, '\0');
    script_length = 0;

    FILE* first = platformOpen((directory + "0.txt").c_str(), "rb");
    if (!first) first = platformOpen((directory + "00.txt").c_str(), "rb");
    if (first) {
        size_t total = static_cast<size_t>(fileSize(first)) + 1;
        FILE* parts[100] = {first};
        for (int i = 1; i < 100; ++i) {
            parts[i] = openPlainPart(directory, i);
            if (parts[i]) total += static_cast<size_t>(fileSize(parts[i])) + 1;
        }
        script_text.reserve(total + SCRIPT_PADDING);
        for (FILE* part : parts) {
            if (!part) continue;
            readScriptSub(part, ScriptForm::Plain);
            std::fclose(part);
        }
    } else {
        struct Candidate { const char* name; ScriptForm form; };
        const Candidate candidates[] = {{m::ROTATING_XOR_FILE, ScriptForm::RotatingXor},
                                        {m::KEY_TABLE_FILE, ScriptForm::KeyTable},
                                        {m::BYTE_XOR_FILE, ScriptForm::ByteXor}};
        FILE* file = nullptr;
        ScriptForm form = ScriptForm::Plain;
        for (const Candidate& c : candidates) {
            file = platformOpen((directory + c.name).c_str(), "rb");
            if (file) { form = c.form; break; }
        }
        if (!file) {
            std::fputs(m::NO_SCRIPT_FILE, stderr);
            return -1;
        }
        script_text.reserve(static_cast<size_t>(fileSize(file)) + 1 + SCRIPT_PADDING);
        readScriptSub(file, form);
        std::fclose(file);
    }
    finishLoading();
    return 0;
}

void ScriptSource::loadScriptFromParts(const std::vector<std::pair<const uint8_t*, size_t>>& parts,
                                       ScriptForm form) {
    script_text.assign(SCRIPT_PADDING, '\0');
    script_length = 0;
    for (const auto& part : parts) {
        if (form == ScriptForm::KeyTable && !key_table_present) scriptError(script_messages::KEY_TABLE_MISSING);
        at_line_start = true;
        cr_pending = false;
        uint32_t key_index = 0;
        std::vector<uint8_t> block;
        for (size_t done = 0; done < part.second; done += READ_BLOCK) {
            size_t n = std::min(READ_BLOCK, part.second - done);
            block.assign(part.first + done, part.first + done + n);
            appendDecoded(block.data(), n, form, &key_index);
        }
        finishPart();
    }
    finishLoading();
}

void ScriptSource::readScriptSub(FILE* file, ScriptForm form) {
    if (form == ScriptForm::KeyTable && !key_table_present) scriptError(script_messages::KEY_TABLE_MISSING);
    at_line_start = true;
    cr_pending = false;
    uint32_t key_index = 0;
    std::vector<uint8_t> block(READ_BLOCK);
    size_t n;
    while ((n = std::fread(block.data(), 1, READ_BLOCK, file)) > 0) appendDecoded(block.data(), n, form, &key_index);
    finishPart();
}

// Descrambles a block in place and writes it through the line-end state machine:
// CR LF and a lone CR both become one LF. The label count is taken from the
// finished buffer (a '*' that is the first non-blank byte of a line), which
// gives the count the byte-wise machine would.
void ScriptSource::appendDecoded(uint8_t* data, size_t length, ScriptForm form, uint32_t* key_index) {
    switch (form) {
    case ScriptForm::Plain:
        break;
    case ScriptForm::ByteXor:
        for (size_t i = 0; i < length; ++i) data[i] ^= SCRIPT_BYTE_KEY;
        break;
    case ScriptForm::RotatingXor: {
        // A key stream long enough for any phase: XOR with it vectorises.
        static const struct Stream {
            uint8_t bytes[READ_BLOCK + 5];
            Stream() { for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = ROTATING_KEY[i % 5]; }
        } stream;
        const uint8_t* key = stream.bytes + (*key_index % 5);
        for (size_t i = 0; i < length; ++i) data[i] ^= key[i];
        *key_index = static_cast<uint32_t>((*key_index + length) % 5);
        break;
    }
    case ScriptForm::KeyTable: {
        uint8_t table[256];
        for (int b = 0; b < 256; ++b) table[b] = key_table[b] ^ SCRIPT_BYTE_KEY;
        for (size_t i = 0; i < length; ++i) data[i] = table[data[i]];
        break;
    }
    }

    // Room for every byte plus the line feed a pending CR may add.
    size_t needed = static_cast<size_t>(script_length) + length + 2 + SCRIPT_PADDING;
    if (script_text.size() < needed) script_text.resize(std::max(needed, script_text.size() * 2));
    char* out = script_text.data() + script_length;
    const char* in = reinterpret_cast<const char*>(data);
    const char* end = in + length;
    if (cr_pending && in < end) {
        cr_pending = false;
        *out++ = '\n';
        if (*in == '\n') ++in;
    }
    while (in < end) {
        const char* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
        const char* stop = cr ? cr : end;
        std::memcpy(out, in, static_cast<size_t>(stop - in));
        out += stop - in;
        in = stop;
        if (!cr) break;
        ++in;  // the CR itself
        if (in == end) { cr_pending = true; break; }
        *out++ = '\n';
        if (*in == '\n') ++in;
    }
    script_length = static_cast<int>(out - script_text.data());
}

// End of one file: close a pending CR, then the extra line feed every part gets.
void ScriptSource::finishPart() {
    size_t needed = static_cast<size_t>(script_length) + 2 + SCRIPT_PADDING;
    if (script_text.size() < needed) script_text.resize(needed);
    if (cr_pending) script_text[script_length++] = '\n';
    cr_pending = false;
    script_text[script_length++] = '\n';
}

void ScriptSource::finishLoading() {
    script_text.resize(static_cast<size_t>(script_length) + SCRIPT_PADDING);
    std::fill(script_text.begin() + script_length, script_text.end(), '\0');
    read_marks.assign(static_cast<size_t>(script_length) / 8 + 1, 0);
    label_count = 0;
    const char* s = script_text.data();
    const char* end = s + script_length;
    for (const char* p = s; p < end;) {
        while (p < end && isBlank(*p)) ++p;
        if (p < end && *p == '*') ++label_count;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        p = lf ? lf + 1 : end;
    }
    readHeader();
    indexLabels();
    token_start = read_position = 0;
}

// ";mode800,value500": the items of a leading ';' line.
void ScriptSource::readHeader() {
    script_resolution = 0;
    global_border = 200;
    if (script_length == 0 || script_text[0] != ';') return;
    const char* p = script_text.data() + 1;  // padding makes the fixed-width looks safe
    const char* end = script_text.data() + script_length;
    while (p < end) {
        if (std::strncmp(p, "mode", 4) == 0) {
            if (std::strncmp(p + 4, "800", 3) == 0) script_resolution = 1;
            else if (std::strncmp(p + 4, "400", 3) == 0) script_resolution = 2;
            else if (std::strncmp(p + 4, "320", 3) == 0) script_resolution = 3;
            else script_resolution = 0;
            p += 7;
        } else if (std::strncmp(p, "value", 5) == 0) {
            p += 5;
            while (p < end && isBlank(*p)) ++p;
            uint32_t value = 0;
            while (p < end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
            global_border = static_cast<int32_t>(value);
        } else {
            break;
        }
        if (p >= end || *p != ',') break;
        ++p;
    }
}

// ---- Label index -----------------------------------------------------------

void ScriptSource::indexLabels() {
    labels.clear();
    const char* s = script_text.data();
    const int end = script_length;
    int line = 0;
    int p = 0;
    while (p < end) {
        while (p < end && isBlank(s[p])) ++p;
        if (p < end && s[p] == '*') {
            LabelEntry entry;
            entry.header = p;
            entry.first_line = line;
            entry.line_count = 1;
            ++p;
            while (p < end && isBlank(s[p])) ++p;
            while (p < end && isNameChar(s[p])) entry.name += lowerAscii(s[p++]);
            while (p < end && isBlank(s[p])) ++p;
            if (p >= end || s[p] == '\n') {
                if (p < end) ++p;
                while (p < end && isBlank(s[p])) ++p;
                ++line;
                entry.body = p;
                labels.push_back(std::move(entry));
                continue;  // the next line is walked from its first non-blank byte
            }
            if (s[p] == ',') {
                ++p;
                while (p < end && isBlank(s[p])) ++p;
            }
            entry.body = p;
            labels.push_back(std::move(entry));
            // the rest of the label line counts as a line of its own (below)
        }
        if (!labels.empty()) ++labels.back().line_count;
        ++line;
        const char* lf = static_cast<const char*>(std::memchr(s + p, '\n', static_cast<size_t>(end - p)));
        p = lf ? static_cast<int>(lf - s) + 1 : end;
    }
    labels.emplace_back();  // sentinel: body NO_POSITION
}

int ScriptSource::findLabel(const char* name) {
    const int count = indexedLabelCount();
    for (int i = 0; i < count; ++i) {
        const std::string& label = labels[i].name;
        size_t k = 0;
        while (k < label.size() && name[k] != '\0' && lowerAscii(name[k]) == label[k]) ++k;
        if (k == label.size() && name[k] == '\0') return i;
    }
    std::vector<char> message(std::strlen(name) + sizeof script_messages::LABEL_NOT_FOUND_FORMAT);
    std::snprintf(message.data(), message.size(), script_messages::LABEL_NOT_FOUND_FORMAT, name);
    scriptError(message.data());
}

const LabelEntry& ScriptSource::lookupLabel(const char* name) {
    int index = findLabel(name);
    if (label_log_hook) label_log_hook(index);
    return labels[index];
}

const LabelEntry& ScriptSource::nextLabel(const char* name) {
    int index = findLabel(name) + 1;
    if (index < indexedLabelCount() && label_log_hook) label_log_hook(index);
    return labels[index];
}

int ScriptSource::labelIndexContaining(ScriptPosition pos) const {
    const int count = indexedLabelCount();
    if (count < 2) return 0;
    // Bodies rise in script order: the last one not after pos.
    auto after = std::upper_bound(labels.begin(), labels.begin() + count, pos,
                                  [](ScriptPosition p, const LabelEntry& e) { return p < e.body; });
    int index = static_cast<int>(after - labels.begin()) - 1;
    return index < 0 ? 0 : index;
}

int ScriptSource::lineInLabel(ScriptPosition pos) const {
    const LabelEntry& entry = labelContaining(pos);
    if (entry.header == NO_POSITION || pos <= entry.header) return 0;
    const int stop = std::min(pos, script_length);
    return static_cast<int>(std::count(script_text.data() + entry.header, script_text.data() + stop, '\n'));
}

ScriptPosition ScriptSource::addressOfLine(int line) const {
    const int count = indexedLabelCount();
    int index = 0;
    for (int i = 1; i < count && labels[i].first_line <= line; ++i) index = i;
    const LabelEntry& entry = labels[index];
    if (entry.header == NO_POSITION) return 0;
    ScriptPosition p = entry.header;
    for (int n = line - entry.first_line; n > 0 && p < script_length; --n) {
        const char* lf = static_cast<const char*>(
            std::memchr(script_text.data() + p, '\n', static_cast<size_t>(script_length - p)));
        p = lf ? static_cast<int>(lf - script_text.data()) + 1 : script_length;
    }
    return p;
}
