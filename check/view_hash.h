// Hashing and comparing the short names and texts the checker collects
// (command names, labels, aliases, resource names) where they lie in the
// script, eight bytes at a time, with or without ASCII capitals lowered; and
// an index from such hashes to the entries of a caller's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The length of the line at p (to its line feed, which must come within
// limit bytes; -1 when it does not) and a hash of its bytes. The buffer must
// be readable 15 bytes past the line feed.
inline int hashLine(const char* p, size_t limit, uint32_t* hash) {
    uint64_t h = 0x13198A2E03707344ull;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (;; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const uint32_t feeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)));
        if (feeds != 0) {
            const int at = __builtin_ctz(feeds);
            v = _mm_and_si128(v, _mm_cmplt_epi8(positions, _mm_set1_epi8(static_cast<char>(at))));
            i += static_cast<size_t>(at);
        }
        // The two halves multiplied apart from the running value, which only
        // rotates and adds them in: the products of one block overlap the
        // work on the last; the final mixing below spreads every bit.
        const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
        const uint64_t hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
        h = ((h << 31 | h >> 33) ^ lo * 0x9E3779B97F4A7C15ull) + hi * 0xC2B2AE3D27D4EB4Full;
        if (feeds != 0) break;
        if (i + 16 >= limit) return -1;
    }
#else
    const void* lf = std::memchr(p, '\n', limit);
    if (!lf) return -1;
    i = static_cast<size_t>(static_cast<const char*>(lf) - p);
    h = mix(h, hashBytes(p, i));
#endif
    if (i >= limit) return -1;
    h = (h ^ i ^ h >> 33) * 0xFF51AFD7ED558CCDull;
    *hash = static_cast<uint32_t>(h ^ h >> 33);
    return static_cast<int>(i);
}

// Whether the n bytes at a and at b are the same; both readable 15 bytes past n.
inline bool sameLine(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
    }
    if (i == n) return true;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    const uint32_t wanted = (1u << (n - i)) - 1;
    return (same & wanted) == wanted;
#else
    return std::memcmp(a, b, n) == 0;
#endif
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
