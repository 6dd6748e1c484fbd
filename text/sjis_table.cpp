/*
 * Copies the constant list of code and value pairs into the lookup table, stopping at the entry
 * whose code is 0.
 */
#include "text/sjis_table.h"

namespace {

struct SjisPair {
    uint16_t code;
    uint16_t value;
};

// Generated: see text/gen/gen_sjis_table.pl.
constexpr SjisPair SJIS_LIST[] = {
#include "text/sjis_table_list.inc"
};

}  // namespace

void SjisTable::fill() {
    // Codes in the list must not be below 0x8140; 0x8141 lands in values[1].
    for (const SjisPair* p = SJIS_LIST; p->code != 0; ++p) values[p->code - SJIS_TABLE_FIRST] = p->value;
    is_filled = true;
}

int sjisListLength() { return static_cast<int>(sizeof SJIS_LIST / sizeof SJIS_LIST[0]); }
