// The pure arithmetic behind the computing commands: no script, no variables.
#pragma once

#include <cstddef>
#include <cstdint>

// 32-bit two's complement operations: wrap-around, division toward zero, the
// remainder with the sign of the dividend, division and remainder by 0 give 0.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b);
int32_t wrapMul(int32_t a, int32_t b);
int32_t wrapDiv(int32_t a, int32_t b);
int32_t wrapMod(int32_t a, int32_t b);

// The decimal value at the start of text: leading blanks and a sign allowed,
// stops at the first non-digit, 0 without digits. Wraps like the arithmetic.
int32_t decimalPrefix(const char* text);

// Byte-wise order of two NUL-terminated texts: 1 after, -1 before, 0 equal.
int compareBytes(const char* a, const char* b);

// The bytes of a substring: from start, count bytes, cut at the end of the text.
// False (no text at all) when start, taken as unsigned, is not below the length
// (so for any negative start) and when count is negative.
struct ByteRange {
    size_t begin = 0;
    size_t length = 0;
};
bool substringRange(size_t text_length, int32_t start, int32_t count, ByteRange* range);

// The next field of a text cut by delimiter from position: up to the next
// delimiter at a character boundary (two-byte characters are stepped over as
// pairs) or the end. next is where the following field starts.
struct Field {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};
Field nextField(const char* text, size_t length, size_t position, char delimiter);

// sin, cos or tan of degrees, times 1000, truncated toward zero.
enum class Trig { Sin, Cos, Tan };
int32_t trigThousandths(Trig function, int32_t degrees);

// A random value r in 0..32767 scaled: n * r / 32768, and lo + (hi - lo + 1) * r / 32768.
int32_t scaleRandom(int32_t n, int r);
int32_t scaleRandomRange(int32_t lo, int32_t hi, int r);

// The counted loop's decisions: whether the body is skipped from the start, and
// whether it runs again with the new value.
bool loopStartsBroken(int32_t start, int32_t limit, int32_t step);
inline bool loopGoesOn(int32_t value, int32_t limit, int32_t step) {
    if (step > 0) return value <= limit;
    if (step < 0) return value >= limit;
    return true;
}

// Two-byte characters start with a byte in 0x80-0x9F or 0xE0-0xFF.
inline bool isLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// The pseudo-random generator of rnd and rnd2: values 0..32767, the sequence
// of the handheld's C library, so a fixed seed replays a game's draws.
class RandomGenerator {
public:
    void seed(uint32_t value) { state_ = value; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};
