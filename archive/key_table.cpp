#include "archive/key_table.h"

#include <cstring>

void identityKeyTable(uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

void invertKeyTable(const uint8_t table[256], uint8_t inverse[256]) {
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
}

bool findKeyTable(FILE* file, uint8_t table[256]) {
    identityKeyTable(table);
    // ring holds the most recent 256 bytes; last_seen[v] is the running index of
    // v's latest occurrence (or -1), so the window of distinct bytes is
    // (start, now] and shrinks past any repeated value.
    uint8_t ring[256];
    long long last_seen[256];
    for (long long& s : last_seen) s = -1;
    long long start = 0;  // running index of the window's oldest byte
    long long now = 0;
    int ch;
    while ((ch = getc(file)) != EOF) {
        if (last_seen[ch] >= start) start = last_seen[ch] + 1;
        last_seen[ch] = now;
        ring[now & 255] = static_cast<uint8_t>(ch);
        ++now;
        if (now - start == 256) {
            for (int k = 0; k < 256; ++k) table[ring[(start + k) & 255]] = static_cast<uint8_t>(k);
            return true;
        }
    }
    return false;
}
