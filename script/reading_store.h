// The compiled readings of the script, by script position: what an argument
// reader or the tokenizer made of the text there. The script does not change
// after loading, so what its text compiles to changes only when the meaning of
// names does: a number or text alias, a user command, a new script, a reset.
// Each of these bumps the one generation counter, and a reading made under an
// older generation is compiled again.
//
// Direct-mapped on the position and the kind of reading: the lines of one loop
// never push each other out.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "script/argument_code.h"
#include "script/script_types.h"

// What the command dispatch found for a command name, kept with the name at
// its position (and forgotten with it when the generation moves on).
struct NameDispatch {
    uint32_t generation = 0;  // 0: nothing found yet
    int32_t user = -1;        // the user command of that index among those of the name's letter
    int32_t first = -1;       // else the row of the first command table
    int32_t second = -1;      // else the row of the second table
};

enum class ReadingKind : uint8_t { Number = 0, Str = 1, VariableRef = 2, Name = 3 };

struct Reading {
    static constexpr int INLINE_OPS = 12;
    static constexpr int NAME_BYTES = 24;  // a command name and its NUL

    ScriptPosition at = NO_POSITION;
    uint32_t generation = 0;
    ReadingKind kind = ReadingKind::Number;
    uint8_t count = 0;  // operations in code, or bytes of the name
    ArgShape shape;
    union {
        ArgInstr code[INLINE_OPS];
        struct {
            char name[NAME_BYTES];
            NameDispatch dispatch;
        } token;
    };
    Reading() : code() {}
};

class ReadingStore {
public:
    static constexpr int BITS = 11;
    static constexpr size_t SIZE = size_t(1) << BITS;

    ReadingStore() : entries(new Reading[SIZE]) {}
    ReadingStore(const ReadingStore&) = delete;
    ReadingStore& operator=(const ReadingStore&) = delete;

    // The reading of this kind at pos, or null when there is none of this generation.
    Reading* find(ScriptPosition pos, ReadingKind kind) {
        Reading& r = slot(pos, kind);
        return r.at == pos && r.kind == kind && r.generation == generation_ ? &r : nullptr;
    }
    // The slot a new reading of this kind at pos goes into, claimed for it.
    Reading& claim(ScriptPosition pos, ReadingKind kind) {
        Reading& r = slot(pos, kind);
        r.at = pos;
        r.kind = kind;
        r.generation = generation_;
        return r;
    }
    // Whatever changes how text reads: every reading is made again.
    void bump() {
        if (++generation_ == 0) {  // after 2^32 bumps old readings could look current
            for (size_t i = 0; i < SIZE; ++i) entries[i].at = NO_POSITION;
            generation_ = 1;
        }
    }
    uint32_t generation() const { return generation_; }

private:
    Reading& slot(ScriptPosition pos, ReadingKind kind) {
        return entries[(static_cast<uint32_t>(pos) * 4u + static_cast<uint32_t>(kind)) & (SIZE - 1)];
    }
    std::unique_ptr<Reading[]> entries;
    uint32_t generation_ = 1;
};
