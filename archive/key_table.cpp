/*
 * Fills a table that maps each byte to itself, and inverts a table: table[3] = 7 gives inverse[7]
 * = 3.
 */
#include "archive/key_table.h"

void identityKeyTable(uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

void invertKeyTable(const uint8_t table[256], uint8_t inverse[256]) {
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
}
