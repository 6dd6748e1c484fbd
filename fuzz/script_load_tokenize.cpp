// Loads arbitrary bytes as a script (the first byte picks the form), then reads
// it the way the execution loop and the command handlers do: tokens, numeric and
// string arguments, assignment targets, label lookups. Fatal script errors jump
// back here instead of ending the process; the jump passes over the destructors
// of whatever was live (a message being built, a file name), so what an input
// allocates is kept out of the leak check.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/script_source.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KORVANE_FUZZ_HAS_LSAN 1
#endif
#endif

namespace {

std::jmp_buf fatal_escape;

ScriptSource& source() {
    static ScriptSource* s = [] {
        auto* created = new ScriptSource;
        created->setFatalExit([] { std::longjmp(fatal_escape, 1); });
        created->setFileLogQuery([](const char* name) { return name[0] == 'a'; });
        return created;
    }();
    return *s;
}

void prepare(ScriptSource& s) {
    s.resetAll();
    const int32_t sizes[] = {10, 3};
    s.declareArray(0, sizes, 2);
    s.addNumberAlias("num", 5);
    s.addTextAlias("str", "text");
    s.setClickstr("\x81\x42\x81\x41");
    s.setReadHistoryOn(true);
    s.setIntLimit(2, -5, 5);
    // Distinct values, so that readings that mix operands up give other numbers.
    for (int32_t n = 0; n < 16; ++n) s.variableAt(n).number = 7 * n + 3;
}

// What a reader left behind: value or text, target, positions, comma.
struct Reading {
    int32_t value;
    std::string text;
    VariableRef target;
    ScriptPosition token_start;
    ScriptPosition read_position;
    int flags;
    bool operator==(const Reading& o) const {
        return value == o.value && text == o.text && target.kind == o.target.kind &&
               target.number == o.target.number && target.index_count == o.target.index_count &&
               std::memcmp(target.indexes, o.target.indexes, sizeof target.indexes) == 0 &&
               token_start == o.token_start && read_position == o.read_position && flags == o.flags;
    }
};

enum class Reader { Number, Str, VariableRef };

Reading readOnce(ScriptSource& s, Reader reader) {
    Reading r{};
    switch (reader) {
    case Reader::Number: r.value = s.readNumber(); break;
    case Reader::Str: r.text = s.readStr(); break;
    case Reader::VariableRef: s.readVariableRef(); break;
    }
    r.target = s.currentTarget();
    r.token_start = s.tokenStart();
    r.read_position = s.readPosition();
    r.flags = s.tokenFlags();
    return r;
}

// A reading, then the same reading compiled again after the reading store was
// emptied, and read from the store twice more: all must agree.
void readRepeatably(ScriptSource& s, Reader reader) {
    const ScriptPosition at = s.readPosition();
    const Reading first = readOnce(s, reader);
    s.invalidateReadings();
    for (int reading = 0; reading < 3; ++reading) {
        s.setPosition(at);
        if (!(readOnce(s, reader) == first)) __builtin_trap();
    }
}

// Reads what a command might read after the token, chosen by the token's bytes.
void readArguments(ScriptSource& s, const char* token) {
    const unsigned choice = static_cast<unsigned char>(token[0]) + static_cast<unsigned>(std::strlen(token));
    for (int argument = 0; argument < 4; ++argument) {
        switch ((choice + static_cast<unsigned>(argument)) % 5) {
        case 0: readRepeatably(s, Reader::Number); break;
        case 1: readRepeatably(s, Reader::Str); break;
        case 2:
            readRepeatably(s, Reader::VariableRef);
            if (s.currentTarget().kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) s.setInt(s.currentTarget(), 1, argument);
            break;
        case 3: s.readName(); break;
        case 4: s.nextWordIs("to"); s.readNumber(); break;
        }
        if (!s.commaFollows()) break;
    }
    s.skipCommandRest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
#ifdef KORVANE_FUZZ_HAS_LSAN
    // Allocations made while this lives are never reported as leaks, jump or not.
    __lsan::ScopedDisabler no_leak_reports_for_jumps;
#endif
    ScriptSource& s = source();
    const ScriptForm form = static_cast<ScriptForm>(data[0] % 4);
    static const uint8_t* key = [] {
        static uint8_t table[256];
        for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v ^ 0xA5);
        return table;
    }();
    s.installKeyTable(data[0] & 4 ? key : nullptr);
    if (setjmp(fatal_escape) != 0) return 0;

    s.loadScriptFromParts({{data + 1, size - 1}}, form);
    prepare(s);
    for (int i = 0; i < s.indexedLabelCount(); ++i) {
        const LabelEntry& label = s.labelAt(i);
        (void)s.lineInLabel(label.body);
        (void)s.addressOfLine(label.first_line + label.line_count);
        (void)s.findLabel(label.name.c_str());
    }
    for (int steps = 0; steps < 20000 && !s.atEnd(); ++steps) {
        const ScriptPosition before = s.readPosition();
        const char* token = s.readToken();
        if (s.isTextToken()) {
            for (const char* p = token; *p; ++p) (void)s.clickstrMatch(p, steps & 1);
        } else if ((token[0] >= 'a' && token[0] <= 'z') || token[0] == '_') {
            readArguments(s, token);
        } else if (token[0] == '\0') {
            s.skipCommandRest();
        }
        if (s.readPosition() == before) s.skipLines(1);
    }
    return 0;
}
