// The compiled readings of the script, by script position: what an argument
// reader or the tokenizer made of the text there, and where a position lies
// (label and line). The script does not change after loading, so what its
// text compiles to changes only when the meaning of names does: a number or
// text alias, a user command, a new script, a reset. Each of these empties
// the store (and moves the generation counter on, which the dispatch notes
// carry), so every reading is made again. Such changes are rare next to the
// lookups, which then compare the position and kind alone.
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

enum class ReadingKind : uint8_t { Number = 0, Str = 1, VariableRef = 2, Name = 3, Place = 4 };

struct Reading {
    static constexpr int INLINE_OPS = 12;
    static constexpr int NAME_BYTES = 24;  // a command name and its NUL

    uint64_t key = 0;   // position and kind; 0: empty
    uint8_t count = 0;  // operations in code, or bytes of the name
    // Str: the text names a label whatever the variables hold (a fixed label
    // text); the index of that label once a jump has looked it up, else -1.
    bool fixed_label = false;
    int32_t label = -1;
    CompiledArgument shape;
    union {
        ArgInstr code[INLINE_OPS];
        struct {
            char name[NAME_BYTES];
            NameDispatch dispatch;
        } token;
        struct {
            int32_t label_index;
            int32_t line;
        } place;  // Place: the label containing the position and the line in it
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

    // The reading of this kind at pos, or null when there is none.
    Reading* find(ScriptPosition pos, ReadingKind kind) {
        Reading& r = slot(pos, kind);
        return r.key == keyOf(pos, kind) ? &r : nullptr;
    }
    // find(pos, Name) for a read position (never negative). Name readings
    // have slots of their own (no other kind shares their slot numbers), and
    // such a slot holds a Name key or 0: the position half alone tells them
    // apart.
    Reading* findName(ScriptPosition pos) {
        Reading& r = slot(pos, ReadingKind::Name);
        return static_cast<uint32_t>(r.key >> 32) == positionPart(pos) ? &r : nullptr;
    }
    // The slot a new reading of this kind at pos goes into, claimed for it.
    // Its other fields are what an earlier reading left there: only text
    // readings read their label fields, and they are claimed by claimNamed.
    Reading& claim(ScriptPosition pos, ReadingKind kind) {
        Reading& r = slot(pos, kind);
        r.key = keyOf(pos, kind);
        return r;
    }
    // claim, for a reading of the general grammar: the one kind of reading
    // that looks names up as aliases, and the one way a text reading is
    // made (its label fields start as "no label"). The slots of the latest
    // CLAIM_LIST of them are listed for forgetNamed.
    Reading& claimNamed(ScriptPosition pos, ReadingKind kind) {
        const uint32_t index = slotIndex(pos, kind);
        named[named_claims & (CLAIM_LIST - 1)] = static_cast<uint16_t>(index);
        ++named_claims;
        Reading& r = claim(pos, kind);
        r.fixed_label = false;
        r.label = -1;
        return r;
    }
    // A new alias: the readings of the general grammar since the last
    // change are made again. The plain and straight readings (numbers and
    // variables joined by operators, made without the grammar) never look a
    // name up, so they hold. A definition section defines alias after alias
    // with a few readings between: only those few slots are emptied.
    void forgetNamed() {
        if (named_claims > CLAIM_LIST) return bump();
        for (uint64_t k = 0; k < named_claims; ++k) entries[named[k]].key = 0;
        named_claims = 0;
        if (++generation_count == 0) generation_count = 1;
    }
    // Whatever else changes how text reads: every reading is made again.
    void bump() {
        named_claims = 0;
        for (size_t i = 0; i < SIZE; ++i) entries[i].key = 0;
        if (++generation_count == 0) generation_count = 1;  // 0 is a note's "nothing found"
    }
    uint32_t generation() const { return generation_count; }

private:
    // The position (plus one, so that no position has the upper half of an
    // empty key) and the kind; the tag bit keeps every key apart from 0 (empty).
    static constexpr uint32_t KEY_TAG = 8;
    static uint32_t positionPart(ScriptPosition pos) { return static_cast<uint32_t>(pos) + 1u; }
    static uint64_t keyOf(ScriptPosition pos, ReadingKind kind) {
        return (uint64_t(positionPart(pos)) << 32) | KEY_TAG | static_cast<uint32_t>(kind);
    }
    static uint32_t slotIndex(ScriptPosition pos, ReadingKind kind) {
        return (static_cast<uint32_t>(pos) * 4u + (static_cast<uint32_t>(kind) & 3u)) & (SIZE - 1);
    }
    Reading& slot(ScriptPosition pos, ReadingKind kind) { return entries[slotIndex(pos, kind)]; }
    std::unique_ptr<Reading[]> entries;
    uint32_t generation_count = 1;
    // Claims of the general grammar since the last change, and the slots of
    // the latest CLAIM_LIST of them (all of them while there are no more).
    static constexpr uint32_t CLAIM_LIST = 64;
    static_assert(SIZE <= 65536, "slot numbers fit the list");
    static_assert((CLAIM_LIST & (CLAIM_LIST - 1)) == 0, "the list is a ring");
    uint64_t named_claims = 0;
    uint16_t named[CLAIM_LIST];
};
