// What a name read at a script position was found to mean the last time: the
// label a jump there went to. The position only says where to look; the name
// is checked against the remembered one before the answer is used, so a name
// that changes at one place (a label held in a text variable) is looked up
// again. Whoever changes what names mean (a new script, a reset) clears it.
#pragma once

#include <cstdint>
#include <cstring>

#include "dispatch/command_table.h"
#include "script/position_cache.h"

template <class Target>
class NameCache {
public:
    static constexpr int NAME_BYTES = 24;  // longer names are looked up every time

    // The remembered target of the name (length bytes, head its nameHead)
    // read at pos, or null.
    const Target* find(ScriptPosition pos, const char* name, int length, uint64_t head) const {
        const Entry& entry = entries.slot(pos);
        if (entry.at != pos || entry.length != length || entry.head != head) return nullptr;
        if (length > HEAD_BYTES && std::memcmp(entry.tail, name + HEAD_BYTES, static_cast<size_t>(length - HEAD_BYTES)) != 0)
            return nullptr;
        return &entry.target;
    }

    void store(ScriptPosition pos, const char* name, int length, uint64_t head, const Target& target) {
        if (length >= NAME_BYTES) return;
        Entry& entry = entries.slot(pos);
        entry.at = pos;
        entry.length = length;
        entry.head = head;
        if (length > HEAD_BYTES) std::memcpy(entry.tail, name + HEAD_BYTES, static_cast<size_t>(length - HEAD_BYTES));
        entry.target = target;
    }

    void clear() { entries.clear(); }

private:
    struct Entry {
        ScriptPosition at;
        int length;
        uint64_t head;
        char tail[NAME_BYTES - HEAD_BYTES];
        Target target;
    };
    PositionCache<Entry, 11> entries;
};
