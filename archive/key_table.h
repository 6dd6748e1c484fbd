// The byte substitution table of keyed games, found in an executable: the first
// run of 256 bytes in which every byte value occurs once gives table[run[k]] = k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Scans the stream from its current position. False when it ends before such a
// run; the table is then the identity.
bool findKeyTable(FILE* file, uint8_t table[256]);

void identityKeyTable(uint8_t table[256]);
// inverse[table[b]] = b; table must be a permutation (findKeyTable's always is).
void invertKeyTable(const uint8_t table[256], uint8_t inverse[256]);
