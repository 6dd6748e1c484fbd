// What the readers found at a script position the last time they read there.
//
// The script does not change once it is loaded, so what a command name, a
// plain argument or an expression at a position reads as stays the same; only
// the values of the variables it names change. Loops run the same lines over
// and over, and these tables let a reader skip the scanning it did before.
// A table is cleared whenever something the remembered readings rest on
// changes (a new script, new aliases).
//
// Direct-mapped on the low bits of the position: neighbouring positions, the
// lines of one loop, never push each other out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/script_types.h"

template <class Entry, int BITS>
class PositionCache {
public:
    static constexpr size_t SIZE = size_t(1) << BITS;

    PositionCache() : entries(new Entry[SIZE]()) { clear(); }
    PositionCache(const PositionCache&) = delete;
    PositionCache& operator=(const PositionCache&) = delete;

    // The one entry a position can occupy; its `at` tells whose it is.
    Entry& slot(ScriptPosition pos) { return entries[static_cast<uint32_t>(pos) & (SIZE - 1)]; }
    const Entry& slot(ScriptPosition pos) const { return entries[static_cast<uint32_t>(pos) & (SIZE - 1)]; }

    void clear() {
        for (size_t i = 0; i < SIZE; ++i) entries[i].at = NO_POSITION;
    }

private:
    std::unique_ptr<Entry[]> entries;
};
