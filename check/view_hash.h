// Hashing and comparing the short names and texts the checker collects
// (command names, labels, aliases, resource names) where they lie in the
// script, eight bytes at a time, with or without ASCII capitals lowered; and
// an index from such hashes to the entries of a caller's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace view_hash {

// The eight bytes of w with the ASCII capitals lowered.
inline uint64_t lowerWord(uint64_t w) {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t HIGH = 0x8080808080808080ull;
    const uint64_t low = w & ~HIGH;
    const uint64_t from_a = low + (0x80 - 'A') * ONES;      // bit 7: at least 'A'
    const uint64_t past_z = low + (0x80 - 'Z' - 1) * ONES;  // bit 7: after 'Z'
    const uint64_t capitals = from_a & ~past_z & ~w & HIGH;
    return w | capitals >> 2;
}

inline uint64_t load64(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline uint32_t load32(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The last n bytes (1 to 7) at p as one word, read inside [p, p + n).
inline uint64_t loadTail(const char* p, size_t n) {
    if (n >= 4) return uint64_t(load32(p)) | uint64_t(load32(p + n - 4)) << 32;
    return uint64_t(static_cast<unsigned char>(p[0])) | uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
           uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
}

inline uint64_t mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ h >> 29;
}

template <bool LOWER>
inline uint32_t hashWords(const char* p, size_t n) {
    uint64_t h = 0x243F6A8885A308D3ull ^ n;
    for (; n >= 8; p += 8, n -= 8) h = mix(h, LOWER ? lowerWord(load64(p)) : load64(p));
    if (n > 0) h = mix(h, LOWER ? lowerWord(loadTail(p, n)) : loadTail(p, n));
    // The index uses the low bits: every bit of the input reaches them.
    h = (h ^ h >> 33) * 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h ^ h >> 33);
}

// Of the bytes as they are.
inline uint32_t hashBytes(const char* p, size_t n) { return hashWords<false>(p, n); }
// Of the bytes with ASCII capitals lowered: equal for names that differ in case alone.
inline uint32_t hashLowered(const char* p, size_t n) { return hashWords<true>(p, n); }

// Whether the n bytes at p, capitals lowered, are the n bytes at lower.
inline bool equalLowered(const char* p, const char* lower, size_t n) {
    for (; n >= 8; p += 8, lower += 8, n -= 8)
        if (lowerWord(load64(p)) != load64(lower)) return false;
    return n == 0 || lowerWord(loadTail(p, n)) == loadTail(lower, n);
}

// Entries of a caller's table by hash: open addressing, grown at half full.
class HashIndex {
public:
    // The entry stored under hash for which same(entry) holds, or -1.
    template <class Same>
    int find(uint32_t hash, Same same) const {
        if (slots.empty()) return -1;
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            if (slot.entry < 0) return -1;
            if (slot.hash == hash && same(slot.entry)) return slot.entry;
        }
    }
    // Adds an entry that find did not give.
    void insert(uint32_t hash, int entry) {
        if ((used + 1) * 2 > slots.size()) grow();
        place(Slot{hash, entry});
        ++used;
    }
    size_t size() const { return used; }

private:
    struct Slot {
        uint32_t hash;
        int32_t entry;  // -1: empty
    };
    void place(Slot s) {
        const size_t mask = slots.size() - 1;
        size_t at = s.hash & mask;
        while (slots[at].entry >= 0) at = (at + 1) & mask;
        slots[at] = s;
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1});
        for (const Slot& s : old)
            if (s.entry >= 0) place(s);
    }

    std::vector<Slot> slots;
    size_t used = 0;
};

}  // namespace view_hash
