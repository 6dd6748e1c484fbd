// The byte substitution table of keyed games (found in an executable by
// findKeyTable in script/key_table.h): the identity and the inverse.
#pragma once

#include <cstddef>
#include <cstdint>

void identityKeyTable(uint8_t table[256]);
// inverse[table[b]] = b; table must be a permutation (findKeyTable's always is).
void invertKeyTable(const uint8_t table[256], uint8_t inverse[256]);
